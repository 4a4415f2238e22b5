// The exchange with a fake controller on 127.0.0.1: what goes on the wire,
// what comes back, and how silence, a closed connection, a refused
// connection and a request over a waiting one end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "FakeController.h"
#include "Recorder.h"
#include "controllers/netconfig/ConfigExchange.h"
#include "controllers/netconfig/ConfigReply.h"
#include "controllers/netconfig/ConfigRequests.h"
#include "platform/Thread.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Passed to the exchange as the setting between port and receive time-out, and used as well as the
// bound on every wait for a request or reply in these tests.
constexpr int kWaitMs = 5000;
// Short, so that the silence cases end quickly; silence is silence at any
// length.
constexpr int kReceiveTimeoutMs = 100;

// Members are built in the order declared: `controller` comes before `exchange`, so Settings()
// reads a port that is already listening, and `replies` comes before the callback that fills it.
// The exchange is destroyed first, so its thread cannot call into a recorder that is gone.
struct Fixture {
    explicit Fixture(FakeController::Answer answer) : controller(std::move(answer)) {}

    ConfigExchangeSettings Settings() const { return {controller.Port(), kWaitMs, kReceiveTimeoutMs}; }

    FakeController controller;
    testsupport::Recorder<Bytes> replies;
    ConfigExchange exchange{Settings(), [this](Bytes payload) { replies.Add(std::move(payload)); }};
};

// An answer for the fake controller that never replies, so the exchange hears silence until its
// receive time-out.
std::optional<Bytes> Silence(const Bytes&) { return std::nullopt; }

// The reply ends with the request's second byte, so the 13 expected at its end is what the mask
// step's request carries there. The controller's record holds the request as it came off the wire,
// decoded, so it equals what was passed to Send.
TEST(ConfigExchange, SendsTheFramedRequestAndHandsOverTheReplyPayload) {
    // 0x0F and 0x05 in the payload travel escaped both ways.
    Fixture f([](const Bytes& request) { return std::optional<Bytes>(Bytes{7, 0x0F, 0x05, request.at(1)}); });
    const Bytes request = WriteRequest(WriteStep::Mask, NetworkSettings{});
    ASSERT_TRUE(f.exchange.Send("127.0.0.1", request));
    ASSERT_TRUE(f.replies.WaitFor(1, kWaitMs));
    EXPECT_EQ(f.controller.requests.Items(), std::vector<Bytes>{request});
    EXPECT_EQ(f.replies.Items()[0], (Bytes{7, 0x0F, 0x05, 13}));
}

// With the 100 ms receive time-out, silence gives exactly one payload, an empty one, and the reply
// parser counts that as no reply.
TEST(ConfigExchange, SilenceEndsWithAnEmptyPayload) {
    Fixture f(Silence);
    ASSERT_TRUE(f.exchange.Send("127.0.0.1", MacRequest()));
    ASSERT_TRUE(f.replies.WaitFor(1, kWaitMs));
    EXPECT_TRUE(f.replies.Items()[0].empty());
    EXPECT_TRUE(std::holds_alternative<NoReply>(ParseConfigReply(f.replies.Items()[0])));
}

// A bare socket rather than the fake controller, so the test chooses exactly which bytes go out
// before the close; the zeroed port lets bind take any free one, and getsockname reads back which.
TEST(ConfigExchange, AConnectionClosedBeforeTheEndMarkGivesAnEmptyPayload) {
    // An unterminated frame: the controller answers only a start mark and
    // data, then closes.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    testsupport::Recorder<Bytes> replies;
    // A long wait: the end must come from the close, not from the time-out.
    ConfigExchange exchange({ntohs(address.sin_port), kWaitMs, 60000},
                            [&](Bytes payload) { replies.Add(std::move(payload)); });
    ASSERT_TRUE(exchange.Send("127.0.0.1", MacRequest()));
    const int connection = accept(listener, nullptr, nullptr);
    // Two start marks and data with no end mark, so the reader holds a frame it never completes.
    const uint8_t partial[] = {0x0F, 0x0F, 0x0A, 0x01};
    // MSG_NOSIGNAL keeps a send to a peer that has gone from raising SIGPIPE and killing the test
    // run.
    ASSERT_EQ(send(connection, partial, sizeof partial, MSG_NOSIGNAL), 4);
    close(connection);
    // The wait here is 5 s against a receive time-out of 60 s, so the empty payload must come from
    // the close.
    ASSERT_TRUE(replies.WaitFor(1, kWaitMs));
    EXPECT_TRUE(replies.Items()[0].empty());
    close(listener);
}

// The first request is never answered and the second is, so a payload from the first would show up
// as an extra entry.
TEST(ConfigExchange, ANewRequestEndsTheWaitingOneWithoutAReplyFromIt) {
    int answered = 0;
    Fixture f([&](const Bytes&) -> std::optional<Bytes> {
        if (answered++ == 0) return std::nullopt;
        return Bytes{7, 1};
    });
    // A separate exchange with a 60 s receive time-out, so the first wait cannot end on its own
    // before the second request is sent; the fixture's exchange is left idle.
    ConfigExchangeSettings slow = f.Settings();
    slow.receiveTimeoutMs = 60000;
    ConfigExchange exchange(slow, [&](Bytes payload) { f.replies.Add(std::move(payload)); });
    ASSERT_TRUE(exchange.Send("127.0.0.1", MacRequest()));
    // Waiting until the controller holds the first request makes sure the second Send really cuts
    // into a wait that is already running.
    ASSERT_TRUE(f.controller.requests.WaitFor(1, kWaitMs));
    ASSERT_TRUE(exchange.Send("127.0.0.1", MacRequest()));
    ASSERT_TRUE(f.replies.WaitFor(1, kWaitMs));
    // Stopping before the check means no late payload can come in after the list has been read.
    exchange.Stop();
    EXPECT_EQ(f.replies.Items(), std::vector<Bytes>{(Bytes{7, 1})});
}

// With a 60 s time-out and a silent controller, a payload here could come only from Stop itself,
// and the count of zero shows it gives none.
TEST(ConfigExchange, StopEndsAWaitingReceiverAtOnce) {
    Fixture f(Silence);
    ConfigExchange exchange({f.controller.Port(), kWaitMs, 60000}, [&](Bytes payload) { f.replies.Add(payload); });
    ASSERT_TRUE(exchange.Send("127.0.0.1", MacRequest()));
    ASSERT_TRUE(f.controller.requests.WaitFor(1, kWaitMs));
    exchange.Stop();
    EXPECT_EQ(f.replies.Count(), 0u);
}

// The probe is bound but never listens, so a connect to its port is refused, and holding it open
// during the first Send keeps any other socket from taking that port. Once it is closed, an empty
// host fails sooner, as an open error instead of a connect error, and neither failed Send hands
// over a payload.
TEST(ConfigExchange, ARefusedConnectionSendsNothingAndTellsWhy) {
    // A port that was just free on loopback: nothing listens there.
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
    testsupport::Recorder<Bytes> replies;
    ConfigExchange exchange({ntohs(address.sin_port), kWaitMs, kReceiveTimeoutMs},
                            [&](Bytes payload) { replies.Add(payload); });
    EXPECT_FALSE(exchange.Send("127.0.0.1", MacRequest()));
    EXPECT_EQ(exchange.LastError(), ExchangeError::CannotConnect);
    EXPECT_STREQ(ExchangeErrorText(exchange.LastError()), "Cannot connect to TCP port");
    close(probe);
    EXPECT_FALSE(exchange.Send("", MacRequest()));
    EXPECT_EQ(exchange.LastError(), ExchangeError::CannotOpen);
    EXPECT_EQ(replies.Count(), 0u);
}

// The callback runs on the receiver thread, so the name read inside it is that thread's own.
TEST(ConfigExchange, ReceiverThreadCarriesItsName) {
    testsupport::Recorder<std::string> names;
    Fixture f([](const Bytes&) { return std::optional<Bytes>(Bytes{7, 1}); });
    ConfigExchange exchange(f.Settings(), [&](Bytes) { names.Add(platform::ThreadName()); });
    ASSERT_TRUE(exchange.Send("127.0.0.1", MacRequest()));
    ASSERT_TRUE(names.WaitFor(1, kWaitMs));
    EXPECT_EQ(names.Items()[0], "QTX Config");
}

}  // namespace
