// The write sequence against a fake controller: the requests it gets for
// OK with DHCP, a step it keeps refusing, and a controller that falls
// silent. The test's thread plays the dialog's: it takes each reply and
// hands it to the writer.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "FakeController.h"
#include "Recorder.h"
#include "controllers/netconfig/ConfigExchange.h"
#include "controllers/netconfig/ConfigWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Serves both as the exchange's reply timeout and as the limit on waiting for a reply in Run.
constexpr int kWaitMs = 5000;

// The members are built in declaration order: the exchange needs the controller's port and the
// recorder, and the writer needs the exchange.
struct WriterFixture {
    explicit WriterFixture(FakeController::Answer answer) : controller(std::move(answer)) {}

    // Runs the sequence to its end; the outcomes after Start in order.
    std::vector<ConfigWriter::Outcome> Run(const NetworkSettings& settings) {
        // The cap of 20 outcomes ends the loop if a writer kept answering Sent.
        std::vector<ConfigWriter::Outcome> outcomes{writer.Start(settings)};
        while (outcomes.back() == ConfigWriter::Outcome::Sent && outcomes.size() < 20) {
            // If no reply arrives in time, Run returns with Sent as the last outcome.
            if (!replies.WaitFor(1, kWaitMs)) break;
            const Bytes reply = replies.Take().front();
            outcomes.push_back(writer.OnReply(reply));
        }
        return outcomes;
    }

    FakeController controller;
    testsupport::Recorder<Bytes> replies;
    // Every payload the exchange hands back is recorded here, so Run picks it up on the test's
    // thread.
    ConfigExchange exchange{{controller.Port(), kWaitMs, 100}, [this](Bytes p) { replies.Add(std::move(p)); }};
    ConfigWriter writer{[this](const Payload& request) { return exchange.Send("127.0.0.1", request); }};
};

// With fixedIp false, the address and mask here must not reach the controller.
NetworkSettings Dhcp() {
    NetworkSettings s;
    s.name = u"QTX-7";
    s.location = u"Bay 2";
    s.fixedIp = false;
    s.address = {10, 1, 1, 1};  // not sent without a fixed address
    s.mask = {255, 0, 0, 0};
    s.serverName = u"usb7";
    return s;
}

using O = ConfigWriter::Outcome;

// Start gives the first Sent, and each of the four taken acknowledgements after it gives another,
// until the fifth gives Done. "QTX-7" is sent with length 6: five bytes and the zero.
TEST(ConfigWriter, OkWithDhcpWritesStepsTenToFourteenWithTheDhcpAddressAndMask) {
    WriterFixture f([](const Bytes&) { return std::optional<Bytes>(Bytes{7, 1}); });
    EXPECT_EQ(f.Run(Dhcp()), (std::vector<O>{O::Sent, O::Sent, O::Sent, O::Sent, O::Sent, O::Done}));
    const std::vector<Bytes> expected{
        {6, 10, 6, 'Q', 'T', 'X', '-', '7', 0}, {6, 11, 6, 'B', 'a', 'y', ' ', '2', 0}, {6, 12, 4, 255, 255, 255, 255},
        {6, 13, 4, 255, 255, 255, 0},           {6, 14, 5, 'u', 's', 'b', '7', 0},
    };
    EXPECT_EQ(f.controller.requests.Items(), expected);
    EXPECT_FALSE(f.writer.Running());
}

// Only step 12, the address, is refused. Steps 10 and 11 go out once each, then 12 goes out
// kMaxWriteAttempts times before the writer reports Refused.
TEST(ConfigWriter, ARefusedStepIsResentAFewTimesThenTheSequenceStops) {
    WriterFixture f([](const Bytes& request) {
        return std::optional<Bytes>(Bytes{7, static_cast<uint8_t>(request.at(1) == 12 ? 0 : 1)});
    });
    const std::vector<O> outcomes = f.Run(Dhcp());
    EXPECT_EQ(outcomes.back(), O::Refused);
    std::vector<int> steps;
    for (const Bytes& r : f.controller.requests.Items()) steps.push_back(r.at(1));
    std::vector<int> expected{10, 11};
    for (int i = 0; i < kMaxWriteAttempts; ++i) expected.push_back(12);
    EXPECT_EQ(steps, expected);
    EXPECT_FALSE(f.writer.Running());
}

// The fake keeps silent on step 11, so the third outcome is NoReply, and a later acknowledgement
// no longer moves the stopped writer.
TEST(ConfigWriter, SilenceEndsTheSequenceAsNoReply) {
    WriterFixture f([](const Bytes& request) -> std::optional<Bytes> {
        if (request.at(1) == 11) return std::nullopt;
        return Bytes{7, 1};
    });
    EXPECT_EQ(f.Run(Dhcp()), (std::vector<O>{O::Sent, O::Sent, O::NoReply}));
    EXPECT_FALSE(f.writer.Running());
    EXPECT_EQ(f.writer.OnReply(Bytes{7, 1}), O::Ignored);
}

// A send function that fails makes Start itself end the sequence, so nothing waits for a reply.
TEST(ConfigWriter, AnUnreachableControllerEndsTheSequenceAtOnce) {
    ConfigWriter writer([](const Payload&) { return false; });
    EXPECT_EQ(writer.Start(Dhcp()), O::SendFailed);
    EXPECT_FALSE(writer.Running());
}

// A reply with kind byte 10 is laid out like a MAC reply. It neither advances the step nor causes
// a resend, so only the first request was sent.
TEST(ConfigWriter, RepliesOfOtherKindsLeaveTheSequenceWhereItIs) {
    std::vector<Payload> sent;
    ConfigWriter writer([&](const Payload& p) {
        sent.push_back(p);
        return true;
    });
    writer.Start(Dhcp());
    EXPECT_EQ(writer.OnReply(Bytes{10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), O::Ignored);
    EXPECT_EQ(writer.Step(), WriteStep::Name);
    EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
