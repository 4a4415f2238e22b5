// The discovery frame offscreen: the grid filled from the board table, the
// None / Standalone / From list choice and the configuration built from it.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTableWidget>
#include <QThread>
#include <set>

#include "Announcements.h"
#include "CardModel.h"
#include "DemoInstallation.h"
#include "QStringPrinter.h"
#include "Recorder.h"
#include "RecordingPromptService.h"
#include "ScopedSeam.h"
#include "Screenshot.h"
#include "SimBoard.h"
#include "TestDatabase.h"
#include "controllers/QtxDiscoveryFrame.h"
#include "controllers/discovery/LocalScan.h"
#include "platform/SerialLine.h"
#include "platform/Settings.h"

namespace {

// Builds an announcement whose location comes from the name, so Board(u"Head 1", 8) has location
// "Bench Head 1", which the grid test reads back. A non-empty occupiedBy also sets the occupied
// flag; an empty one leaves the board free.
Announcement Board(const std::u16string& name, int type, const std::u16string& occupiedBy = {}) {
    Announcement a;
    a.name = name;
    a.typeCode = type;
    a.location = u"Bench " + name;
    a.occupied = !occupiedBy.empty();
    a.occupiedBy = occupiedBy;
    return a;
}

// Each test gets a fresh discovery frame in fixture mode. It is given port 0, and the test later
// reads the real port from DiscoveryPort. Its callback adds one to datagrams for each datagram
// received, so a test can wait until delivery has happened.
class DiscoveryFrameTest : public ::testing::Test {
protected:
    // The removal timer is stopped so boards age only when a test calls RemovalTimerTimer. A
    // running timer could drop a board between an announcement and the check that reads it.
    explicit DiscoveryFrameTest(bool fixtureMode = true)
        : frame(fixtureMode, {0, "127.0.0.1", [this] { datagrams.Add(1); }}) {
        // The test ages the table itself.
        frame.RemovalTimer().stop();
    }

    // item() is dereferenced without a null check, so the row must exist; the tests assert
    // rowCount before reading cells.
    QString Cell(int row, int column) const { return frame.Grid()->item(row, column)->text(); }
    // Buttons are found by object name; a wrong name gives a null pointer.
    QRadioButton* Button(const char* name) const { return frame.findChild<QRadioButton*>(name); }
    // Adds the whole row to the selection without clearing rows that are already selected.
    void SelectRow(int row) {
        frame.Grid()->selectionModel()->select(frame.Grid()->model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Members are built in declaration order and destroyed in reverse. The frame, declared last,
    // is therefore destroyed before datagrams, which its callback writes through this.
    RecordingPromptService prompts;
    testsupport::Recorder<int> datagrams;
    TQtxDiscovery frame;
};

TEST_F(DiscoveryFrameTest, TheGridShowsTheTableAfterARefresh) {
    frame.Boards().Announce(u"10.0.0.2", Board(u"Head 2", 9, u"line 4"));
    frame.Boards().Announce(u"10.0.0.1", Board(u"Head 1", 8));
    frame.Boards().Announce(u"VEL0042", Board(u"Local", 6));
    // Before any refresh the grid is still empty, even though the table already holds three
    // boards.
    EXPECT_EQ(frame.Grid()->rowCount(), 0);
    frame.Refresh(true, true);  // the full scan would purge the unlisted converter
    ASSERT_EQ(frame.Grid()->rowCount(), 3);
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColName), "Head 1");
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColType), "Test Head T1");
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColConnection), "10.0.0.1");
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColLocation), "Bench Head 1");
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColOccupied), "");
    EXPECT_EQ(Cell(1, TQtxDiscovery::kColOccupied), "line 4");
    EXPECT_EQ(Cell(2, TQtxDiscovery::kColConnection), "USB");
    EXPECT_EQ(Cell(2, TQtxDiscovery::kColType), "Unknown");
    // Type 9 is present through "Head 2"; type 10 was never announced.
    EXPECT_TRUE(frame.HasBoardOfType(9));
    EXPECT_FALSE(frame.HasBoardOfType(10));
}

// Codes 0, 6 and 11 fall back to "Unknown". Code 9 is left out here because its text depends on
// the mode.
TEST_F(DiscoveryFrameTest, TypeTexts) {
    const std::pair<int, const char*> cases[] = {
        {0, "Unknown"}, {1, "QTX80B"}, {2, "VEL1"},         {3, "QTX50"},         {4, "QTX60"},   {5, "QTX80E"},
        {6, "Unknown"}, {7, "QTX80U"}, {8, "Test Head T1"}, {10, "Test Head T3"}, {11, "Unknown"}};
    for (const auto& [code, text] : cases) EXPECT_EQ(frame.BoardTypeText(code), text) << code;
    // A frame with fixtureMode false and no callback names code 9 "Jigbox Type 2".
    TQtxDiscovery jigbox(false, {0, "127.0.0.1", {}});
    EXPECT_EQ(jigbox.BoardTypeText(9), "Jigbox Type 2");
}

// A refresh with nothing chosen checks None, selects no row and gives a configuration with count
// 0.
TEST_F(DiscoveryFrameTest, ARefreshWithNothingChosenChecksNone) {
    frame.Boards().Announce(u"10.0.0.1", Board(u"Head 1", 8));
    frame.Refresh(false, false);
    EXPECT_TRUE(Button("NoneBtn")->isChecked());
    EXPECT_TRUE(frame.Grid()->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(frame.BuildConfiguration(true).count, 0);
}

// "Busy" is occupied, so choosing type 8 must pick "Free" at 10.0.0.2. ClearChoice first resets to
// None, so the switch to "From list" seen afterwards comes from SelectFreeBoardOfType.
TEST_F(DiscoveryFrameTest, AFreeBoardOfATypeIsChosenAndKeptOverARefresh) {
    frame.Boards().Announce(u"10.0.0.1", Board(u"Busy", 8, u"someone"));
    frame.Boards().Announce(u"10.0.0.2", Board(u"Free", 8));
    frame.Refresh(true, false);
    frame.ClearChoice();
    frame.SelectFreeBoardOfType(8);
    EXPECT_TRUE(Button("ListBtn")->isChecked());
    frame.RefreshKeepingConfiguration();
    const ControllerConfiguration& c = frame.BuildConfiguration(true);
    ASSERT_EQ(c.count, 1);
    EXPECT_EQ(std::u16string(c.entries[0].name), u"Free");
    EXPECT_EQ(std::u16string(c.entries[0].address), u"10.0.0.2");
    frame.SelectFreeBoardOfType(10);  // none there: nothing changes
    EXPECT_EQ(frame.BuildConfiguration(true).count, 1);
}

// Checking Standalone puts a standalone entry first. AddressOfBoard gives back the name
// "Standalone" itself, and a refresh that keeps the configuration leaves Standalone checked.
TEST_F(DiscoveryFrameTest, StandaloneGivesItsEntryAndNoneClearsTheChoice) {
    frame.Boards().Announce(u"10.0.0.1", Board(u"Head 1", 8));
    frame.CheckPreviousControllers(true, true, false);
    Button("StandaloneBtn")->setChecked(true);
    EXPECT_TRUE(frame.IsStandalone());
    EXPECT_EQ(frame.BuildConfiguration(true).entries[0].connectionKind, ConnectionStandalone);
    EXPECT_EQ(frame.AddressOfBoard("Standalone"), "Standalone");
    frame.RefreshKeepingConfiguration();
    EXPECT_TRUE(Button("StandaloneBtn")->isChecked());
    // ClearChoice checks None and also empties the stored configuration that Configuration()
    // returns.
    frame.ClearChoice();
    EXPECT_TRUE(Button("NoneBtn")->isChecked());
    EXPECT_EQ(frame.Configuration().count, 0);
}

// The grid keeps a board until the next refresh; a selected row whose
// board has aged out is neither filled in nor counted.
TEST_F(DiscoveryFrameTest, ASelectedRowWhoseBoardHasGoneIsNotCounted) {
    // The loop runs kMaxAge + 1 ticks (0 through kMaxAge), which is enough to remove the board
    // from the table. No refresh follows, so the grid still shows its row.
    frame.Boards().Announce(u"10.0.0.1", Board(u"Head 1", 8));
    frame.Refresh(true, false);
    frame.SelectFreeBoardOfType(8);
    for (int tick = 0; tick <= TBoardTable::kMaxAge; ++tick) frame.RemovalTimerTimer();
    ASSERT_EQ(frame.Grid()->rowCount(), 1);
    // The configuration then holds only its terminating entry: count 0 and one entry.
    const ControllerConfiguration& c = frame.BuildConfiguration(true);
    EXPECT_EQ(c.count, 0);
    EXPECT_EQ(c.entries.size(), 1u);
}

// This goes through a real UDP socket: the datagram is sent to the frame's bound port and the test
// waits up to 5000 for the callback. The connection column shows the sender's address, 127.0.0.1.
TEST_F(DiscoveryFrameTest, AnnouncementsFromLoopbackAppearAndAgeOut) {
    ASSERT_NE(frame.DiscoveryPort(), 0);
    ASSERT_TRUE(SendFromLoopback(frame.DiscoveryPort(), Datagram().Type(10).Name("Head 3").Location("Bay 1").bytes));
    ASSERT_TRUE(datagrams.WaitFor(1, 5000));
    frame.Refresh(true, false);
    ASSERT_EQ(frame.Grid()->rowCount(), 1);
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColConnection), "127.0.0.1");
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColType), "Test Head T3");
    // The same kMaxAge + 1 ticks used above, followed by a refresh, remove the row from the grid
    // as well.
    for (int tick = 0; tick <= TBoardTable::kMaxAge; ++tick) frame.RemovalTimerTimer();
    frame.Refresh(true, false);
    EXPECT_EQ(frame.Grid()->rowCount(), 0);
}

// A simulated card on a pseudo-terminal, named by the settings as the
// converter VEL5001; the scans reach only what the settings name.
class DiscoveryScanTest : public DiscoveryFrameTest {
protected:
    // The settings roots are pointed into the test folder before anything is written. A card with
    // serial 5001 repeats its identification on a pseudo-terminal, and the settings key VEL5001
    // names that terminal's path.
    DiscoveryScanTest() {
        platform::Settings::Instance().SetRoots((folder.Path() / "machine").string(),
                                                (folder.Path() / "user").string());
        qtxsim::CardModel::Info info;
        info.serial = 5001;
        card->SetInfo(info);
        card->SetLocation("Line 3");
        board.SendEvery(card->Identification(), qtxsim::CardModel::kIdentificationPeriodMs);
        platform::Settings::Instance().Write(platform::kUsbDevicesKeyPath, "VEL5001", board.OpenPty() + ";QTX21");
    }
    // Records the threads the probes run on.
    static LocalDevices NamedOnly(std::set<Qt::HANDLE>* probeThreads) {
        LocalDevices devices = NamedConvertersOnly();
        devices.probeFtdi = [probeThreads, probe = devices.probeFtdi](const std::string& serial, TProbeFrame& frame) {
            probeThreads->insert(QThread::currentThreadId());
            return probe(serial, frame);
        };
        devices.comPath = [probeThreads, path = devices.comPath](int n) {
            probeThreads->insert(QThread::currentThreadId());
            return path(n);
        };
        return devices;
    }

    TestFolder folder;
    // The raw pointer is kept for SetInfo and SetLocation in the constructor, and board takes
    // ownership through the unique_ptr. card is declared before board, so it is initialised first.
    qtxsim::CardModel* card = new qtxsim::CardModel(1);
    qtxsim::SimBoard board{std::unique_ptr<qtxsim::SimModel>(card), true};
};

// Refresh(true, false) probes on exactly one thread, and that thread is not the test's own. The
// grid name is the card's serial, and AddressOfBoard maps it back to the settings key VEL5001.
TEST_F(DiscoveryScanTest, RefreshProbesOnAWorkerAndListsTheHead) {
    std::set<Qt::HANDLE> threads;
    testsupport::ScopedSeam<LocalDevices> devices(MachineDevices(), NamedOnly(&threads));
    frame.Refresh(true, false);
    ASSERT_EQ(frame.Grid()->rowCount(), 1);
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColName), "5001");
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColType), "Test Head T1");
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColConnection), "USB");
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColLocation), "Line 3");
    EXPECT_EQ(frame.AddressOfBoard(QStringLiteral("5001")), "VEL5001");
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(QThread::currentThreadId()), 0u) << "the full scan runs on the progress dialog's worker";

    // Chosen in the grid only, the head stays free, so activation can
    // still take it.
    frame.SelectFreeBoardOfType(8);
    // Only selecting the head leaves it unopened, so the next scan still lists it as free.
    frame.RefreshKeepingConfiguration();
    ASSERT_EQ(frame.Grid()->rowCount(), 1);
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColOccupied), "");
    frame.ClearChoice();
    frame.SelectFreeBoardOfType(8);
    EXPECT_EQ(frame.BuildConfiguration(true).count, 1);

    // Held by the engine, later scans leave it closed and show it taken by
    // this computer; once the engine lets it go, it is free again.
    frame.SetHeldByEngine(frame.Configuration());
    frame.Refresh(true, false);
    ASSERT_EQ(frame.Grid()->rowCount(), 1);
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColOccupied), "Local");
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColName), "5001");
    frame.SetHeldByEngine({});
    frame.Refresh(true, false);
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColOccupied), "");
}

// Refresh(true, true) makes every probe call on the calling thread, so the set holds only this
// thread's id.
TEST_F(DiscoveryScanTest, TheDirectScanRunsHere) {
    std::set<Qt::HANDLE> threads;
    testsupport::ScopedSeam<LocalDevices> devices(MachineDevices(), NamedOnly(&threads));
    frame.Refresh(true, true);
    ASSERT_EQ(frame.Grid()->rowCount(), 1);
    EXPECT_EQ(Cell(0, TQtxDiscovery::kColName), "5001");
    EXPECT_EQ(threads, (std::set<Qt::HANDLE>{QThread::currentThreadId()}));
}

// Three boards are shown, one occupied, with the choice radio buttons hidden. The frame is given a
// fixed size so the saved image has the same dimensions each run.
TEST_F(DiscoveryFrameTest, Screenshot) {
    frame.Boards().Announce(u"10.0.0.1", Board(u"Head 1", 8));
    frame.Boards().Announce(u"10.0.0.2", Board(u"Head 2", 9, u"Line 2 station"));
    frame.Boards().Announce(u"10.0.0.3", Board(u"Head 3", 10));
    // As the PCB manager shows it: without the None / Standalone / From list choice.
    frame.CheckPreviousControllers(false, false, false);
    frame.SelectFreeBoardOfType(8);
    frame.resize(820, 260);
    SaveScreenshot(frame, "discovery.png");
}

}  // namespace
