// A test session from the suite tree through the real engine on the
// standalone driver, with the lights and the tree as the run screen wires
// them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QThread>
#include <QTreeWidget>
#include <chrono>
#include <fstream>

#include "PumpEvents.h"
#include "QStringPrinter.h"
#include "RecordingPromptService.h"
#include "TestDatabase.h"
#include "pcbs/database/UutDataSource.h"
#include "sessions/StatusLedFrame.h"
#include "sessions/TestSuiteFrame.h"
#include "sessions/model/CalvexMaker.h"
#include "sessions/model/EngineParts.h"
#include "sessions/model/TestEngine.h"
#include "sessions/model/TestExecution.h"
#include "station/Station.h"

namespace {

// The engine's debugger notices, as the script editor would receive them.
struct DebugNotice {
    std::string file;
    int state;
    bool onGuiThread;
};
// A global, because RecordDebugNotice is a plain function given to TCalvexMaker. The fixture
// clears it before the engine opens, so only the current test's notices are counted.
std::vector<DebugNotice> debugNotices;

// onGuiThread records whether the callback ran on the application's main thread.
void RecordDebugNotice(const char16_t* file, int, int state) {
    debugNotices.push_back({QString::fromStdU16String(file).toStdString(), state,
                            QThread::currentThread() == QCoreApplication::instance()->thread()});
}

// The fixture is itself the IEngineParts that the maker binds the engine with: it supplies the
// lights, the session and the log callback.
class SessionRunTest : public ::testing::Test, private IEngineParts {
protected:
    // The first ShowSuite has to run before the testsuite row can be read. The second ShowSuite
    // reloads the tree after the three scripts are inserted straight into the table.
    SessionRunTest() {
        TUutDataSource uuts(db.Db());
        uuts.SetValue(uuts.AppendRecord(), TUutDataSource::kItemName, "Board");
        scriptDir = QString::fromStdString(folder.Path().string());

        TfrTestSuite::Events suiteEvents;
        suiteEvents.onGetScriptDir = [this] { return scriptDir; };
        tree = std::make_unique<TfrTestSuite>(db.Db(), suiteEvents);
        tree->ShowSuite(QStringLiteral("Board"));
        const int suite = db.Int("SELECT id FROM testsuite");
        const std::pair<const char*, const char*> scripts[] = {
            {"first", "LOG \"first ran\";\n"},
            {"second", "TEST_ANALOG [1] EXPECT > 10;\n"},
            {"third", "LOG \"third ran\";\n"},
        };
        int line = 1;
        for (const auto& [name, text] : scripts) {
            // Script files go in the temp folder that onGetScriptDir returns. "second" holds the
            // analog check that fails in this setup, making it the one failing script.
            std::ofstream(folder.Path() / (std::string(name) + ".tdl")) << text;
            db.Exec("INSERT INTO script VALUES (null, '" + std::string(name) + "', '', " + std::to_string(line++) +
                    ", 1, 0, " + std::to_string(suite) + ")");
        }
        tree->ShowSuite(QStringLiteral("Board"));

        TTestExecution::Events sessionEvents;
        // Each script start sets the verdict light to aborted, and only the session end replaces
        // it with the real verdict. A run that never finishes therefore shows as aborted.
        sessionEvents.onScriptStarted = [this](int, int) { leds.SetVerdict(kVerdictAborted, true); };
        sessionEvents.onSessionFinished = [this](int verdict, int) {
            verdicts.push_back(verdict);
            leds.SetVerdict(SessionVerdictLight(verdict), true);
            tree->SetSuiteStatus(verdict);
        };
        execution = std::make_unique<TTestExecution>(sessionEvents);
        execution->SetTestSuite(tree.get());

        // Only the first tester entry is filled in, as board type 6 on the standalone connection.
        TesterConfigEntry configuration[2] = {};
        configuration[0].boardType = 6;
        configuration[0].connectionKind = ConnectionStandalone;
        debugNotices.clear();
        station.OpenEngine(configuration, {});
    }

    // The engine is closed before the members it was bound to are destroyed.
    ~SessionRunTest() override { station.CloseEngine(); }

    // The parts the engine is bound with: the lights, the session, the markers of the log.
    void* IoPanel() override { return nullptr; }
    IStatusLights* StatusLights() override { return &leds; }
    TTestExecution& Session() override { return *execution; }
    // Only markers beginning with 'T' are kept, one per script the engine starts, so the size of
    // markers counts the scripts that ran.
    void LogLine(const QString& text, int kind, int) override {
        if (kind == VelLogMarker && text.startsWith(QLatin1Char('T'))) markers.push_back(text);
    }

    std::vector<int> Images() {
        std::vector<int> images;
        for (int i = 0; i < tree->ScriptsRoot()->childCount(); ++i)
            images.push_back(TfrTestSuite::StateImageOf(tree->ScriptsRoot()->child(i)));
        return images;
    }
    // Waits up to 20 s for a new verdict, because Run returns before the session ends.
    void RunToEnd(bool failedOnly) {
        const size_t before = verdicts.size();
        ASSERT_TRUE(execution->Run(failedOnly));
        ASSERT_TRUE(PumpUntil([&] { return verdicts.size() > before; }, 20000));
    }
    QString VerdictText() { return leds.findChild<QLabel*>(QStringLiteral("VerdictText"))->text(); }

    RecordingPromptService prompts;
    TestDatabase db;
    TestFolder folder;
    QString scriptDir;
    TfrStatusLeds leds;
    std::unique_ptr<TfrTestSuite> tree;
    std::unique_ptr<TTestExecution> execution;
    std::vector<int> verdicts;
    std::vector<QString> markers;
    // Declared last, so the maker and station are built after everything they call through *this,
    // and destroyed before it.
    TCalvexMaker maker{*this, RecordDebugNotice, false};
    TStation station{maker};
};

TEST_F(SessionRunTest, OneFailingScriptOfThreeAndItsRerun) {
    ASSERT_NE(station.Engine()->Engine(), nullptr);
    EXPECT_EQ(execution->Calvex(), dynamic_cast<ITestEngine*>(station.Engine()))
        << "the maker gives the opened engine to the session";
    EXPECT_FALSE(execution->CanRun()) << "the standalone controller never answers";
    EXPECT_TRUE(execution->Reasons().contains(QStringLiteral("The tester(s) is(are) not connected")));

    RunToEnd(false);
    EXPECT_EQ(verdicts.back(), TTestExecution::kFailed);
    // The failed script shows 2 and the others 3, the same image every script shows after the
    // passing run in the next test; the root takes the failure's 2.
    EXPECT_EQ(Images(), (std::vector<int>{3, 2, 3}));
    EXPECT_EQ(TfrTestSuite::StateImageOf(tree->ScriptsRoot()), 2);
    EXPECT_FALSE(tree->Blinking());
    EXPECT_EQ(VerdictText(), QStringLiteral("Test(s) failed"));
    EXPECT_EQ(markers.size(), 3u);
    EXPECT_FALSE(execution->Running());
    // The engine's requests run on the GUI thread through the binding's window.
    ASSERT_TRUE(PumpUntil([] { return debugNotices.size() == 3; }));
    EXPECT_EQ(debugNotices[1].file, "second.tdl");
    for (const DebugNotice& notice : debugNotices) {
        EXPECT_EQ(notice.state, 3);
        EXPECT_TRUE(notice.onGuiThread);
    }

    markers.clear();
    RunToEnd(true);
    EXPECT_EQ(verdicts.back(), TTestExecution::kFailed);
    ASSERT_EQ(markers.size(), 1u) << "only the failed script runs again";
    EXPECT_TRUE(markers[0].endsWith(QStringLiteral("second.tdl"))) << markers[0].toStdString();
    // The re-run's only entry maps to index 1, the second script.
    EXPECT_EQ(execution->IndexMap(), std::vector<int>{1});
    EXPECT_EQ(Images()[1], 2);
    EXPECT_TRUE(prompts.prompts.empty());
}

TEST_F(SessionRunTest, PassingSuiteAfterTheFailureIsFixed) {
    std::ofstream(folder.Path() / "second.tdl") << "TEST_ANALOG [1] EXPECT == 0;\n";
    RunToEnd(false);
    EXPECT_EQ(verdicts.back(), TTestExecution::kPassed);
    EXPECT_EQ(Images(), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(VerdictText(), QStringLiteral("All tests passed"));
    RunToEnd(true);
    // markers is not cleared here, so it still holds the three from the full run.
    EXPECT_EQ(markers.size(), 3u) << "a re-run after a pass runs nothing";
}

TEST_F(SessionRunTest, AbortEndsALongScriptAtOnce) {
    std::ofstream(folder.Path() / "first.tdl") << "WAITMS 30000;\n";
    ASSERT_TRUE(execution->Run(false));
    // Waits until the first script shows state image 4, the state in which the tree blinks.
    ASSERT_TRUE(PumpUntil([this] { return TfrTestSuite::StateImageOf(tree->ScriptsRoot()->child(0)) == 4; }));
    EXPECT_TRUE(tree->Blinking());
    const auto started = std::chrono::steady_clock::now();
    // Running drops at once, but the engine is still finishing the run, so Reasons keeps "A test
    // is already running" until the verdict arrives.
    execution->Abort();
    EXPECT_FALSE(execution->Running());
    EXPECT_TRUE(execution->Reasons().contains(QStringLiteral("A test is already running")))
        << "the engine ends the aborted run first";
    ASSERT_TRUE(PumpUntil([this] { return !verdicts.empty(); }, 10000));
    EXPECT_FALSE(execution->Reasons().contains(QStringLiteral("A test is already running")));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_NE(verdicts.back(), TTestExecution::kPassed);
    EXPECT_EQ(markers.size(), 1u) << "nothing runs after the abort";
    EXPECT_FALSE(tree->Blinking()) << "the aborted script has its result";
}

}  // namespace
