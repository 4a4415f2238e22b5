#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "RingChannel.h"
#include "channels/ChannelResults.h"
#include "channels/Visa.h"

namespace calvex::test {
namespace {

int32_t SendText(TPortCommunication& channel, const std::string& text) {
    return channel.Send(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
}

std::string Text(const ReadOutcome& outcome) { return {outcome.bytes.begin(), outcome.bytes.end()}; }

TEST(VisaChannel, WithoutTheLibraryTheOpenSaysSo) {
    TVisa visa("libordwin-no-such-visa.so");
    EXPECT_EQ(channel::kVisaMissing, visa.Open("FAKE::1::INSTR"));
}

TEST(VisaChannel, AnUnknownInstrumentDoesNotOpen) {
    TVisa visa(FAKE_VISA_LIBRARY);
    EXPECT_EQ(channel::kVisaOpenFailed, visa.Open("GPIB0::7::INSTR"));
}

struct DialogueCase {
    const char* request;
    const char* answer;
};

class VisaDialogue : public ::testing::TestWithParam<DialogueCase> {};

// Trailing CR and LF are stripped, but a read of only a line end keeps it.
TEST_P(VisaDialogue, AnswersComeBackWithoutTheirLineEnd) {
    TVisa visa(FAKE_VISA_LIBRARY);
    ASSERT_EQ(channel::kOk, visa.Open("FAKE::1::INSTR"));
    ASSERT_EQ(channel::kOk, SendText(visa, GetParam().request));
    const ReadOutcome answer = ReadFrom(visa, 1000, 256, 0);
    EXPECT_EQ(channel::kOk, answer.result);
    EXPECT_EQ(GetParam().answer, Text(answer));
}

INSTANTIATE_TEST_SUITE_P(Fake, VisaDialogue,
                         ::testing::Values(DialogueCase{"*IDN?", "FAKE,METER,42,1.0"},
                                           DialogueCase{"MEAS?", "+1.250E+00"}, DialogueCase{"EMPTY?", "\n"}));

// An answer longer than the buffer is read in parts, in order, each read
// going on where the last ended; one that fits is read whole (control).
// Nothing is left after the last part, and the next request's answer is read
// whole either way.
TEST(VisaChannel, AnAnswerLongerThanTheBufferIsReadInParts) {
    struct Case {
        int32_t capacity;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {5, {"FAKE,", "METER", ",42,1", ".0"}}, {6, {"FAKE,M", "ETER,4", "2,1.0"}}, {64, {"FAKE,METER,42,1.0"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        TVisa visa(FAKE_VISA_LIBRARY);
        ASSERT_EQ(channel::kOk, visa.Open("FAKE::1::INSTR"));
        ASSERT_EQ(channel::kOk, SendText(visa, "*IDN?"));
        for (const std::string& part : c.parts) {
            const ReadOutcome answer = ReadFrom(visa, 1000, c.capacity, 0);
            EXPECT_EQ(channel::kOk, answer.result);
            EXPECT_EQ(part, Text(answer));
        }
        const ReadOutcome rest = ReadFrom(visa, 100, 64, 0);
        EXPECT_EQ(channel::kTimeout, rest.result);
        EXPECT_EQ("", Text(rest));
        ASSERT_EQ(channel::kOk, SendText(visa, "MEAS?"));
        EXPECT_EQ("+1.250E+00", Text(ReadFrom(visa, 1000, 64, 0)));
    }
}

TEST(VisaChannel, ASilentInstrumentTimesOut) {
    TVisa visa(FAKE_VISA_LIBRARY);
    ASSERT_EQ(channel::kOk, visa.Open("FAKE::2::INSTR"));
    ASSERT_EQ(channel::kOk, SendText(visa, "TRIGGER"));
    const ReadOutcome silence = ReadFrom(visa, 30, 64, 0);
    EXPECT_EQ(channel::kTimeout, silence.result);
    EXPECT_TRUE(silence.bytes.empty());
}

// The instrument is asked not to wait: a read of a silent one ends at once
// with the time-out. A read that waits without limit would keep the future
// pending; the abort then frees it so that the test ends.
TEST(VisaChannel, ATimeoutOfZeroDoesNotWait) {
    constexpr auto kWatchdog = std::chrono::seconds(10);
    TVisa visa(FAKE_VISA_LIBRARY);
    ASSERT_EQ(channel::kOk, visa.Open("FAKE::4::INSTR"));
    std::future<ReadOutcome> read = std::async(std::launch::async, [&] { return ReadFrom(visa, 0, 64, 0); });
    const bool ended = read.wait_for(kWatchdog) == std::future_status::ready;
    if (!ended) visa.Abort();
    EXPECT_TRUE(ended) << "the read waited without limit";
    EXPECT_EQ(channel::kTimeout, read.get().result);
}

// An abort before the read or during its wait ends it, and every later one.
TEST(VisaChannel, AbortEndsAWaitingReadAndEveryLaterOne) {
    constexpr uint32_t kLongTimeoutMs = 600000;
    TVisa visa(FAKE_VISA_LIBRARY);
    ASSERT_EQ(channel::kOk, visa.Open("FAKE::3::INSTR"));
    std::thread aborter([&] { visa.Abort(); });
    EXPECT_EQ(channel::kAborted, ReadFrom(visa, kLongTimeoutMs, 64, 0).result);
    aborter.join();
    EXPECT_EQ(channel::kAborted, ReadFrom(visa, kLongTimeoutMs, 64, 0).result);
}

}  // namespace
}  // namespace calvex::test
