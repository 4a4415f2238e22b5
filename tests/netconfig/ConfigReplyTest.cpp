// The controller's replies: layouts by their first byte, short replies
// counted as none, texts with the empty mark, DHCP and the version.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ControllerReplies.h"
#include "controllers/netconfig/ConfigReply.h"

namespace {

using Bytes = std::vector<uint8_t>;

using controller_replies::Configuration;

// This helper returns a value, so it uses EXPECT instead of ASSERT. On a reply of the wrong kind
// it hands back an empty configuration, so the caller's field checks still run and report.
ConfigurationReply AsConfiguration(const Bytes& payload) {
    const ConfigReplyKind reply = ParseConfigReply(payload);
    EXPECT_TRUE(std::holds_alternative<ConfigurationReply>(reply));
    return std::holds_alternative<ConfigurationReply>(reply) ? std::get<ConfigurationReply>(reply)
                                                             : ConfigurationReply{};
}

// Each text sits at its own offset (name at 1, location at 33, server name at 105). A version of
// 1.3 is enough to answer the MAC request, and an address short of all ones means a fixed address.
TEST(ConfigReply, ConfigurationFieldsAreReadFromTheirOffsets) {
    const ConfigurationReply r = AsConfiguration(Configuration()
                                                     .Text(1, "Line 4")
                                                     .Text(33, "Hall B")
                                                     .Address(192, 168, 1, 20)
                                                     .Mask(255, 255, 254, 0)
                                                     .Text(105, "usb-4")
                                                     .Version(1, 3)
                                                     .bytes);
    EXPECT_EQ(r.name, u"Line 4");
    EXPECT_EQ(r.location, u"Hall B");
    EXPECT_EQ(FormatIp4(r.address), "192.168.1.20");
    EXPECT_EQ(FormatIp4(r.mask), "255.255.254.0");
    EXPECT_EQ(r.serverName, u"usb-4");
    EXPECT_FALSE(r.Dhcp());
    EXPECT_TRUE(r.AnswersMacRequest());
}

// 32 bytes of name come back as 31 characters and 64 of location as 63, so each text field gives
// up its last byte. A first byte of 0xFF marks the text as empty even when text follows it at
// offset 2.
TEST(ConfigReply, EmptyMarkedTextsAreEmptyAndLongTextsAreCutToTheirFields) {
    const ConfigurationReply r = AsConfiguration(
        Configuration().Text(1, std::string(32, 'N')).Text(33, std::string(64, 'L')).Byte(105, 0xFF).bytes);
    EXPECT_EQ(r.name, std::u16string(31, u'N'));
    EXPECT_EQ(r.location, std::u16string(63, u'L'));
    EXPECT_EQ(r.serverName, u"");
    EXPECT_EQ(AsConfiguration(Configuration().Byte(1, 0xFF).Text(2, "x").bytes).name, u"");
}

// Each byte becomes the UTF-16 code point of the same value, with no multi-byte decoding.
TEST(ConfigReply, TextBytesAreSingleByteCharacters) {
    EXPECT_EQ(AsConfiguration(Configuration().Text(1, "M\xFC\xDF").bytes).name, u"M\u00FC\u00DF");
}

TEST(ConfigReply, AllOnesAddressMeansDhcp) {
    EXPECT_TRUE(AsConfiguration(Configuration().Address(255, 255, 255, 255).bytes).Dhcp());
    EXPECT_FALSE(AsConfiguration(Configuration().Address(255, 255, 255, 254).bytes).Dhcp());
}

// One row: the payload length, the version written, the version expected back, and whether the
// reply must count as answering the MAC request.
struct VersionCase {
    size_t size;
    uint8_t major;
    uint8_t minor;
    uint8_t readMajor;
    uint8_t readMinor;
    bool asksMac;
};

class ConfigReplyVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ConfigReplyVersion, IsReadOnlyWhenPresentAndGatesTheMacRequest) {
    const VersionCase& c = GetParam();
    const ConfigurationReply r = AsConfiguration(Configuration().Version(c.major, c.minor).Size(c.size).bytes);
    EXPECT_EQ(r.versionMajor, c.readMajor);
    EXPECT_EQ(r.versionMinor, c.readMinor);
    EXPECT_EQ(r.AnswersMacRequest(), c.asksMac);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigReplyVersion,
                         ::testing::Values(VersionCase{137, 1, 3, 0, 0, false}, VersionCase{138, 1, 3, 0, 0, false},
                                           VersionCase{139, 1, 3, 1, 3, true}, VersionCase{139, 2, 0, 2, 0, false},
                                           VersionCase{139, 0, 9, 0, 9, false}, VersionCase{139, 3, 7, 3, 7, true},
                                           VersionCase{300, 1, 4, 1, 4, true}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

struct ShortCase {
    const char* name;
    Bytes payload;
};

class ConfigReplyShort : public ::testing::TestWithParam<ShortCase> {};

// The payload is copied into a buffer of exactly its size, so that a read
// past it shows under the address sanitizer.
TEST_P(ConfigReplyShort, CountsAsNoReply) {
    const Bytes& p = GetParam().payload;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[p.size()]);
    std::copy(p.begin(), p.end(), exact.get());
    EXPECT_TRUE(std::holds_alternative<NoReply>(ParseConfigReply({exact.get(), p.size()})));
}

// The limits shown: a configuration needs at least 137 bytes, an acknowledgement needs its status
// byte after the 7, and a MAC reply needs 13 bytes, so 12 is short. A lone kind byte is no reply,
// and so is an empty payload.
INSTANTIATE_TEST_SUITE_P(Table, ConfigReplyShort,
                         ::testing::Values(ShortCase{"empty", {}},
                                           ShortCase{"configuration_136", Configuration().Size(136).bytes},
                                           ShortCase{"configuration_1", {3}}, ShortCase{"acknowledgement_1", {7}},
                                           ShortCase{"mac_12", Bytes{10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A kind byte the parser does not know gives an ignored reply, not no reply, so it is kept apart
// from a silence or a short read.
TEST(ConfigReply, UnknownFirstByteIsIgnored) {
    EXPECT_TRUE(std::holds_alternative<OtherReply>(ParseConfigReply(Bytes{8, 0, 0})));
    EXPECT_TRUE(std::holds_alternative<OtherReply>(ParseConfigReply(Bytes{0})));
}

// Only a status byte of zero means not taken; any other value is taken, and bytes after the status
// are ignored.
TEST(ConfigReply, AcknowledgementStatusZeroIsNotTaken) {
    EXPECT_FALSE(std::get<Acknowledgement>(ParseConfigReply(Bytes{7, 0})).taken);
    EXPECT_TRUE(std::get<Acknowledgement>(ParseConfigReply(Bytes{7, 1})).taken);
    EXPECT_TRUE(std::get<Acknowledgement>(ParseConfigReply(Bytes{7, 0x80, 9})).taken);
}

// After the kind byte come six bytes of controller MAC and six of server MAC, each printed as
// uppercase hex pairs joined by dots. Server bytes FF FF 00 00 00 00 read as no server, while a
// server MAC that starts with a single FF still counts as one.
TEST(ConfigReply, MacReplyGivesBothAddressesAndTellsAMissingServer) {
    const MacReply both =
        std::get<MacReply>(ParseConfigReply(Bytes{10, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFE, 0xFF, 0x01, 2, 3, 4, 5}));
    EXPECT_EQ(FormatMac(both.controller), "00.1A.2B.3C.4D.FE");
    EXPECT_EQ(FormatMac(both.server), "FF.01.02.03.04.05");
    EXPECT_TRUE(both.hasServer);
    const MacReply none = std::get<MacReply>(ParseConfigReply(Bytes{10, 1, 2, 3, 4, 5, 6, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_FALSE(none.hasServer);
}

}  // namespace
