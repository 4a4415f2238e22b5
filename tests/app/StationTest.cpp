// The station's state table: from each state, every request gives its
// refusal (or none) and the state after it; the engine, the device server
// and the boards are fakes.
#include <gtest/gtest.h>

#include "StationFakes.h"
#include "sessions/model/EngineParts.h"
#include "sessions/model/TestExecution.h"
#include "station/StationListener.h"
#include "station/StationSession.h"

namespace {

using namespace stationfakes;
using State = StationState;

// The bench has boards of kT1 (8) present but none of kT2 (9); the logs show them as "8" and "9".
constexpr int kT1 = 8, kT2 = 9;

// The requests the state table covers; Ask maps each one to a single station call.
enum class Request {
    kActivatePcb,
    kTakeHead,
    kTakeAbsentHead,
    kReleaseForDownload,
    kDownloadEnded,
    kRescan,
    kUseHardware,
    kClose,
    kDeactivate,
};

const char* RequestName(Request request) {
    switch (request) {
    case Request::kActivatePcb: return "activate a PCB";
    case Request::kTakeHead: return "take a present head";
    case Request::kTakeAbsentHead: return "take an absent head";
    case Request::kReleaseForDownload: return "release the head for the download";
    case Request::kDownloadEnded: return "the download ended";
    case Request::kRescan: return "rescan";
    case Request::kUseHardware: return "use the hardware";
    case Request::kClose: return "close the program";
    case Request::kDeactivate: return "deactivate";
    }
    return "";
}

// A station over fakes, with boards of type T1 present.
struct StationBench {
    StationBench() {
        // The boards are attached before any request, and only kT1 is present, so taking kT2 is
        // refused.
        station.SetBoards(&boards);
        boards.present = {kT1};
    }

    // Enter reaches a state through the same calls the program makes: kHeadTaken by taking the
    // head alone, and kDownloadRunning by taking and then releasing it.
    void Enter(State state) {
        switch (state) {
        case State::kNothingActive: break;
        case State::kPcbActive: ActivatePcb(); break;
        case State::kHeadTaken: station.TakeHead(kT1); break;
        case State::kDownloadRunning:
            station.TakeHead(kT1);
            station.ReleaseHeadForDownload();
            break;
        }
        // In this void helper an ASSERT failure only leaves Enter, so a row that cannot reach its
        // start state also fails its later expectations.
        ASSERT_EQ(station.State(), state);
    }

    // What the PCB manager does on Connect.
    Refusal ActivatePcb() {
        // The PCB's engine opens for both types even though only kT1 is present. Only without a
        // refusal is the PCB announced as "Board", not a self-test.
        const Refusal refusal = station.OpenEngine(ConfigurationOf({kT1, kT2}).data(), {});
        if (!refusal) station.PcbActivated({QStringLiteral("Board"), QStringLiteral("/pcbs/Board"), false});
        return refusal;
    }

    Refusal Ask(Request request) {
        switch (request) {
        case Request::kActivatePcb: return ActivatePcb();
        case Request::kTakeHead: return station.TakeHead(kT1);
        case Request::kTakeAbsentHead: return station.TakeHead(kT2);
        // These three calls return nothing, so they count as granted, and only the state after
        // them is checked.
        case Request::kReleaseForDownload: station.ReleaseHeadForDownload(); return std::nullopt;
        case Request::kDownloadEnded: station.DownloadEnded(); return std::nullopt;
        case Request::kRescan: return station.Rescan();
        case Request::kUseHardware: return station.MayUseHardware();
        case Request::kClose: return station.CanClose();
        case Request::kDeactivate: station.Deactivate(); return std::nullopt;
        }
        return std::nullopt;
    }

    // Declaration order matters: maker before station, which holds it by reference, and station
    // before boards, which refer to it. Destruction runs the other way.
    FakeMaker maker;
    TStation station{maker};
    FakeBoards boards{station};
};

// The fixture inherits the bench, so tests call Enter, Ask and the fakes directly.
class StationTest : public ::testing::Test, protected StationBench {};

TEST_F(StationTest, EveryRequestFromEveryStateGivesItsRefusalAndNextState) {
    // An empty Refusal means the request was granted.
    const Refusal granted;
    const Refusal busy = StationRefusal::kDownloadRunning;
    const Refusal notTaken = StationRefusal::kHeadNotTaken;
    // Each row gives a start state, one request, the refusal expected and the state after it.
    // Taking an absent head deactivates first and then fails to activate kT2, so it ends with
    // nothing active. During a download only Deactivate, a repeated release and DownloadEnded are
    // granted; DownloadEnded leaves nothing active.
    const struct {
        State from;
        Request request;
        Refusal refusal;
        State to;
    } cases[] = {
        {State::kNothingActive, Request::kActivatePcb, granted, State::kPcbActive},
        {State::kNothingActive, Request::kTakeHead, granted, State::kHeadTaken},
        {State::kNothingActive, Request::kTakeAbsentHead, notTaken, State::kNothingActive},
        {State::kNothingActive, Request::kReleaseForDownload, granted, State::kDownloadRunning},
        {State::kNothingActive, Request::kDownloadEnded, granted, State::kNothingActive},
        {State::kNothingActive, Request::kRescan, granted, State::kNothingActive},
        {State::kNothingActive, Request::kUseHardware, granted, State::kNothingActive},
        {State::kNothingActive, Request::kClose, granted, State::kNothingActive},
        {State::kNothingActive, Request::kDeactivate, granted, State::kNothingActive},

        {State::kPcbActive, Request::kActivatePcb, granted, State::kPcbActive},
        {State::kPcbActive, Request::kTakeHead, granted, State::kHeadTaken},
        {State::kPcbActive, Request::kTakeAbsentHead, notTaken, State::kNothingActive},
        {State::kPcbActive, Request::kReleaseForDownload, granted, State::kDownloadRunning},
        {State::kPcbActive, Request::kDownloadEnded, granted, State::kPcbActive},
        {State::kPcbActive, Request::kRescan, granted, State::kPcbActive},
        {State::kPcbActive, Request::kUseHardware, granted, State::kPcbActive},
        {State::kPcbActive, Request::kClose, granted, State::kPcbActive},
        {State::kPcbActive, Request::kDeactivate, granted, State::kNothingActive},

        {State::kHeadTaken, Request::kActivatePcb, granted, State::kPcbActive},
        {State::kHeadTaken, Request::kTakeHead, granted, State::kHeadTaken},
        {State::kHeadTaken, Request::kTakeAbsentHead, notTaken, State::kNothingActive},
        {State::kHeadTaken, Request::kReleaseForDownload, granted, State::kDownloadRunning},
        {State::kHeadTaken, Request::kDownloadEnded, granted, State::kHeadTaken},
        {State::kHeadTaken, Request::kRescan, granted, State::kHeadTaken},
        {State::kHeadTaken, Request::kUseHardware, granted, State::kHeadTaken},
        {State::kHeadTaken, Request::kClose, granted, State::kHeadTaken},
        {State::kHeadTaken, Request::kDeactivate, granted, State::kNothingActive},

        {State::kDownloadRunning, Request::kActivatePcb, busy, State::kDownloadRunning},
        {State::kDownloadRunning, Request::kTakeHead, busy, State::kDownloadRunning},
        {State::kDownloadRunning, Request::kTakeAbsentHead, busy, State::kDownloadRunning},
        {State::kDownloadRunning, Request::kReleaseForDownload, granted, State::kDownloadRunning},
        {State::kDownloadRunning, Request::kDownloadEnded, granted, State::kNothingActive},
        {State::kDownloadRunning, Request::kDeactivate, granted, State::kDownloadRunning},
        {State::kDownloadRunning, Request::kRescan, busy, State::kDownloadRunning},
        {State::kDownloadRunning, Request::kUseHardware, busy, State::kDownloadRunning},
        {State::kDownloadRunning, Request::kClose, busy, State::kDownloadRunning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(StationStateName(c.from)) + ", " + RequestName(c.request));
        // A fresh bench for each row, so no state is carried over from the row before.
        StationBench fresh;
        fresh.Enter(c.from);
        EXPECT_EQ(fresh.Ask(c.request), c.refusal);
        // The name of the actual state is streamed so a mismatch shows where the station went.
        EXPECT_EQ(fresh.station.State(), c.to) << StationStateName(fresh.station.State());
    }
}

// While the download runs, a refused request touches neither the boards
// nor the engine.
TEST_F(StationTest, ARefusedRequestTouchesNoHardware) {
    Enter(State::kDownloadRunning);
    // The logs are cleared after entering the state, so only the refused requests could add to
    // them.
    boards.log.clear();
    maker.log.clear();
    for (Request request : {Request::kActivatePcb, Request::kTakeHead, Request::kRescan}) Ask(request);
    EXPECT_TRUE(boards.log.empty());
    EXPECT_TRUE(maker.log.empty());
    // The local ports stay held while the download runs and are free once DownloadEnded is called.
    EXPECT_FALSE(station.LocalPortsFree());
    station.DownloadEnded();
    EXPECT_TRUE(station.LocalPortsFree());
}

// While a test runs on the PCB's engine, taking a head (which closes the
// engine) is refused and touches nothing, a rescan is not; the run ends
// when the station is asked to end it.
TEST_F(StationTest, WhileATestRunsTheEngineIsNotClosedUnderIt) {
    // A session whose test runs until the station aborts it; aborts counts how often that happens.
    struct Session : IStationSession {
        bool TestRunning() const override { return running; }
        void AbortAndAwaitEnd() override {
            ++aborts;
            running = false;
        }
        bool running = true;
        int aborts = 0;
    } session;
    Enter(State::kPcbActive);
    station.SetSession(&session);
    boards.log.clear();
    maker.log.clear();
    const struct {
        Request request;
        Refusal refusal;
    } cases[] = {
        {Request::kTakeHead, StationRefusal::kTestRunning},
        {Request::kRescan, std::nullopt},
        {Request::kUseHardware, std::nullopt},
    };
    // Taking a head would close the PCB's engine, so it is refused with kTestRunning. Rescan and
    // hardware use leave the engine alone and are granted.
    for (const auto& c : cases) EXPECT_EQ(Ask(c.request), c.refusal) << RequestName(c.request);
    // The engine's closing is refused for the same reason as taking the head.
    EXPECT_EQ(station.MayCloseEngine(), StationRefusal::kTestRunning);
    EXPECT_EQ(station.State(), State::kPcbActive);
    EXPECT_TRUE(maker.log.empty()) << "the engine stays";
    // Ending the run aborts the session exactly once; after that the engine may close and the head
    // can be taken.
    station.EndRunningTest();
    EXPECT_EQ(session.aborts, 1);
    EXPECT_EQ(station.MayCloseEngine(), std::nullopt);
    EXPECT_EQ(Ask(Request::kTakeHead), std::nullopt);
    EXPECT_EQ(station.State(), State::kHeadTaken);
    // The session lives in this test, so it is detached before it goes out of scope.
    station.SetSession(nullptr);
}

// Taking a head deactivates what is active, activates that one type and
// rescans; releasing it deactivates and rescans.
TEST_F(StationTest, TakingAndReleasingAHeadFollowTheActivation) {
    ActivatePcb();
    // TakeHead returns an empty refusal on success, hence EXPECT_FALSE.
    EXPECT_FALSE(station.TakeHead(kT1));
    EXPECT_EQ(station.TakenHead(), kT1);
    station.ReleaseHeadForDownload();
    // Taking the head gives deactivate, activate 8 and rescan; releasing it gives deactivate and
    // rescan.
    EXPECT_EQ(boards.log, (std::vector<std::string>{"deactivate", "activate 8", "rescan", "deactivate", "rescan"}));
    // The engine log fits the board log. The PCB's engine for 8 and 9 closes, an engine for 8
    // alone opens, and it closes on release.
    EXPECT_EQ(maker.log, (std::vector<std::string>{"engine opened for 8 9", "engine closed", "engine opened for 8",
                                                   "engine closed"}));
    // TakenHead 0 means that no head is taken.
    EXPECT_EQ(station.TakenHead(), 0);
}

TEST_F(StationTest, AHeadWhoseEngineDoesNotOpenIsNotTaken) {
    // The fake then hands out a null engine, so the activation fails and nothing stays active.
    maker.report.opens = false;
    EXPECT_EQ(station.TakeHead(kT1), StationRefusal::kHeadNotTaken);
    EXPECT_EQ(station.State(), State::kNothingActive);
}

TEST_F(StationTest, TheEngineGoesBeforeTheDeviceServer) {
    ActivatePcb();
    // The server's destructor writes into the maker's log, so both frees land in one sequence.
    station.AttachUsbServer(std::make_unique<FakeServer>([this] { maker.log.push_back("server freed"); }));
    maker.log.clear();
    station.CloseEngine();
    // The engine must close before the server is freed.
    EXPECT_EQ(maker.log, (std::vector<std::string>{"engine closed", "server freed"}));
    EXPECT_EQ(station.UsbServer(), nullptr);
}

TEST_F(StationTest, TheHeadsValuesAreTheEnginesOnlyWhileOneIsOpen) {
    // With no engine open the station reports no head and empty values.
    EXPECT_FALSE(station.HeadConnected(kT1));
    EXPECT_EQ(station.ReadHead(kT1).serialNumber, QString());
    // Once the head is taken, the values come from the fake's report.
    station.TakeHead(kT1);
    EXPECT_TRUE(station.HeadConnected(kT1));
    EXPECT_EQ(station.ReadHead(kT1).firmwareVersion, 0x0104);
    EXPECT_EQ(station.ReadHead(kT1).serialNumber, QStringLiteral("1234"));
}

// The screens hear the active PCB, the deactivation and the engine's reports.
TEST_F(StationTest, ListenersHearThePcbTheDeactivationAndTheEngine) {
    struct Recording : IStationListener {
        void ActivePcbChanged(const TActivePcb& pcb) override {
            // The self-test suffix tells the two PCB announcements apart in the expected list.
            heard.push_back("pcb " + pcb.name.toStdString() + (pcb.selfTest ? " self-test" : ""));
        }
        void Deactivated() override { heard.push_back("deactivated"); }
        void EngineStatusChanged() override { heard.push_back("engine status"); }
        void ControllersChanged() override { heard.push_back("controllers"); }
        std::vector<std::string> heard;
    } listener;
    station.AddListener(&listener);
    ActivatePcb();
    // The status callback the station handed to the maker is fired by hand, as the engine would
    // fire it.
    maker.lastEvents.onStatusChanged();
    station.ReportControllersChanged();
    station.SetActivePcb({QStringLiteral("SelfTest"), QStringLiteral("/s"), true});
    EXPECT_TRUE(station.SelfTestActive());
    station.Deactivate();
    EXPECT_TRUE(station.SelfTestActive()) << "a deactivation keeps the PCB the screens show";
    // Ending the self-test adds nothing to what the listener hears.
    station.EndSelfTest();
    EXPECT_FALSE(station.SelfTestActive());
    station.RemoveListener(&listener);
    // After removal, this deactivation reaches no listener, so "deactivated" appears only once.
    station.Deactivate();
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"pcb Board", "engine status", "controllers",
                                                        "pcb SelfTest self-test", "deactivated"}));
}

}  // namespace
