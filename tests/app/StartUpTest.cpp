/*
 * Tests TStartUp and RunOrdwin through ProgramFixture, which gives each test a folder, a
 * data-folder setting per program name and a record of the boxes shown. Start-up looks for the
 * database at <data folder>/Data/Ordwin and never creates it when it is missing. It refuses any
 * database it cannot use, showing one box with the path and SQLite's reason, and RunOrdwin then
 * returns kExitFailure. The program name comes from the executable's file name. A second copy on
 * the same desktop is refused with an information box and does not count as a failure.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "ProgramFixture.h"
#include "PromptAnswerer.h"
#include "ScopedEnvironment.h"
#include "TestDatabase.h"
#include "shell/Program.h"
#include "shell/StartUp.h"

namespace {

class StartUpTest : public ::testing::Test {
protected:
    // prompts.prompts holds the boxes start-up showed; tests clear it between cases so each case
    // counts only its own.
    ProgramFixture program;
};

// A start-up that cannot open the database shows why and ends with a
// failure's exit code, whatever is wrong with it; a sound database starts.
TEST_F(StartUpTest, AnUnusableDatabaseEndsWithItsMessageAndAFailureExitCode) {
    // Each case builds a data folder one way and names the SQLite message its box must carry. An
    // empty reason means start-up must succeed.
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path& dataDir)> make;
        const char* reason;  // empty: the program starts
    } cases[] = {
        {"a sound database",
         [](const std::filesystem::path& dataDir) {
             std::filesystem::create_directories(dataDir / "Data");
             CreateSchemaDatabase(dataDir / "Data/Ordwin");
         },
         ""},
        {"no data folder", [](const std::filesystem::path&) {}, "unable to open database file"},
        {"a folder without the database",
         [](const std::filesystem::path& dataDir) { std::filesystem::create_directories(dataDir / "Data"); },
         "unable to open database file"},
        {"a corrupt database",
         [](const std::filesystem::path& dataDir) {
             std::filesystem::create_directories(dataDir / "Data");
             std::ofstream(dataDir / "Data/Ordwin") << std::string(4096, 'x');
         },
         "file is not a database"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh numbered folder such as "data 1" to "data 4", so files left by
        // one case never reach the next, and the blank in the name is part of every path.
        const auto dataDir = program.Folder() / ("data " + std::to_string(++index));
        std::filesystem::create_directories(dataDir);
        c.make(dataDir);
        program.SetDataDir("Probe", dataDir, false);
        program.prompts.prompts.clear();
        // An empty reason selects the starting branch; any other reason expects the failure path.
        const bool starts = std::string(c.reason).empty();

        if (starts) {
            // The sound database is run through TStartUp directly, and Run must succeed without
            // showing a single box.
            TStartUp startUp(QStringLiteral("/opt/tools/Probe"));
            EXPECT_TRUE(startUp.Run());
            EXPECT_TRUE(program.prompts.prompts.empty());
            continue;
        }
        // A broken database goes through the whole program entry, which must return the failure
        // exit code after exactly one box.
        EXPECT_EQ(RunOrdwin(QStringLiteral("/opt/tools/Probe")), kExitFailure);
        ASSERT_EQ(program.prompts.prompts.size(), 1u);
        // The text joins the data folder, the fixed "/Data/Ordwin" and the reason. For the case
        // without a data folder that is "Problem with database:\n…/data 2/Data/Ordwin\nunable to
        // open database file".
        EXPECT_EQ(program.prompts.prompts[0].text,
                  QStringLiteral("Problem with database:\n%1/Data/Ordwin\n%2")
                      .arg(QString::fromStdString(dataDir.string()), QString::fromUtf8(c.reason)));
        // Only an Ok button is offered, so the box leaves nothing to decide.
        EXPECT_EQ(program.prompts.prompts[0].buttons, PromptService::Buttons::Ok);
    }
}

// The desktop's SIGTERM while start-up shows a box (here the database's)
// does not kill the program: the box ends and start-up returns its own exit
// code. Beside it, the same box answered without a signal.
TEST_F(StartUpTest, ASignalWhileStartUpShowsABoxEndsItWithoutKillingTheProgram) {
    // A prompt service that sends SIGTERM to its own process before recording the box, imitating
    // the desktop ending the session while the box is up.
    class SignallingPrompts : public RecordingPromptService {
    public:
        Answer Show(Icon icon, const QString& title, const QString& text, Buttons buttons,
                    std::optional<Answer> defaultButton) override {
            // The signal goes to this very process, so the test can only go on if start-up handles
            // SIGTERM rather than letting it terminate the program.
            if (signal) kill(getpid(), SIGTERM);
            return RecordingPromptService::Show(icon, title, text, buttons, defaultButton);
        }
        bool signal = false;
    };
    // The folder exists but holds no Data/Ordwin, so start-up always reaches the database box.
    std::filesystem::create_directories(program.Folder() / "no database");
    program.SetDataDir("Probe", program.Folder() / "no database", false);
    // The pass without a signal is the control: the signalled pass must give the same exit code
    // and the same single box.
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "SIGTERM while the box is open" : "the box answered");
        // A fresh service in each pass, so each pass counts exactly one box of its own.
        SignallingPrompts prompts;
        prompts.signal = signal;
        EXPECT_EQ(RunOrdwin(QStringLiteral("/opt/tools/Probe")), kExitFailure);
        ASSERT_EQ(prompts.prompts.size(), 1u);
        EXPECT_TRUE(prompts.prompts[0].text.startsWith(QStringLiteral("Problem with database:")));
    }
}

TEST_F(StartUpTest, MissingDatabaseIsNeverCreated) {
    // "empty data" is never created on disk, so the open fails, and the last check proves that
    // start-up did not create the file.
    const auto dataDir = program.Folder() / "empty data";
    program.SetDataDir("Probe", dataDir, false);
    TStartUp startUp(QStringLiteral("/opt/tools/Probe"));
    EXPECT_FALSE(startUp.Run());
    // This failure is not a second copy, so AnotherCopyRuns stays false.
    EXPECT_FALSE(startUp.AnotherCopyRuns());
    EXPECT_FALSE(std::filesystem::exists(dataDir / "Data" / "Ordwin"));
}

TEST_F(StartUpTest, NameAndSettingsKeyComeFromTheFileName) {
    const auto dataDir = program.MakeDataDir("Probe data");
    program.SetDataDir("Probe", dataDir, true);
    // A second name whose folder leads nowhere proves that the folder is looked up under the name
    // taken from the file.
    program.SetDataDir("Other", program.Folder() / "nowhere", true);

    // The ".exe" suffix is dropped, so both the name and the settings key path are built from
    // "Probe".
    TStartUp startUp(QStringLiteral("/opt/tools/Probe.exe"));
    ASSERT_TRUE(startUp.Run());
    EXPECT_EQ(startUp.ProgramName(), "Probe");
    EXPECT_EQ(startUp.Options().KeyPath(), "Software\\Marnox\\Probe\\Settings\\");
    EXPECT_EQ(startUp.DatabasePath(), (dataDir / "Data" / "Ordwin").string());
    // TakeDatabase hands the open connection over to the caller, and its handle must be live.
    auto database = startUp.TakeDatabase();
    ASSERT_NE(database, nullptr);
    EXPECT_NE(database->Handle(), nullptr);
    EXPECT_TRUE(program.prompts.prompts.empty());
}

TEST_F(StartUpTest, SecondCopyEndsWithItsMessage) {
    program.SetDataDir("Probe", program.MakeDataDir("data"), false);
    TStartUp first(QStringLiteral("/opt/Probe"));
    ASSERT_TRUE(first.Run());

    // A different folder and an upper-case name still count as the same program, so this copy is
    // refused.
    TStartUp second(QStringLiteral("/elsewhere/PROBE"));
    EXPECT_FALSE(second.Run());
    ASSERT_EQ(program.prompts.prompts.size(), 1u);
    // The box repeats the name as the second path writes it, "PROBE", followed by five dots.
    EXPECT_EQ(program.prompts.prompts[0].text, QStringLiteral("PROBE is already running....."));
    EXPECT_EQ(program.prompts.prompts[0].icon, PromptService::Icon::Information);
    EXPECT_EQ(program.prompts.prompts[0].title, QString());
    EXPECT_TRUE(second.AnotherCopyRuns()) << "the copy in use was told; no failure";
    // With the first copy still holding the lock, a further program run counts as a second copy
    // and returns 0, not kExitFailure.
    EXPECT_EQ(RunOrdwin(QStringLiteral("/opt/Probe")), 0);
}

// A second desktop of the same user starts its own copy; on the same
// desktop, however its name is written, a second copy is refused with the
// box, answered by a click.
TEST_F(StartUpTest, OneCopyPerDesktop) {
    program.SetDataDir("Probe", program.MakeDataDir("data"), false);
    // WAYLAND_DISPLAY is emptied so that desktops are told apart only by DISPLAY.
    ScopedEnvironment wayland("WAYLAND_DISPLAY", "");
    PromptAnswerer boxes;
    // One Ok answer for the single box expected.
    boxes.Answer({{QMessageBox::Ok}});
    // The copies are kept alive in the vector, so each keeps its instance lock while the next one
    // starts.
    std::vector<std::unique_ptr<TStartUp>> copies;
    // ":1" and ":2" are two desktops; "unix:1.0" writes display 1 again in another form, so the
    // third copy meets the first.
    for (const char* display : {":1", ":2", "unix:1.0"}) {
        ScopedEnvironment shownOn("DISPLAY", display);
        copies.push_back(std::make_unique<TStartUp>(QStringLiteral("/opt/Probe")));
        copies.back()->Run();
    }
    EXPECT_EQ(copies[0]->TakeInstanceLock()->GetState(), TSingleInstance::State::First);
    EXPECT_EQ(copies[1]->TakeInstanceLock()->GetState(), TSingleInstance::State::First);
    EXPECT_EQ(copies[2]->TakeInstanceLock()->GetState(), TSingleInstance::State::AlreadyRunning);
    // Only the third copy shows a box, and it carries the name as written in its path.
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Probe is already running.....")});
}

// Databases that are broken in other ways than a first page of garbage:
// none of them may start the program. Control: a sound database starts.
TEST_F(StartUpTest, OtherBrokenDatabasesDoNotStart) {
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path& file)> make;
        bool starts;
    } cases[] = {
        {"a sound database", [](const std::filesystem::path& file) { CreateSchemaDatabase(file); }, true},
        {"an empty file", [](const std::filesystem::path& file) { std::ofstream(file) << ""; }, false},
        {"a sound header and garbage pages",
         [](const std::filesystem::path& file) {
             CreateSchemaDatabase(file);
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             // The end position gives the file size, so the loop below overwrites exactly the rest
             // of the file.
             f.seekg(0, std::ios::end);
             const auto size = static_cast<size_t>(f.tellg());
             // The first 100 bytes, SQLite's file header, stay intact. Every later byte gets a
             // repeating pattern; byte 100, for example, becomes 100*7 & 0xFF = 0xBC.
             f.seekp(100);
             for (size_t i = 100; i < size; ++i) f.put(static_cast<char>((i * 7) & 0xFF));
         },
         false},
        {"a database without the tables",
         [](const std::filesystem::path& file) {
             CreateSchemaDatabase(file);
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             // Dropping script, testsuite, qtx and uut leaves a file SQLite still opens, so this
             // refusal cannot come from the open itself.
             sqlite3_exec(db, "DROP TABLE script; DROP TABLE testsuite; DROP TABLE qtx; DROP TABLE uut;", nullptr,
                          nullptr, nullptr);
             sqlite3_close(db);
         },
         false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dataDir = program.Folder() / ("broken " + std::to_string(++index));
        std::filesystem::create_directories(dataDir / "Data");
        c.make(dataDir / "Data/Ordwin");
        program.SetDataDir("Probe", dataDir, false);
        program.prompts.prompts.clear();
        TStartUp startUp(QStringLiteral("/opt/tools/Probe"));
        // Run's result must equal starts for every case, the sound control included.
        EXPECT_EQ(startUp.Run(), c.starts);
        if (!c.starts) {
            // Each refusal shows exactly one box; its text is not checked here.
            EXPECT_EQ(program.prompts.prompts.size(), 1u);
        }
    }
}

}  // namespace
