/*
 * Runs the start-up checks in a fixed order: the single-instance lock, then the settings, whose
 * data folder gives the database path, then the PCB database and its tables. Each failure shows
 * its reason in a box and makes Run return false. What succeeded stays held here until the main
 * window takes it over.
 */
#include "shell/StartUp.h"

#include <sqlite3.h>

#include "base/AppStrings.h"
#include "base/PromptService.h"
#include "platform/Path.h"
#include "shell/ProgramName.h"

namespace {

// The tables of data/schema.sql: a database without them (an empty file, or
// one made by something else) would lose every PCB the person enters.
constexpr const char* kTables[] = {"uut", "testsuite", "qtx", "script"};

// Why the open database cannot serve the program; empty when it can.
std::string SchemaProblem(sqlite3* db) {
    // Each table is probed with a zero-row SELECT: only preparing is needed, since preparing fails
    // on a missing table. The first failing table's error is returned.
    for (const char* table : kTables) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = std::string("SELECT * FROM ") + table + " LIMIT 0";
        const bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
        const std::string error = ok ? std::string() : sqlite3_errmsg(db);
        // sqlite3_finalize accepts nullptr, so the statement is released whether or not preparing
        // worked.
        sqlite3_finalize(statement);
        if (!ok) return error;
    }
    return {};
}

}  // namespace

TStartUp::TStartUp(const QString& executablePath) : programName_(ProgramNameFromPath(executablePath.toStdString())) {}

bool TStartUp::Run() {
    if (!CheckSingleInstance()) return false;
    // The settings come before the database because DatabasePath reads DataDir from them.
    options_ = std::make_unique<TOptions>(SettingsKeyOf(programName_), programName_);
    return OpenDatabase();
}

bool TStartUp::CheckSingleInstance() {
    instance_ = std::make_unique<TSingleInstance>(programName_);
    // Unknown, a lock that could not be used, lets start-up go on like First.
    if (instance_->GetState() != TSingleInstance::State::AlreadyRunning) return true;
    anotherCopyRuns_ = true;
    const QString text = QString::fromUtf8(AppStrings().Format(AppText::kProgramAlreadyRunning, programName_.c_str()));
    PromptService::Current().Show(PromptService::Icon::Information, QString(), text, PromptService::Buttons::Ok);
    return false;
}

std::string TStartUp::DatabasePath() { return platform::JoinPath(options_->DataDir(), "Data/Ordwin"); }

bool TStartUp::OpenDatabase() {
    const std::string path = DatabasePath();
    database_ = std::make_unique<TSqliteDatabase>();
    const bool opened = database_->Open(path);
    // An empty file opens fine but fails the probe of "uut", so SQLite's "no such table: uut" is
    // shown.
    const std::string problem = opened ? SchemaProblem(database_->Handle()) : database_->ErrorMessage();
    if (problem.empty()) return true;
    const QString text = QStringLiteral("Problem with database:\n%1\n%2")
                             .arg(QString::fromUtf8(path.c_str()), QString::fromUtf8(problem.c_str()));
    PromptService::Current().Show(PromptService::Icon::Error, QString(), text, PromptService::Buttons::Ok);
    // After a failure TakeDatabase hands on nullptr rather than an unusable connection.
    database_.reset();
    return false;
}
