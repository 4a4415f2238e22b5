// The requests as payloads: configuration, MAC, the five write steps, the
// cut of texts to what the controller's fields hold, and the write sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controllers/netconfig/ConfigRequests.h"
#include "controllers/netconfig/WriteSequence.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The request is a kind byte 8 followed by a zero-filled 32-byte text field, 33 bytes in all, and
// the text goes into the field as UTF-8, so "ä" takes two bytes.
TEST(ConfigRequests, ConfigurationRequestCarriesTheComputerNameInA32ByteField) {
    Bytes expected(33, 0);
    expected[0] = 8;
    expected[1] = 'P';
    expected[2] = 'C';
    expected[3] = 0xC3;  // "ä" in UTF-8
    expected[4] = 0xA4;
    EXPECT_EQ(ConfigurationRequest(u"PC\u00E4"), expected);
    // With twenty plain characters, only the first fifteen are expected in the field, at bytes 1
    // to 15, and the rest stays zero.
    EXPECT_EQ(ConfigurationRequest(std::u16string(20, u'x')), [] {
        Bytes b(33, 0);
        b[0] = 8;
        for (size_t i = 1; i <= 15; ++i) b[i] = 'x';
        return b;
    }());
}

TEST(ConfigRequests, ConfigurationRequestKeepsATerminatingZeroForWideCharacters) {
    // Fifteen euro signs make 45 bytes of UTF-8, so the text is cut to what fits whole while
    // leaving room for the zero.
    const Bytes request = ConfigurationRequest(std::u16string(15, u'\u20AC'));  // three bytes each
    ASSERT_EQ(request.size(), 33u);
    EXPECT_EQ(request[30], 0xAC);  // ten whole characters, 30 bytes
    // Byte 31 stays zero: an eleventh euro sign would need bytes 31 to 33 and does not fit whole,
    // so none of its bytes are written.
    EXPECT_EQ(request[31], 0);
}

// The MAC request has no field at all, only its kind byte.
TEST(ConfigRequests, MacRequestIsOneByte) { EXPECT_EQ(MacRequest(), Bytes{9}); }

// Builds settings whose address and mask differ from the DHCP values, so the table can tell which
// ones a step sent.
NetworkSettings Settings(bool fixedIp) {
    NetworkSettings s;
    s.name = u"Line 4";
    s.location = u"B";
    s.fixedIp = fixedIp;
    s.address = {10, 0, 0, 7};
    s.mask = {255, 255, 0, 0};
    s.serverName = u"";
    return s;
}

// One row of the write table; `name` becomes the test's name and `request` is the whole expected
// payload.
struct StepCase {
    const char* name;
    WriteStep step;
    bool fixedIp;
    Bytes request;
};

class ConfigWriteRequest : public ::testing::TestWithParam<StepCase> {};

TEST_P(ConfigWriteRequest, HoldsStepLengthAndValue) {
    EXPECT_EQ(WriteRequest(GetParam().step, Settings(GetParam().fixedIp)), GetParam().request);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigWriteRequest,
    ::testing::Values(StepCase{"name", WriteStep::Name, true, {6, 10, 7, 'L', 'i', 'n', 'e', ' ', '4', 0}},
                      StepCase{"location", WriteStep::Location, true, {6, 11, 2, 'B', 0}},
                      StepCase{"fixed_address", WriteStep::Address, true, {6, 12, 4, 10, 0, 0, 7}},
                      StepCase{"dhcp_address", WriteStep::Address, false, {6, 12, 4, 255, 255, 255, 255}},
                      StepCase{"fixed_mask", WriteStep::Mask, true, {6, 13, 4, 255, 255, 0, 0}},
                      StepCase{"dhcp_mask", WriteStep::Mask, false, {6, 13, 4, 255, 255, 255, 0}},
                      StepCase{"empty_server_name", WriteStep::ServerName, false, {6, 14, 1, 0}},
                      StepCase{"no_step", WriteStep::None, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// `maxBytes` is the room in bytes, and `cut` is the expected UTF-8 result.
struct CutCase {
    std::u16string text;
    size_t maxBytes;
    std::string cut;
};

class ConfigTextCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(ConfigTextCut, StopsBeforeACharacterThatDoesNotFitWhole) {
    EXPECT_EQ(CutUtf8(GetParam().text, GetParam().maxBytes), GetParam().cut);
}

// Forty 'a' are cut to 31. Thirty 'a' plus "ä" would need 32 bytes, so the "ä" is dropped whole;
// with 29 'a' it fits exactly. A surrogate pair counts as one four-byte character, so two emoji in
// 7 bytes leave one, and an empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigTextCut,
    ::testing::Values(CutCase{u"abc", 31, "abc"}, CutCase{std::u16string(40, u'a'), 31, std::string(31, 'a')},
                      CutCase{std::u16string(30, u'a') + u"\u00E4", 31, std::string(30, 'a')},
                      CutCase{std::u16string(29, u'a') + u"\u00E4", 31, std::string(29, 'a') + "\xC3\xA4"},
                      CutCase{u"\U0001F600\U0001F600", 7, "\xF0\x9F\x98\x80"}, CutCase{u"", 31, ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The name field holds 31 bytes plus the zero, giving length 32 and 35 bytes with the 3 header
// bytes. The location field takes 64. The server name fits 20 bytes of "é" and 11 's' before its
// zero.
TEST(ConfigRequests, LongTextsAreCutToTheControllersFields) {
    NetworkSettings s = Settings(true);
    s.name = std::u16string(40, u'n');
    s.location = std::u16string(100, u'l');
    s.serverName = std::u16string(10, u'\u00E9');
    s.serverName += std::u16string(20, u's');
    const Bytes name = WriteRequest(WriteStep::Name, s);
    EXPECT_EQ(name[2], 32);
    EXPECT_EQ(name.size(), 3u + 32u);
    EXPECT_EQ(name.back(), 0);
    EXPECT_EQ(WriteRequest(WriteStep::Location, s)[2], 64);
    const Bytes server = WriteRequest(WriteStep::ServerName, s);
    EXPECT_EQ(server[2], 32);  // 10 two-byte characters and 11 of the 20 plain ones
    EXPECT_EQ(server[server.size() - 2], 's');
}

// Start makes Name the current step. Each taken acknowledgement moves to the next step and answers
// Send, until the fifth gives Done; after that, acknowledgements are ignored.
TEST(WriteSequence, TakenAcknowledgementsRunTheStepsTenToFourteenOnce) {
    WriteSequence sequence;
    sequence.Start();
    std::vector<WriteStep> sent{sequence.Step()};
    WriteSequence::Next next;
    while ((next = sequence.OnAcknowledgement(true)) == WriteSequence::Next::Send) sent.push_back(sequence.Step());
    EXPECT_EQ(next, WriteSequence::Next::Done);
    EXPECT_EQ(sent, (std::vector<WriteStep>{WriteStep::Name, WriteStep::Location, WriteStep::Address, WriteStep::Mask,
                                            WriteStep::ServerName}));
    EXPECT_EQ(sequence.OnAcknowledgement(true), WriteSequence::Next::Ignore);
}

// The first step is taken, so Location is current. Refusals then resend Location until it has gone
// out kMaxWriteAttempts times in all, and the next refusal gives up and clears the step.
TEST(WriteSequence, ARefusedStepIsResentThenTheSequenceGivesUp) {
    WriteSequence sequence;
    sequence.Start();
    EXPECT_EQ(sequence.OnAcknowledgement(true), WriteSequence::Next::Send);
    for (int resend = 1; resend < kMaxWriteAttempts; ++resend) {
        EXPECT_EQ(sequence.OnAcknowledgement(false), WriteSequence::Next::Send);
        EXPECT_EQ(sequence.Step(), WriteStep::Location);
    }
    EXPECT_EQ(sequence.OnAcknowledgement(false), WriteSequence::Next::GiveUp);
    EXPECT_EQ(sequence.Step(), WriteStep::None);
    EXPECT_EQ(sequence.OnAcknowledgement(false), WriteSequence::Next::Ignore);
}

// kMaxWriteAttempts-1 refusals of Name followed by a taken acknowledgement reset the count, so
// Location can again be refused kMaxWriteAttempts-1 times and still be resent.
TEST(WriteSequence, ATakenStepResetsTheResendCount) {
    WriteSequence sequence;
    sequence.Start();
    for (int resend = 1; resend < kMaxWriteAttempts; ++resend) sequence.OnAcknowledgement(false);
    EXPECT_EQ(sequence.OnAcknowledgement(true), WriteSequence::Next::Send);
    for (int resend = 1; resend < kMaxWriteAttempts; ++resend)
        EXPECT_EQ(sequence.OnAcknowledgement(false), WriteSequence::Next::Send);
    EXPECT_EQ(sequence.Step(), WriteStep::Location);
}

// Both before Start and after Stop, an acknowledgement has nothing to advance.
TEST(WriteSequence, NoAcknowledgementWhileNothingRunsSendsNothing) {
    WriteSequence sequence;
    EXPECT_EQ(sequence.OnAcknowledgement(true), WriteSequence::Next::Ignore);
    sequence.Start();
    sequence.Stop();
    EXPECT_EQ(sequence.OnAcknowledgement(true), WriteSequence::Next::Ignore);
}

}  // namespace
