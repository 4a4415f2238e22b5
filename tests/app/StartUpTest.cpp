#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ProgramFixture.h"
#include "PromptAnswerer.h"
#include "ScopedEnvironment.h"
#include "shell/Program.h"
#include "shell/StartUp.h"

namespace {

class StartUpTest : public ::testing::Test {
protected:
    ProgramFixture program;
};

TEST_F(StartUpTest, MissingDatabaseEndsWithItsMessageAndExitCodeZero) {
    const auto dataDir = program.Folder() / "empty data";
    program.SetDataDir("Probe", dataDir, false);
    const QString expected = QStringLiteral("Problem with database:\n%1/Data/Ordwin\nunable to open database file")
                                 .arg(QString::fromStdString(dataDir.string()));

    {
        TStartUp startUp(QStringLiteral("/opt/tools/Probe"));
        EXPECT_FALSE(startUp.Run());
    }
    ASSERT_EQ(program.prompts.prompts.size(), 1u);
    const auto& prompt = program.prompts.prompts[0];
    EXPECT_EQ(prompt.text, expected);
    EXPECT_EQ(prompt.title, QString());
    EXPECT_EQ(prompt.buttons, PromptService::Buttons::Ok);
    EXPECT_FALSE(std::filesystem::exists(dataDir / "Data" / "Ordwin")) << "the database is never created";

    EXPECT_EQ(RunOrdwin(QStringLiteral("/opt/tools/Probe")), 0);
    ASSERT_EQ(program.prompts.prompts.size(), 2u);
    EXPECT_EQ(program.prompts.prompts[1].text, expected);
}

TEST_F(StartUpTest, NameAndSettingsKeyComeFromTheFileName) {
    const auto dataDir = program.MakeDataDir("Probe data");
    program.SetDataDir("Probe", dataDir, true);
    program.SetDataDir("Other", program.Folder() / "nowhere", true);

    TStartUp startUp(QStringLiteral("/opt/tools/Probe.exe"));
    ASSERT_TRUE(startUp.Run());
    EXPECT_EQ(startUp.ProgramName(), "Probe");
    EXPECT_EQ(startUp.Options().KeyPath(), "Software\\Marnox\\Probe\\Settings\\");
    EXPECT_EQ(startUp.DatabasePath(), (dataDir / "Data" / "Ordwin").string());
    auto database = startUp.TakeDatabase();
    ASSERT_NE(database, nullptr);
    EXPECT_NE(database->Handle(), nullptr);
    EXPECT_TRUE(program.prompts.prompts.empty());
}

TEST_F(StartUpTest, SecondCopyEndsWithItsMessage) {
    program.SetDataDir("Probe", program.MakeDataDir("data"), false);
    TStartUp first(QStringLiteral("/opt/Probe"));
    ASSERT_TRUE(first.Run());

    TStartUp second(QStringLiteral("/elsewhere/PROBE"));
    EXPECT_FALSE(second.Run());
    ASSERT_EQ(program.prompts.prompts.size(), 1u);
    EXPECT_EQ(program.prompts.prompts[0].text, QStringLiteral("PROBE is already running....."));
    EXPECT_EQ(program.prompts.prompts[0].icon, PromptService::Icon::Information);
    EXPECT_EQ(program.prompts.prompts[0].title, QString());
    EXPECT_EQ(RunOrdwin(QStringLiteral("/opt/Probe")), 0);
}

// A second desktop of the same user starts its own copy; on the same
// desktop, however its name is written, a second copy is refused with the
// box, answered by a click.
TEST_F(StartUpTest, OneCopyPerDesktop) {
    program.SetDataDir("Probe", program.MakeDataDir("data"), false);
    ScopedEnvironment wayland("WAYLAND_DISPLAY", "");
    PromptAnswerer boxes;
    boxes.Answer({{QMessageBox::Ok}});
    std::vector<std::unique_ptr<TStartUp>> copies;
    for (const char* display : {":1", ":2", "unix:1.0"}) {
        ScopedEnvironment shownOn("DISPLAY", display);
        copies.push_back(std::make_unique<TStartUp>(QStringLiteral("/opt/Probe")));
        copies.back()->Run();
    }
    EXPECT_EQ(copies[0]->TakeInstanceLock()->GetState(), TSingleInstance::State::First);
    EXPECT_EQ(copies[1]->TakeInstanceLock()->GetState(), TSingleInstance::State::First);
    EXPECT_EQ(copies[2]->TakeInstanceLock()->GetState(), TSingleInstance::State::AlreadyRunning);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Probe is already running.....")});
}

}  // namespace
