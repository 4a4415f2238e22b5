// The command path end to end: driver core, packet scheduler, board link
// and the simulated board over a pseudo-terminal or loopback TCP. The
// cases that set the process-wide "ABORT" event are in this one fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "GenericBoardModel.h"
#include "GenericDriver.h"
#include "NumberedPollDriver.h"
#include "Recorder.h"
#include "SimBoard.h"
#include "TestProcess.h"
#include "link/ErrorBoxService.h"
#include "link/VelPicComm.h"
#include "platform/Clock.h"
#include "platform/Text.h"

namespace calvex::test {
namespace {

// Link-alive reports of the scheduler.
struct AliveReports {
    // Each status report appends its alive flag here, in the order the reports arrive, so the last
    // element is the latest state.
    testsupport::Recorder<bool> states;

    // True once the last report within `ms` is `alive`.
    bool WaitFor(bool alive, int ms) {
        // Only the newest report counts, so an earlier report of the same state does not satisfy a
        // wait; an empty list means no report has arrived yet and keeps waiting.
        return states.WaitUntil([&](const std::vector<bool>& s) { return !s.empty() && s.back() == alive; }, ms);
    }
    // Matches the driver's status callback, but keeps only the alive flag; `c` is the context the
    // fixture stores in `callbacks.context`, which is this object.
    static void Record(bool alive, int32_t, bool, int32_t, std::u16string_view, int32_t, int32_t, void* c) {
        static_cast<AliveReports*>(c)->states.Add(alive);
    }
};

using testprocess::ThreadCount;

bool ThreadNamed(const std::string& name) { return testprocess::ThreadsNamed(name) > 0; }

// Each test gets a fresh simulated board and driver; a test opens the link itself through
// `OpenPty`, `OpenTcp` or its own steps.
class SchedulerTest : public ::testing::Test {
protected:
    // `model` is declared before `board`, so it is set before the board takes ownership of it;
    // tests keep using the raw pointer to configure the model.
    SchedulerTest() : model(new GenericBoardModel), board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        callbacks.statusRecord = &AliveReports::Record;
        callbacks.context = &reports;
    }
    // The aborting thread is joined first because it calls into `driver`; only after that is the
    // driver itself aborted.
    void TearDown() override {
        if (aborter.joinable()) aborter.join();
        if (driver) driver->Abort(false);
    }
    // The ASSERTs in this helper end only the helper on failure, not the calling test, so a failed
    // open shows up as a null or unopened driver in the test body.
    void OpenPty() {
        const std::string path = board.OpenPty();
        ASSERT_FALSE(path.empty());
        driver = std::make_unique<TGenericDriver>(&callbacks);
        // 76800 is the baud rate that `CommandIsAcknowledgedOverPty` later reads back from the
        // board.
        driver->OpenComLink(platform::ToUtf16(path), 76800);
        ASSERT_TRUE(driver->LinkOpen());
    }
    void OpenTcp() {
        // A port above zero means the board is listening on loopback.
        const int port = board.ListenTcp();
        ASSERT_GT(port, 0);
        driver = std::make_unique<TGenericDriver>(&callbacks);
        driver->OpenTcpLink(u"127.0.0.1", port);
        ASSERT_TRUE(driver->LinkOpen());
    }
    // Keeps only the packets whose first byte is 'c', which are commands, and drops everything
    // else, such as the 's' polls; each packet is assumed to have at least one byte.
    std::vector<qtxsim::Bytes> Commands() const {
        std::vector<qtxsim::Bytes> out;
        for (const auto& p : board.Received())
            if (p.bytes[0] == 'c') out.push_back(p.bytes);
        return out;
    }

    GenericBoardModel* model;  // owned by the board
    qtxsim::SimBoard board;
    AliveReports reports;
    // `reports` is declared before `driver`, so it is destroyed after the driver, and its callback
    // context stays valid while the driver can still report.
    TQtxDriverCallbacks callbacks;
    std::unique_ptr<TGenericDriver> driver;
    std::thread aborter;
};

// Byte 1 is zero here, but the tests expect the driver to put its sequence number there; byte 2 is
// the payload the board must receive unchanged.
const uint8_t kCommand[4] = {'c', 0, 0x5A, 0};

TEST_F(SchedulerTest, CommandIsAcknowledgedOverPty) {
    OpenPty();
    EXPECT_EQ(driver->SendCommand(kCommand, sizeof kCommand, TResponse::Ack, true), kHwOk);
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    // A freshly opened driver numbers its first command 0.
    EXPECT_EQ(commands[0][1], 0);
    EXPECT_EQ(commands[0][2], 0x5A);
    EXPECT_EQ(board.PtyBaud(), 76800);
}

TEST_F(SchedulerTest, CommandIsAcknowledgedOverTcp) {
    OpenTcp();
    EXPECT_EQ(driver->SendCommand(kCommand, sizeof kCommand, TResponse::Ack, true), kHwOk);
    EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(SchedulerTest, SequenceNumbersOnTheWireWrapAt256) {
    OpenPty();
    // Not waited for: with 258 commands outstanding an 8-bit number must
    // repeat, so an acknowledgement could not tell the two apart.
    for (int i = 0; i < 258; ++i) driver->SendCommand(kCommand, sizeof kCommand, TResponse::Ack, false);
    // With `wait` false, none of these sends blocks, so all 258 can be queued before the board
    // answers.
    ASSERT_TRUE(board.WaitForPacketsStartingWith('c', 258, 10000));
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 258u);
    // Command 256 must carry 0 and command 257 must carry 1, so the number wraps rather than
    // saturating.
    for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(commands[i][1], i % 256) << i;
}

TEST_F(SchedulerTest, QueuedCommandGoesOutBeforeTheNextPoll) {
    OpenPty();
    // Two packets show that the scheduler is already polling before the command is queued.
    ASSERT_TRUE(board.WaitForPackets(2, 2000));
    const size_t before = board.ReceivedCount();
    driver->SendCommand(kCommand, sizeof kCommand, TResponse::Ack, false);
    // This leaves room for the command plus up to two polls around it.
    ASSERT_TRUE(board.WaitForPackets(before + 3, 2000));
    const auto received = board.Received();
    int pollsBefore = 0;
    size_t i = before;
    // Counts the 's' polls between the snapshot and the first command; `i` stops at that command.
    for (; i < received.size() && received[i].bytes[0] != 'c'; ++i) pollsBefore += received[i].bytes[0] == 's';
    ASSERT_LT(i, received.size());
    // At most the poll of a batch that was already being written.
    EXPECT_LE(pollsBefore, 1);
}

// Each number follows the one before it: the packets on the wire, or the
// replies as the driver takes them.
void ExpectConsecutive(const std::vector<uint8_t>& numbers, const char* what, const char* where) {
    // The comparison is modulo 256, so 255 followed by 0 passes; a list with zero or one entries
    // passes trivially.
    for (size_t i = 1; i < numbers.size(); ++i)
        EXPECT_EQ(int{numbers[i]}, (numbers[i - 1] + 1) % 256)
            << what << ": out of numbering order " << where << " at " << i;
}

TEST_F(SchedulerTest, PacketsGoOutInTheOrderTheyWereNumbered) {
    const std::string path = board.OpenPty();
    ASSERT_FALSE(path.empty());
    // The typed reference is taken before ownership moves into `driver`, so the fixture still
    // tears the driver down while the test reaches its extra members.
    auto owned = std::make_unique<NumberedPollDriver>(&callbacks);
    NumberedPollDriver& numbered = *owned;
    driver = std::move(owned);
    driver->OpenComLink(platform::ToUtf16(path), 76800);
    ASSERT_TRUE(driver->LinkOpen());
    for (const auto& c : NumberedPollDriver::kQueuedCases) {
        // Each case waits for one more acknowledged reply first, so it starts while replies are
        // flowing.
        ASSERT_TRUE(numbered.acknowledged.WaitFor(numbered.acknowledged.Count() + 1, 2000)) << c.what;
        const int32_t gaps = numbered.SequenceGapCount();
        const size_t wireFrom = board.ReceivedCount();
        const size_t repliesFrom = numbered.acknowledged.Count();
        const size_t commandsBefore = numbered.commands.Count();
        numbered.QueueAtNextPoll(c.when);
        ASSERT_TRUE(numbered.commands.WaitFor(commandsBefore + 1, 2000)) << c.what;
        EXPECT_EQ(numbered.WaitAck(2000), TWaitOutcome::Answered) << c.what;
        // Two numbers on, both neighbours of the command were answered, in
        // whichever order they went out.
        const uint8_t last = static_cast<uint8_t>(numbered.commands.Items().back() + 2);
        ASSERT_TRUE(numbered.acknowledged.WaitUntil(
            [&](const std::vector<uint8_t>& s) {
                // Only replies recorded after this case began are searched, so a matching number
                // from an earlier case does not count.
                return std::find(s.begin() + static_cast<std::ptrdiff_t>(repliesFrom), s.end(), last) != s.end();
            },
            2000))
            << c.what;
        std::vector<uint8_t> wire;
        // Sequence numbers of every packet the board got during this case, polls and the command
        // alike.
        for (const auto& p : board.Received(wireFrom, board.ReceivedCount())) wire.push_back(SequenceOf(p.bytes));
        ExpectConsecutive(wire, c.what, "on the wire");
        const std::vector<uint8_t> replies = numbered.acknowledged.Items();
        ExpectConsecutive({replies.begin() + static_cast<std::ptrdiff_t>(repliesFrom), replies.end()}, c.what,
                          "in the replies");
        // An unchanged gap count means no reply was taken as missing while the order was shuffled.
        EXPECT_EQ(numbered.SequenceGapCount(), gaps) << c.what << ": replies counted as lost";
    }
}

TEST_F(SchedulerTest, CommandDoesNotWaitForThePollTick) {
    OpenPty();
    ASSERT_TRUE(board.WaitForPackets(1, 2000));
    // The interval is 5000 ms; a command held back for the next tick would take seconds.
    driver->SetPollInterval(5000);
    // The tick after the change may already use the new interval; after it
    // the next tick is 5 s away.
    ASSERT_TRUE(board.WaitForPackets(2, 7000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(driver->SendCommand(kCommand, sizeof kCommand, TResponse::Ack, true), kHwOk);
    // An acknowledgement in under a second shows that the command went out on its own, not with
    // the next poll.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_F(SchedulerTest, SilentBoardGivesNoReplyAfterThreeTries) {
    OpenPty();
    board.SetSilent(true);
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(driver->SendCommand(kCommand, sizeof kCommand, TResponse::Ack, true), kHwNoReply);
    // The three tries must take at least 2.9 s in total before the driver gives up.
    EXPECT_GE(platform::TickCount() - start, 2900u);
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 3u);
    // A retry gets a new sequence number instead of resending the old one.
    EXPECT_NE(commands[0][1], commands[1][1]);
}

TEST_F(SchedulerTest, AbortDuringAWaitGivesAbortedPromptly) {
    OpenPty();
    board.SetSilent(true);
    // Aborted again every 20 ms: the wait clears "ABORT" when it begins.
    std::atomic<bool> returned{false};
    // The loop stops once the test sets `returned`, and the test joins it itself, so TearDown
    // finds nothing left to join.
    aborter = std::thread([this, &returned] {
        while (!returned.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            driver->Abort(true);
        }
    });
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(driver->SendCommand(kCommand, sizeof kCommand, TResponse::Ack, true), kHwAborted);
    // The limit is well below the 2.9 s a silent board takes otherwise, so the wait must have
    // ended because of the abort.
    EXPECT_LT(platform::TickCount() - start, 900u);
    returned.store(true);
    aborter.join();
}

TEST_F(SchedulerTest, CreditsMarkTheBoardDeadAndAliveAgain) {
    OpenPty();
    ASSERT_TRUE(reports.WaitFor(true, 2000));
    EXPECT_TRUE(driver->IsConnected(0));
    // The credit may exceed `kCreditCap` by at most one packet's credit minus one.
    EXPECT_LE(driver->ReplyCredit(), TQtxDriver::kCreditCap + TQtxDriver::kCreditPerPacket - 1);
    board.SetSilent(true);
    // Silence has to use up the credit and produce a "not alive" report within 5 s.
    ASSERT_TRUE(reports.WaitFor(false, 5000));
    EXPECT_FALSE(driver->IsConnected(0));
    board.SetSilent(false);
    ASSERT_TRUE(reports.WaitFor(true, 2000));
    EXPECT_TRUE(driver->IsConnected(0));
}

TEST_F(SchedulerTest, StatusRepliesFillTheStatusFields) {
    // Both values are set before the link opens, so every status reply the board sends carries
    // them.
    model->SetSerialNumber(987654);
    model->SetFirmware(0x0304);
    OpenPty();
    ASSERT_TRUE(reports.WaitFor(true, 2000));
    // Two more packets after the alive report give the status replies time to reach the driver's
    // fields.
    ASSERT_TRUE(board.WaitForPackets(board.ReceivedCount() + 2, 2000));
    EXPECT_EQ(driver->GetSerialNumber(0), 987654);
    EXPECT_EQ(driver->GetFirmwareVersion(0), 0x0304);
}

TEST_F(SchedulerTest, DroppedTcpBoardIsReconnectedWithoutLeakingThreads) {
    const int port = board.ListenTcp();
    ASSERT_GT(port, 0);
    driver = std::make_unique<TGenericDriver>(&callbacks);
    driver->OpenTcpLink(u"127.0.0.1", port);
    ASSERT_TRUE(reports.WaitFor(true, 2000));
    // This baseline is taken while connected, so a reconnect must return to the same count with no
    // extra threads.
    const int threads = ThreadCount();
    board.StopListening();
    // Refusing new connections and dropping the open one makes every reconnect attempt fail until
    // the board listens again.
    board.CloseConnections();
    ASSERT_TRUE(reports.WaitFor(false, 5000));
    // Reconnects every 11 silent ticks keep failing while nobody listens.
    EXPECT_FALSE(board.WaitForTcpConnections(1, 1500));
    // The board listens again on the same port the driver keeps dialling.
    ASSERT_EQ(board.ListenTcp(port), port);
    ASSERT_TRUE(board.WaitForTcpConnections(1, 3000)) << "no reconnect after the silent ticks";
    ASSERT_TRUE(reports.WaitFor(true, 3000));
    EXPECT_EQ(driver->SendCommand(kCommand, sizeof kCommand, TResponse::Ack, true), kHwOk);
    // A joined thread can stay listed in /proc for a moment after the join.
    EXPECT_TRUE(testprocess::Eventually([&] { return ThreadCount() == threads; }, 1000));
}

TEST_F(SchedulerTest, SchedulerThreadCarriesTheBoardName) {
    OpenPty();
    ASSERT_TRUE(board.WaitForPackets(1, 2000));
    EXPECT_TRUE(ThreadNamed("Generic Packet "));  // names are cut to 15 bytes
}

// A model whose poll fails: the scheduler ends and says why.
class FailingPollDriver : public TGenericDriver {
public:
    using TGenericDriver::TGenericDriver;
    // Every poll throws, so the scheduler cannot produce a single packet.
    int32_t GetNextPacket(const uint8_t**) override { throw std::runtime_error("poll table broken"); }
};

// Installs itself as the process-wide error box service while it exists, restores the previous
// service when destroyed, and records each text instead of showing it.
class RecordedBoxes : public ErrorBoxService {
public:
    RecordedBoxes() : previous_(SetErrorBoxService(this)) {}
    ~RecordedBoxes() override { SetErrorBoxService(previous_); }
    void ShowErrorBox(int, const std::string& text) override {
        // The lock is needed because texts can arrive from the scheduler's thread while the test
        // reads them.
        std::lock_guard lock(lock_);
        texts_.push_back(text);
    }
    // Returns a copy taken under the lock, so the caller can compare it without holding the lock.
    std::vector<std::string> Texts() {
        std::lock_guard lock(lock_);
        return texts_;
    }

private:
    ErrorBoxService* previous_;
    std::mutex lock_;
    std::vector<std::string> texts_;
};

TEST_F(SchedulerTest, AnExceptionThatEndsTheSchedulerIsShown) {
    RecordedBoxes boxes;
    const std::string path = board.OpenPty();
    driver = std::make_unique<FailingPollDriver>(&callbacks);
    driver->OpenComLink(platform::ToUtf16(path), 76800);
    ASSERT_TRUE(testprocess::Eventually([&] { return !driver->SchedulerRunning(); }, 5000));
    // The text is the scheduler thread's full name, then ": ", then the exception message.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Generic Packet Scheduler: poll table broken"});
    EXPECT_FALSE(driver->IsConnected(0));
}

// The link adds no checksum of its own: the base driver's one-byte probe
// goes out as 0xFF, not with a checksum in its place.
TEST(DriverLink, PacketsGoOutAsTheDriverMadeThem) {
    qtxsim::SimBoard raw(false);
    const std::string path = raw.OpenPty();
    ASSERT_FALSE(path.empty());
    // A bare base driver with no callbacks: only the raw bytes it writes are checked.
    TQtxDriver base(nullptr, nullptr, false, false);
    base.OpenComLink(platform::ToUtf16(path), 76800);
    ASSERT_TRUE(base.LinkOpen());
    ASSERT_TRUE(raw.WaitForPackets(1, 5000));
    // The first packet must be exactly the single byte 0xFF.
    EXPECT_EQ(raw.Received().at(0).bytes, qtxsim::Bytes{0xFF});
}

TEST_F(SchedulerTest, LightDriverNeverOpensALink) {
    const std::string path = board.OpenPty();
    // The third constructor argument is true here; with it, the test expects opening to do
    // nothing.
    TQtxDriver light(&callbacks, nullptr, true, false);
    light.OpenComLink(platform::ToUtf16(path), 76800);
    EXPECT_FALSE(light.LinkOpen());
    EXPECT_FALSE(light.SchedulerRunning());
    // Stopping a scheduler that never started must be harmless, and the driver must still report
    // no connection afterwards.
    light.StopScheduler();
    EXPECT_FALSE(light.IsConnected(0));
}

TEST_F(SchedulerTest, FailedOpenLeavesNoLinkAndASecondOpenDoesNothing) {
    driver = std::make_unique<TGenericDriver>(&callbacks);
    driver->OpenComLink(u"/nonexistent/tty", 76800);
    EXPECT_FALSE(driver->LinkOpen());
    EXPECT_FALSE(driver->SchedulerRunning());
    const int port = board.ListenTcp();
    // After a failed open, a second open on another transport must not connect: the board sees no
    // TCP connection at all.
    driver->OpenTcpLink(u"127.0.0.1", port);
    EXPECT_FALSE(driver->LinkOpen());
    EXPECT_EQ(board.TcpConnections(), 0);
}

TEST_F(SchedulerTest, ProgrammerPacketsGoToTheProgrammerChannel) {
    const std::string path = board.OpenPty();
    // The second argument is 1 here, and the test expects the driver to create a programmer
    // channel from it.
    driver = std::make_unique<TGenericDriver>(&callbacks, 1);
    driver->OpenComLink(platform::ToUtf16(path), 76800);
    ASSERT_NE(driver->ProgrammerChannel(), nullptr);
    uint8_t request[8] = {0x03, 0x11, 0x22, 0xCA};  // the packet's own checksum last
    // The call must return 4 and leave bytes 0 and 2 of the request as they were.
    EXPECT_EQ(driver->ProgrammerChannel()->SendGetPacket(request, 4, 1, 8), 4);
    EXPECT_EQ(request[0], 0x03);
    EXPECT_EQ(request[2], 0x22);
}

TEST_F(SchedulerTest, WithoutProgrammerPortsThereIsNoChannel) {
    OpenPty();
    EXPECT_EQ(driver->ProgrammerChannel(), nullptr);
    // An unsolicited 0x03 packet with no programmer channel to take it must not disturb the next
    // command.
    board.SendPacket({0x03, 0x01});
    EXPECT_EQ(driver->SendCommand(kCommand, sizeof kCommand, TResponse::Ack, true), kHwOk);
}

TEST_F(SchedulerTest, StoppingEndsTheScheduler) {
    OpenPty();
    EXPECT_TRUE(driver->SchedulerRunning());
    driver->StopScheduler();
    EXPECT_FALSE(driver->SchedulerRunning());
    const size_t count = board.ReceivedCount();
    driver->SendCommand(kCommand, sizeof kCommand, TResponse::Ack, false);
    // Once stopped, a queued command never reaches the board, checked over a 200 ms window.
    EXPECT_FALSE(board.WaitForPackets(count + 1, 200));
}

}  // namespace
}  // namespace calvex::test
