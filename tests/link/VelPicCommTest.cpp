#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "LinkTestSupport.h"
#include "ScopedSeam.h"
#include "SilentPeer.h"
#include "SimBoard.h"
#include "link/PacketCom.h"
#include "link/TransportFactory.h"
#include "link/VelPicComm.h"

using calvex::TPacketCom;
using calvex::TransportFactory;
using calvex::Transports;
using calvex::TVelPicComm;
using linktest::Bytes;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTimeoutMs = 100;

// A board link whose every packet goes to the programmer channel, over TCP
// to a simulated board with the given model.
class ProgrammerChannel : public testing::Test {
protected:
    explicit ProgrammerChannel(std::unique_ptr<qtxsim::SimModel> model = std::make_unique<qtxsim::EchoModel>())
        : board(std::move(model), false), link(false, &ToChannel, &channel), channel(&link, kTimeoutMs) {}

    void SetUp() override { ASSERT_TRUE(link.OpenTcp(u"127.0.0.1", board.ListenTcp())); }

    static void ToChannel(void* channel, const uint8_t* bytes, int count) {
        static_cast<TVelPicComm*>(channel)->ReceivedPacket(bytes, count);
    }

    int Exchange(Bytes& buffer, int tries, int maxReply) {
        return channel.SendGetPacket(buffer.data(), static_cast<int>(buffer.size()), tries, maxReply);
    }

    qtxsim::SimBoard board;
    TPacketCom link;
    TVelPicComm channel;
};

class LongReplies : public ProgrammerChannel {
protected:
    LongReplies()
        : ProgrammerChannel(std::make_unique<qtxsim::FunctionModel>([](const Bytes& request) {
              Bytes reply(request[0]);  // the request's first byte says how long the reply is
              for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<uint8_t>(i);
              return std::vector<Bytes>{reply};
          })) {}
};

}  // namespace

TEST_F(ProgrammerChannel, ReplyReplacesTheRequest) {
    Bytes buffer{0x03, 0x0F, 0x05, 0x7F};
    EXPECT_EQ(Exchange(buffer, 1, 10), 4);
    EXPECT_EQ(buffer, (Bytes{0x03, 0x0F, 0x05, 0x7F}));
    EXPECT_EQ(board.ReceivedCount(), 1u);
}

TEST_F(ProgrammerChannel, SilentBoardIsAskedTriesTimesOneTimeOutApart) {
    board.SetSilent(true);
    Bytes buffer{0x01, 0x02};
    const auto start = Clock::now();
    EXPECT_EQ(Exchange(buffer, 3, 10), -1);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(3 * kTimeoutMs));
    ASSERT_TRUE(board.WaitForPackets(3, 1000));
    const auto sent = board.Received();
    ASSERT_EQ(sent.size(), 3u);
    // A late receive stamp only moves a packet later, so each try is bounded
    // from the start: try i cannot go out before i whole time-outs have passed.
    for (size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i].time - start, std::chrono::milliseconds(i * kTimeoutMs));
}

TEST_F(ProgrammerChannel, DroppedReplyIsAnsweredOnTheNextTry) {
    board.DropReplies(1);
    Bytes buffer{0x09};
    EXPECT_EQ(Exchange(buffer, 3, 10), 1);
    EXPECT_EQ(board.ReceivedCount(), 2u);
}

TEST_F(ProgrammerChannel, NoTriesMeansNoReplyAndNothingSent) {
    Bytes buffer{0x09};
    EXPECT_EQ(Exchange(buffer, 0, 10), -1);
    EXPECT_EQ(Exchange(buffer, -2, 10), -1);
    EXPECT_FALSE(board.WaitForPackets(1, 100));
}

TEST_F(ProgrammerChannel, LateReplyIsNotTakenForTheNextRequest) {
    board.DelayReplies(1, 3 * kTimeoutMs);
    Bytes first{0xA1};
    EXPECT_EQ(Exchange(first, 1, 10), -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * kTimeoutMs));  // the late reply has come
    board.SetSilent(true);
    Bytes second{0xB2};
    EXPECT_EQ(Exchange(second, 1, 10), -1);
    EXPECT_EQ(second, Bytes{0xB2});
}

TEST_F(LongReplies, ReplyIsCutToTheCallersLimit) {
    Bytes buffer(160, 0);
    buffer[0] = 150;
    EXPECT_EQ(Exchange(buffer, 1, 20), 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(buffer[i], i);
    EXPECT_EQ(buffer[20], 0);
}

TEST_F(LongReplies, ReplyIsCutToTheChannelsBuffer) {
    Bytes buffer(160, 0);
    buffer[0] = 150;
    EXPECT_EQ(Exchange(buffer, 1, 150), TVelPicComm::kRxBufferSize);
    EXPECT_EQ(buffer[99], 99);
    EXPECT_EQ(buffer[100], 0);
}

TEST_F(LongReplies, EmptyReplyGivesZero) {
    Bytes buffer{0};
    EXPECT_EQ(Exchange(buffer, 1, 20), 0);
}

namespace {

// When the run's abort reaches the channel, against a request that is
// answered or a board that answers nothing or reads nothing.
enum class AbortAt { BeforeTheRequest, DuringTheWait, WhileTheWriteIsBlocked };

struct AbortRow {
    const char* name;
    AbortAt at;
    bool aborted;  // false: the control, where the request runs its course
};

void PrintTo(const AbortRow& row, std::ostream* os) { *os << row.name; }

constexpr int kLongTimeoutMs = 5000;
constexpr auto kPromptly = std::chrono::milliseconds(1000);

class AbortedRequest : public testing::TestWithParam<AbortRow> {
protected:
    static void ToChannel(void* channel, const uint8_t* bytes, int count) {
        static_cast<TVelPicComm*>(channel)->ReceivedPacket(bytes, count);
    }
    void SetUp() override {
        if (GetParam().at == AbortAt::WhileTheWriteIsBlocked) {
            peer.emplace(testsupport::SilentKind::Tcp);
            peer->Serve(Transports());
        } else {
            board.emplace(std::make_unique<qtxsim::EchoModel>(), false);
        }
        ASSERT_TRUE(link.OpenTcp(u"127.0.0.1", board ? board->ListenTcp() : 1));
    }
    // Starts what ends the wait of the row: the abort, or for the control
    // what lets the request run its course.
    std::thread Interrupt(const AbortRow& row) {
        return std::thread([this, row] {
            if (row.at == AbortAt::WhileTheWriteIsBlocked) {
                peer->WaitWriteStarted(kLongTimeoutMs);
                row.aborted ? channel.Abort() : peer->Drain();
                return;
            }
            board->WaitForPackets(1, kLongTimeoutMs);
            if (row.aborted) channel.Abort();
        });
    }
    size_t Sent() { return board ? board->ReceivedCount() : peer->Writes(); }

    testsupport::ScopedSeam<TransportFactory> factory{Transports(), Transports()};
    std::optional<testsupport::SilentPeer> peer;
    std::optional<qtxsim::SimBoard> board;
    TPacketCom link{false, &ToChannel, &channel};
    TVelPicComm channel{&link, kLongTimeoutMs};
};

// The abort ends the call at once with -4 and nothing more goes out, however
// it meets the request; the next run's start clears it.
TEST_P(AbortedRequest, EndsTheCallAtOnceAndSendsNothingMore) {
    const AbortRow& row = GetParam();
    Bytes buffer{0x05, 0x06};
    if (row.at == AbortAt::BeforeTheRequest) {
        channel.Abort();
        if (!row.aborted) channel.ClearAbort();
    } else if (row.at == AbortAt::DuringTheWait) {
        board->SetSilent(row.aborted);
    } else {
        channel.SetTimeout(100);
    }
    std::thread interrupter = row.at == AbortAt::BeforeTheRequest ? std::thread() : Interrupt(row);
    const auto start = Clock::now();
    const int result = channel.SendGetPacket(buffer.data(), static_cast<int>(buffer.size()), 3, 10);
    const auto took = Clock::now() - start;
    if (interrupter.joinable()) interrupter.join();
    if (row.aborted) {
        EXPECT_EQ(result, -4);
        EXPECT_LT(took, kPromptly);
        EXPECT_EQ(Sent(), row.at == AbortAt::BeforeTheRequest ? 0u : 1u);
        // The abort stays for the run: a later request is refused unsent.
        EXPECT_EQ(channel.SendGetPacket(buffer.data(), 2, 1, 10), -4);
        EXPECT_EQ(Sent(), row.at == AbortAt::BeforeTheRequest ? 0u : 1u);
        return;
    }
    // The drained peer reads the requests but never answers.
    EXPECT_EQ(result, row.at == AbortAt::WhileTheWriteIsBlocked ? -1 : 2);
    EXPECT_EQ(Sent(), row.at == AbortAt::WhileTheWriteIsBlocked ? 3u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Moments, AbortedRequest,
                         testing::Values(AbortRow{"AbortBeforeTheRequest", AbortAt::BeforeTheRequest, true},
                                         AbortRow{"ClearedBeforeTheRequest", AbortAt::BeforeTheRequest, false},
                                         AbortRow{"AbortDuringTheWait", AbortAt::DuringTheWait, true},
                                         AbortRow{"AnsweredDuringTheWait", AbortAt::DuringTheWait, false},
                                         AbortRow{"AbortWhileTheWriteIsBlocked", AbortAt::WhileTheWriteIsBlocked, true},
                                         AbortRow{"WriteReleasedByTheBoard", AbortAt::WhileTheWriteIsBlocked, false}),
                         [](const testing::TestParamInfo<AbortRow>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A host that stalled past a try's time-out while the board's reply waited
// on the link: the try first asks the link's owner to hand over what
// arrived, so the reply answers it. Beside it the board that sent nothing,
// whose try still times out. The stall is played: the board's replies never
// reach the channel through the link, and the hand-over gives what the
// row says waited there.
struct StallRow {
    const char* name;
    bool replyWaits;  // the board answered while the host was stopped
    int result;
};

void PrintTo(const StallRow& row, std::ostream* os) { *os << row.name; }

class StalledReply : public testing::TestWithParam<StallRow> {
protected:
    static void ToChannel(void*, const uint8_t*, int) {}  // the stalled receive thread hands nothing over itself
    void SetUp() override { ASSERT_TRUE(link.OpenTcp(u"127.0.0.1", board.ListenTcp())); }

    // What the link's owner does when the try's time-out has passed.
    void HandOver(const std::function<bool()>& done) {
        ++asked;
        if (GetParam().replyWaits && !done()) channel.ReceivedPacket(kReply.data(), static_cast<int>(kReply.size()));
    }

    static constexpr int kMaxReply = 10;
    const Bytes kReply{0x0C, 0x0D, 0x0E};
    int asked = 0;
    qtxsim::SimBoard board{std::make_unique<qtxsim::EchoModel>(), false};
    TPacketCom link{false, &ToChannel, nullptr};
    TVelPicComm channel{&link, kTimeoutMs, {}, [this](const std::function<bool()>& done) { HandOver(done); }};
};

TEST_P(StalledReply, ATryTakesTheReplyThatReachedTheHost) {
    const StallRow& row = GetParam();
    Bytes buffer(kMaxReply, 0);
    buffer[0] = 0x01;
    EXPECT_EQ(channel.SendGetPacket(buffer.data(), 1, 2, kMaxReply), row.result)
        << "a host stall failed a programmer request whose reply had reached the host";
    if (row.replyWaits) {
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), kReply);
    }
    EXPECT_EQ(asked, row.replyWaits ? 1 : 2) << "each try that ran out asks once";
}

INSTANTIATE_TEST_SUITE_P(Links, StalledReply,
                         testing::Values(StallRow{"ReplyWaitingOnTheLink", true, 3},
                                         StallRow{"BoardSentNothing", false, -1}),
                         [](const testing::TestParamInfo<StallRow>& info) { return std::string(info.param.name); });

}  // namespace
