// The engine binding over the real engine library on the standalone driver.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QThread>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "PumpEvents.h"
#include "QStringPrinter.h"
#include "TestDatabase.h"
#include "sessions/IoFramePanel.h"
#include "sessions/StatusLedFrame.h"
#include "sessions/model/CalvexBinding.h"
#include "sessions/model/StatusLights.h"

namespace {

// Keeps every call the binding makes on the status lights, in order, so a test reads the current
// picture with back() and, where it matters, the whole history of verdicts.
class RecordingLights : public IStatusLights {
public:
    void SetConnected(int a, int b, int c) override { connected.push_back({a, b, c}); }
    void SetPlaced(int a, int b, int c) override { placed.push_back({a, b, c}); }
    void SetVerdict(int verdict, bool visible) override { verdicts.push_back({verdict, visible}); }
    std::vector<HeadLights> connected;
    std::vector<HeadLights> placed;
    std::vector<std::pair<int, bool>> verdicts;
};

// One delivered event as text, with whether it was delivered on the thread that owns the
// QCoreApplication instance.
struct Received {
    std::string what;
    bool onGuiThread;
};

// Board type code put into the first configuration entry, together with ConnectionStandalone, to
// open the engine on the standalone driver.
constexpr int kStandalone = 6;

// The binding is declared last so it is destroyed first, while the configuration array it holds a
// pointer to and the lights it reports to still exist.
class CalvexBindingTest : public ::testing::Test {
protected:
    // A standalone controller followed by the board types in `heads`.
    void Open(std::initializer_list<int> heads = {}) {
        // One entry for the controller, one per head and one left default after them: Open({8,
        // 10}) gives four entries, 6, 8, 10 and the default one. Readers of the array, such as the
        // chooser test's maker, stop at the first entry whose boardType is 0.
        configuration.assign(heads.size() + 2, TesterConfigEntry{});
        configuration[0].boardType = kStandalone;
        configuration[0].connectionKind = ConnectionStandalone;
        int i = 1;
        // Heads fill the entries from index 1 on, after the controller.
        for (int code : heads) configuration[i++].boardType = code;
        TCalvex::Events events;
        // Every event becomes one line of text with its numbers, so events of different kinds can
        // be compared in a single ordered list; a log line "t1" of kind 1 and value 5 becomes "log
        // t1 1 5".
        events.onLogLine = [this](const QString& text, int kind, int value) {
            Record("log " + text.toStdString() + " " + std::to_string(kind) + " " + std::to_string(value));
        };
        events.onScriptStatus = [this](int index, int status) {
            Record("status " + std::to_string(index) + " " + std::to_string(status));
        };
        events.onSessionFinished = [this](int result, int count) {
            Record("finished " + std::to_string(result) + " " + std::to_string(count));
        };
        // Counted apart from the text records, so it never shows up in ReceivedWith or in the
        // checks on received being empty.
        events.onFirstPlaced = [this] { ++firstPlaced; };
        binding = std::make_unique<TCalvex>(configuration.data(), nullptr, nullptr, events, &lights, true);
        // A non-null engine handle shows that the engine library was opened for this
        // configuration.
        ASSERT_NE(binding->Engine(), nullptr);
    }

    // Compares the calling thread with the application's thread, so a callback delivered straight
    // on a foreign thread would be recorded with onGuiThread false.
    void Record(std::string what) {
        received.push_back({std::move(what), QThread::currentThread() == QCoreApplication::instance()->thread()});
    }

    // rfind with position 0 matches only at the start, so this is a prefix test; the records keep
    // their order of arrival.
    std::vector<std::string> ReceivedWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const Received& r : received)
            if (r.what.rfind(prefix, 0) == 0) found.push_back(r.what);
        return found;
    }

    // Waits until the window procedure has handled everything posted so far.
    void Drain() {
        // The marker goes through the same static callback path as the engine's records. Because
        // delivery keeps order, its arrival means everything posted before it has been handled.
        // The marker and all earlier records are then cleared, so later checks see only what
        // follows.
        TCalvex::EngineLogCallback(u"drained", 0, 0);
        ASSERT_TRUE(PumpUntil([this] { return !ReceivedWith("log drained").empty(); }));
        received.clear();
    }

    std::vector<TesterConfigEntry> configuration;
    RecordingLights lights;
    std::vector<Received> received;
    int firstPlaced = 0;
    std::unique_ptr<TCalvex> binding;
};

// Right after opening only the controller is listed and nothing has reported: no connection,
// serial -1, a non-empty engine version, the "not executed" verdict shown, and every head light at
// the value the table test gives an unlisted silent head.
TEST_F(CalvexBindingTest, OpeningShowsTheStandaloneControllerAsSilent) {
    Open();
    ASSERT_TRUE(PumpUntil([this] { return !lights.verdicts.empty(); }));
    EXPECT_FALSE(binding->Connected());
    EXPECT_EQ(binding->SerialNumber(), -1);
    EXPECT_FALSE(binding->EngineVersion().isEmpty());
    EXPECT_EQ(lights.verdicts.back(), (std::pair<int, bool>{kVerdictNotExecuted, true}));
    EXPECT_EQ(lights.connected.back(), (HeadLights{4, 4, 4})) << "no test head is listed";
    EXPECT_EQ(lights.placed.back(), (HeadLights{4, 4, 4}));
    // The first record delivered is checked for the GUI thread, as callbacks from foreign threads
    // are checked below.
    ASSERT_TRUE(PumpUntil([this] { return !ReceivedWith("log Calvex is initialized").empty(); }));
    EXPECT_TRUE(received.front().onGuiThread);
}

// A board type the engine does not recognise still opens an engine. Its manual screen, opened
// through the engine library directly, is a top-level window titled "Marnox" holding a message
// label.
TEST_F(CalvexBindingTest, AnUnknownBoardsManualScreenSaysNoHardwareWasFound) {
    configuration.assign(2, TesterConfigEntry{});
    configuration[0].boardType = 9999;
    binding = std::make_unique<TCalvex>(configuration.data(), nullptr, nullptr, TCalvex::Events{}, &lights, true);
    ASSERT_NE(binding->Engine(), nullptr);
    velShowManualScreen(binding->Engine());
    // Searched afresh on every call, since the window appears only after events are pumped.
    const auto shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "Marnox") return w;
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_TRUE(PumpUntil([&] { return shown() != nullptr; }));
    const QLabel* message = shown()->findChild<QLabel*>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "No tester hardware found!");
}

// Through the binding, as the run screen asks: a fixture of test heads shows
// its I/O tree in its manual screen.
TEST_F(CalvexBindingTest, AFixturesManualScreenShowsItsTestHeads) {
    // With board type 10 in the first entry and no panel given, ShowManualScreen opens its own
    // top-level "I/O control" window; its tree, found by object name, lists one "Test Head".
    configuration.assign(2, TesterConfigEntry{});
    configuration[0].boardType = 10;
    binding = std::make_unique<TCalvex>(configuration.data(), nullptr, nullptr, TCalvex::Events{}, &lights, true);
    ASSERT_NE(binding->Engine(), nullptr);
    binding->ShowManualScreen();
    const auto shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "I/O control") return w;
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_TRUE(PumpUntil([&] { return shown() != nullptr; }));
    const QTreeWidget* tree = shown()->findChild<QTreeWidget*>("TreeList");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Test Head");
    // Destroying the binding must take its window along, so the search finds nothing afterwards.
    binding.reset();
    EXPECT_EQ(shown(), nullptr) << "the screen goes with the engine";
}

// The run screen hands its I/O panel to the engine: the fixture's I/O tree
// shows there, and the panel says again that no tester is connected when
// the engine goes.
TEST_F(CalvexBindingTest, AFixturesIoTreeFillsTheRunScreensIoPanel) {
    // The panel passed as the constructor's second argument receives the I/O tree directly; its
    // caption is the text it shows while no tree is there.
    TIoFramePanel panel(QStringLiteral("No tester(s) connected"));
    panel.show();
    configuration.assign(2, TesterConfigEntry{});
    configuration[0].boardType = 8;
    binding = std::make_unique<TCalvex>(configuration.data(), &panel, nullptr, TCalvex::Events{}, &lights, true);
    ASSERT_NE(binding->Engine(), nullptr);
    const QTreeWidget* tree = panel.findChild<QTreeWidget*>("TreeList");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isVisible());
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Test Head");
    // The caption hides while the tree is shown and comes back once the binding, and with it the
    // tree, is gone.
    EXPECT_FALSE(panel.Caption()->isVisible());
    binding->ShowManualScreen();
    QCoreApplication::processEvents();
    // With a panel in place, ShowManualScreen must not open a separate "I/O control" window.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->windowTitle() == "I/O control") << "no separate window";
    binding.reset();
    EXPECT_EQ(panel.findChild<QTreeWidget*>(), nullptr);
    EXPECT_TRUE(panel.Caption()->isVisible());
}

// Types 8 and 10 make heads 1 and 3 listed and head 2 not. Nothing has reported yet, so the listed
// heads show the light of a listed silent head and head 2 that of an unlisted one.
TEST_F(CalvexBindingTest, ListedHeadsThatDoNotAnswerShowRed) {
    Open({8, 10});
    EXPECT_EQ(binding->HeadPresent(), (std::array<bool, 3>{true, false, true}));
    ASSERT_TRUE(PumpUntil([this] { return !lights.connected.empty(); }));
    EXPECT_EQ(lights.connected.back(), (HeadLights{1, 4, 1}));
    EXPECT_EQ(lights.placed.back(), (HeadLights{4, 4, 4}));
}

// One row of the light table: per-head inputs at array index 0 to 2 for heads 1 to 3, and the
// expected connected and placed lights.
struct LightCase {
    const char* label;
    std::array<bool, 3> listed;
    std::array<bool, 3> answers;
    std::array<bool, 3> placed;
    HeadLights connected;
    HeadLights placedLights;
};

// HeadLightTable asks its two callbacks by head number 1 to 3, hence head - 1; an empty brace
// array is all false. In these rows the connected light is 0 for an answering head, 1 for a listed
// silent one and 4 for an unlisted silent one. The placed light is 0 for a placed head, 1 for one
// that answers without a unit and 4 otherwise, so the third row traces to connected {0, 4, 1} and
// placed {0, 4, 4}.
TEST(HeadLightTable, ListedAnsweringAndPlacedHeads) {
    const LightCase cases[] = {
        {"configuration {1}: no head listed", {}, {}, {}, {4, 4, 4}, {4, 4, 4}},
        {"configuration {8, 10}, silent", {true, false, true}, {}, {}, {1, 4, 1}, {4, 4, 4}},
        {"configuration {8, 10}, head 1 answers on a unit",
         {true, false, true},
         {true, false, false},
         {true, false, false},
         {0, 4, 1},
         {0, 4, 4}},
        {"an answering head without unit", {true, true, true}, {false, true, false}, {}, {1, 0, 1}, {4, 1, 4}},
        {"an unlisted head that answers", {}, {false, false, true}, {false, false, true}, {4, 4, 0}, {4, 4, 0}},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.label);
        const TestHeadLights lights = HeadLightTable(
            c.listed, [&](int head) { return c.answers[head - 1]; }, [&](int head) { return c.placed[head - 1]; });
        EXPECT_EQ(lights.connected, c.connected);
        EXPECT_EQ(lights.placed, c.placedLights);
    }
}

// Three plain threads call the static callbacks directly. Each posts 200 script statuses and log
// lines interleaved, 200 progress reports and one finish. Only the order within one thread is
// checked, since the threads run concurrently.
TEST_F(CalvexBindingTest, CallbacksFromForeignThreadsArriveOnTheGuiThreadInOrder) {
    Open();
    Drain();
    constexpr int kThreads = 3;
    constexpr int kRecords = 200;
    std::vector<std::thread> engineThreads;
    for (int t = 0; t < kThreads; ++t) {
        engineThreads.emplace_back([t] {
            for (int i = 0; i < kRecords; ++i) {
                TCalvex::EngineScriptStatusCallback(t, i);
                // Builds "t0", "t1" or "t2" by adding the thread number to the character '0',
                // which holds for single digits only.
                const std::u16string text = u"t" + std::u16string(1, char16_t(u'0' + t));
                TCalvex::EngineLogCallback(text.c_str(), t, i);
                TCalvex::EngineProgressCallback(u"progress", i);
            }
            TCalvex::EngineFinishedCallback(t, kRecords);
        });
    }
    // All threads are joined before any pumping, so every record is queued before the GUI thread
    // handles the first one.
    for (std::thread& thread : engineThreads) thread.join();
    ASSERT_TRUE(PumpUntil([this] { return ReceivedWith("finished").size() == kThreads; }));
    for (int t = 0; t < kThreads; ++t) {
        std::vector<std::string> expected;
        for (int i = 0; i < kRecords; ++i) {
            expected.push_back("status " + std::to_string(t) + " " + std::to_string(i));
            expected.push_back("log t" + std::to_string(t) + " " + std::to_string(t) + " " + std::to_string(i));
        }
        expected.push_back("finished " + std::to_string(t) + " " + std::to_string(kRecords));
        std::vector<std::string> fromThread;
        const std::string id = std::to_string(t);
        // Each record is sorted to thread t by its three prefixes, and every record, of whichever
        // thread, must have been delivered on the GUI thread.
        for (const Received& r : received) {
            for (const std::string& prefix : {"status " + id + " ", "log t" + id + " ", "finished " + id + " "})
                if (r.what.rfind(prefix, 0) == 0) fromThread.push_back(r.what);
            EXPECT_TRUE(r.onGuiThread) << r.what;
        }
        EXPECT_EQ(fromThread, expected) << "thread " << t;
    }
    EXPECT_TRUE(ReceivedWith("log progress").empty()) << "progress is not shown";
}

// Status reports per step as (connected, placed, times fired so far). The first report that is
// both connected and placed fires the event. Neither a repeat, a disconnect nor a later connect
// and placement fires it again, so the count stays 1 from the second step on.
TEST_F(CalvexBindingTest, FirstPlacedFiresOnce) {
    Open();
    Drain();
    const struct {
        int connected, placed;
        int fired;
    } steps[] = {{1, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 1}, {1, 1, 1}, {1, 0, 1}, {1, 1, 1}};
    for (const auto& step : steps) {
        // As the checks in these tests read them, the first argument is connected, the third
        // placed, the fifth the serial number, the sixth the firmware version, the seventh the
        // board name and the eighth the engine version.
        TCalvex::EngineStatusCallback(step.connected, 0, step.placed, 0, 4711, 0x0102, u"QTX80", u"1.0");
        // Drained after each report, so the count is read once that report has been handled.
        Drain();
        EXPECT_EQ(firstPlaced, step.fired) << step.connected << step.placed;
    }
    EXPECT_TRUE(binding->Connected());
    EXPECT_EQ(binding->SerialNumber(), 4711);
    EXPECT_EQ(binding->FirmwareVersion(), 0x0102);
}

// A connected report is followed by a disconnected one with other values. The board's placement,
// cover, serial and firmware are reset. The disconnected report's board name is not taken, but its
// engine version is. The verdict is set once, to "not executed", shown.
TEST_F(CalvexBindingTest, DisconnectForgetsTheBoard) {
    Open();
    TCalvex::EngineStatusCallback(1, 0, 1, 3, 4711, 0x0102, u"QTX80", u"1.0");
    Drain();
    lights.verdicts.clear();
    TCalvex::EngineStatusCallback(0, 0, 1, 3, 99, 7, u"other", u"2.0");
    Drain();
    EXPECT_FALSE(binding->Placed());
    EXPECT_EQ(binding->Cover(), 0);
    EXPECT_EQ(binding->SerialNumber(), -1);
    EXPECT_EQ(binding->FirmwareVersion(), 0);
    EXPECT_EQ(binding->BoardName(), QStringLiteral("QTX80")) << "the name is taken only while connected";
    EXPECT_EQ(binding->EngineVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(lights.verdicts, (std::vector<std::pair<int, bool>>{{kVerdictNotExecuted, true}}));
}

// The verdict light keeps the verdict of the session that ran when the
// head is lost after it; before any session a lost head shows "No test(s)
// executed". Read from the light's rendered pixels.
TEST_F(CalvexBindingTest, ALostHeadLeavesTheSessionsVerdictOnTheLight) {
    // Hues must agree within 20 degrees, and saturation, on QColor's scale of 0 to 255, must
    // exceed 100, so a grey centre cannot pass on hue alone.
    constexpr int kHueTolerance = 20;
    constexpr int kSaturated = 100;
    const QColor red(0xD0, 0x20, 0x20);
    const QColor blue(0x20, 0x60, 0xD0);
    const struct {
        const char* what;
        bool session;
        QColor shown;
        const char* text;
    } cases[] = {
        {"no session ran", false, blue, "No test(s) executed"},
        {"a session failed", true, red, "Test(s) failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The real LED frame takes the lights' place, so the colour is read from what it paints.
        // It is shown at a fixed size so that its centre pixel lies on the light.
        TfrStatusLeds leds;
        leds.resize(400, 60);
        leds.show();
        configuration.assign(2, TesterConfigEntry{});
        configuration[0].boardType = kStandalone;
        configuration[0].connectionKind = ConnectionStandalone;
        TCalvex::Events events;
        events.onLogLine = [this](const QString& text, int, int) { Record("log " + text.toStdString()); };
        events.onSessionFinished = [this](int result, int count) {
            Record("finished " + std::to_string(result) + " " + std::to_string(count));
        };
        // A fresh binding per case, reported connected and placed before anything else.
        binding = std::make_unique<TCalvex>(configuration.data(), nullptr, nullptr, events, &leds, true);
        TCalvex::EngineStatusCallback(1, 0, 1, 3, 4711, 0x0102, u"QTX80", u"1.0");
        Drain();
        if (c.session) {
            TestFolder folder;
            const std::filesystem::path script = folder.Path() / "Check.tdl";
            std::ofstream(script) << "LOG \"check\";\r\n";
            const std::vector<QString> tests{QString::fromStdString(script.string())};
            // One script given by full path; a return of 0 fails the case. The test waits for the
            // session's finish before setting the verdict, as the run screen would.
            ASSERT_NE(binding->ExecuteTests({}, {}, {}, tests, 1, 0, 0), 0);
            ASSERT_TRUE(PumpUntil([this] { return !ReceivedWith("finished").empty(); }));
            // The run screen shows the session's verdict.
            leds.SetVerdict(kVerdictFailed, true);
        }
        // The head is then lost through a disconnected report.
        TCalvex::EngineStatusCallback(0, 0, 1, 3, 99, 7, u"QTX80", u"1.0");
        Drain();
        auto* light = leds.findChild<QLabel*>(QStringLiteral("VerdictLed"));
        ASSERT_NE(light, nullptr);
        // The light is shaded: its centre has the hue of its colour.
        const QColor centre = light->grab().toImage().pixelColor(light->width() / 2, light->height() / 2);
        EXPECT_LT(std::abs(centre.hsvHue() - c.shown.hsvHue()), kHueTolerance) << centre.name().toStdString();
        EXPECT_GT(centre.hsvSaturation(), kSaturated) << centre.name().toStdString();
        EXPECT_EQ(leds.findChild<QLabel*>(QStringLiteral("VerdictText"))->text(), QString::fromUtf8(c.text));
        // Destroying the binding and clearing the records makes the next case start with no engine
        // and nothing received.
        binding.reset();
        received.clear();
    }
}

// A board name of 60 units is kept as 39, and a null engine version leaves the version empty.
TEST_F(CalvexBindingTest, LongBoardNameIsCutTo39Units) {
    Open();
    const std::u16string name(60, u'N');
    TCalvex::EngineStatusCallback(1, 0, 0, 0, 1, 1, name.c_str(), nullptr);
    Drain();
    EXPECT_EQ(binding->BoardName(), QString(39, u'N'));
    EXPECT_TRUE(binding->EngineVersion().isEmpty());
}

TEST_F(CalvexBindingTest, UnknownKindsAreNotDispatched) {
    Open();
    Drain();
    // Kind 5 carries no record of ours: its lParam is neither read nor freed.
    ASSERT_TRUE(platform::PostMessage(binding->HiddenWindow(), TCalvex::PonquilMessage(), 5, 0x1234));
    // The marker drained after the message shows it was handled without a record.
    Drain();
    EXPECT_TRUE(received.empty());
}

// What the engine reported before it closed still reaches the session (a
// run ended by the close is logged to its end), but no state of the closed
// engine; what comes after the binding has gone is freed unread.
TEST_F(CalvexBindingTest, RecordsLeftWhenTheBindingGoesAreDeliveredThenFreed) {
    // Records of every kind are queued without pumping, then the binding is destroyed. The records
    // checked below arrive during that destruction alone, with no event loop run by the test.
    Open();
    Drain();
    received.clear();
    // Queued but not yet handled when the binding closes ...
    for (int i = 0; i < 50; ++i) {
        TCalvex::EngineLogCallback(u"late", 0, i);
        TCalvex::EngineStatusCallback(1, 0, 1, 0, i, 0, u"late", u"late");
        TCalvex::EngineProgressCallback(u"late", i);
        TCalvex::EngineScriptStatusCallback(0, i);
        TCalvex::EngineFinishedCallback(0, i);
    }
    binding.reset();
    EXPECT_EQ(ReceivedWith("log late").size(), 50u);
    // "status 0 " matches only the script statuses, 50 of them. The engine status reports, though
    // connected and placed, leave firstPlaced at 0.
    EXPECT_EQ(ReceivedWith("status 0 ").size(), 50u);
    EXPECT_EQ(ReceivedWith("finished 0 ").size(), 50u);
    EXPECT_EQ(ReceivedWith("log late 0 49"), std::vector<std::string>{"log late 0 49"}) << "in order, to the last";
    EXPECT_EQ(firstPlaced, 0) << "no state of the closed engine";
    // ... and posted after it has gone: the sanitizer's leak check sees them.
    const size_t delivered = received.size();
    TCalvex::EngineLogCallback(u"later", 0, 0);
    TCalvex::EngineStatusCallback(1, 0, 1, 0, 0, 0, u"later", u"later");
    TCalvex::EngineFinishedCallback(0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), delivered);
    // The lights keep what closing set: connected 1 on each head, placed 4, and the "not executed"
    // verdict hidden.
    EXPECT_EQ(lights.connected.back(), (HeadLights{1, 1, 1})) << "closing shows the idle picture";
    EXPECT_EQ(lights.placed.back(), (HeadLights{4, 4, 4}));
    EXPECT_EQ(lights.verdicts.back(), (std::pair<int, bool>{kVerdictNotExecuted, false}));
}

}  // namespace
