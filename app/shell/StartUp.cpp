#include "shell/StartUp.h"

#include "base/AppStrings.h"
#include "base/PromptService.h"
#include "platform/Path.h"
#include "shell/ProgramName.h"

TStartUp::TStartUp(const QString& executablePath) : programName_(ProgramNameFromPath(executablePath.toStdString())) {}

bool TStartUp::Run() {
    if (!CheckSingleInstance()) return false;
    options_ = std::make_unique<TOptions>(SettingsKeyOf(programName_), programName_);
    return OpenDatabase();
}

bool TStartUp::CheckSingleInstance() {
    instance_ = std::make_unique<TSingleInstance>(programName_);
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
    if (database_->Open(path)) return true;
    const QString text =
        QStringLiteral("Problem with database:\n%1\n%2")
            .arg(QString::fromUtf8(path.c_str()), QString::fromUtf8(database_->ErrorMessage().c_str()));
    PromptService::Current().Show(PromptService::Icon::Error, QString(), text, PromptService::Buttons::Ok);
    database_.reset();
    return false;
}
