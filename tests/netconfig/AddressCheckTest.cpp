// The address fields: four numbers 0 to 255 and nothing else, and which
// message OK shows for which field.
#include <gtest/gtest.h>

#include <string>

#include "base/AppStrings.h"
#include "controllers/netconfig/AddressCheck.h"

namespace {

// One row of the parse table: the text, whether it must parse, and the four numbers it must give;
// `value` is left empty and never compared on the rows that must fail.
struct ParseCase {
    std::u16string text;
    bool valid;
    Ip4 value;
};

class Ip4Parse : public ::testing::TestWithParam<ParseCase> {};

// The presence of a result is asserted first, so the value is compared only on rows that parse and
// an unexpected result never reaches the dereference.
TEST_P(Ip4Parse, AcceptsOnlyFourNumbersUpTo255) {
    const std::optional<Ip4> parsed = ParseIp4(GetParam().text);
    ASSERT_EQ(parsed.has_value(), GetParam().valid);
    if (parsed) {
        EXPECT_EQ(*parsed, GetParam().value);
    }
}

// Up to three digits per part are taken and leading zeros dropped ("010.001" gives 10 and 1), but
// four digits ("0001") fail even when the number is small. A space at either end, a sign, an empty
// part, a trailing dot, a fifth part and a digit outside ASCII all fail. Rows are named by index
// because their texts hold characters a test name cannot.
INSTANTIATE_TEST_SUITE_P(Table, Ip4Parse,
                         ::testing::Values(ParseCase{u"192.168.1.20", true, {192, 168, 1, 20}},
                                           ParseCase{u"0.0.0.0", true, {0, 0, 0, 0}},
                                           ParseCase{u"255.255.255.0", true, {255, 255, 255, 0}},
                                           ParseCase{u"010.001.1.1", true, {10, 1, 1, 1}},
                                           ParseCase{u"300.1.1.1", false, {}}, ParseCase{u"256.1.1.1", false, {}},
                                           ParseCase{u"1.2.3", false, {}}, ParseCase{u"1.2.3.4x", false, {}},
                                           ParseCase{u"1.2.3.4.", false, {}}, ParseCase{u"1.2.3.4.5", false, {}},
                                           ParseCase{u"1..2.3", false, {}}, ParseCase{u".1.2.3", false, {}},
                                           ParseCase{u"-1.2.3.4", false, {}}, ParseCase{u" 1.2.3.4", false, {}},
                                           ParseCase{u"1.2.3.4 ", false, {}}, ParseCase{u"0001.2.3.4", false, {}},
                                           ParseCase{u"---", false, {}}, ParseCase{u"", false, {}},
                                           ParseCase{u"1.2.3.\uFF14", false, {}}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// One row of the OK check: the DHCP-or-fixed choice, whether a server is attached, the three field
// texts as typed, and the message OK must show, where kNone means OK goes through.
struct FieldsCase {
    const char* name;
    bool fixedIp;
    bool serverAttached;
    const char16_t* controller;
    const char16_t* server;
    const char16_t* mask;
    AppText message;
};

class AddressFieldsCheck : public ::testing::TestWithParam<FieldsCase> {};

// The braces fill the checked fields in the order fixed address, server attached, controller,
// server, mask, the same order as the row's members.
TEST_P(AddressFieldsCheck, GivesTheMessageOfTheFirstBadField) {
    const FieldsCase& c = GetParam();
    EXPECT_EQ(CheckAddressFields({c.fixedIp, c.serverAttached, c.controller, c.server, c.mask}), c.message);
}

// The rows bear out these rules: on DHCP no field is looked at, even "x"; without a server its
// field is skipped, even "---" or empty; a format fault shows before a broadcast one; and when the
// controller and the mask are both bad, the controller's message wins. The broadcast message
// differs between the address fields and the mask.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressFieldsCheck,
    ::testing::Values(
        FieldsCase{"dhcp_checks_nothing", false, true, u"x", u"y", u"z", AppText::kNone},
        FieldsCase{"good", true, true, u"10.0.0.2", u"10.0.0.3", u"255.0.0.0", AppText::kNone},
        FieldsCase{"no_server_ignores_its_field", true, false, u"10.0.0.2", u"---", u"255.0.0.0", AppText::kNone},
        FieldsCase{"bad_controller", true, true, u"300.1.1.1", u"10.0.0.3", u"255.0.0.0", AppText::kAddressFormat},
        FieldsCase{"bad_server", true, true, u"10.0.0.2", u"1.2.3", u"255.0.0.0", AppText::kAddressFormat},
        FieldsCase{"bad_mask", true, true, u"10.0.0.2", u"10.0.0.3", u"1.2.3.4x", AppText::kMaskFormat},
        FieldsCase{"broadcast_controller", true, false, u"255.255.255.255", u"", u"255.0.0.0",
                   AppText::kBroadcastAddress},
        FieldsCase{"broadcast_server", true, true, u"10.0.0.2", u"255.255.255.255", u"255.0.0.0",
                   AppText::kBroadcastAddress},
        FieldsCase{"broadcast_mask", true, true, u"10.0.0.2", u"10.0.0.3", u"255.255.255.255", AppText::kBroadcastMask},
        FieldsCase{"controller_before_mask", true, true, u"1.2.3", u"10.0.0.3", u"1.2", AppText::kAddressFormat}),
    [](const auto& info) { return std::string(info.param.name); });

// Each message id the checks can return must have text, since an empty one would show a blank box;
// the mask's text is also pinned word for word.
TEST(AddressFieldsCheck, EveryMessageHasItsText) {
    for (const AppText id :
         {AppText::kAddressFormat, AppText::kMaskFormat, AppText::kBroadcastAddress, AppText::kBroadcastMask})
        EXPECT_STRNE(AppStrings().Text(id), "") << static_cast<int>(id);
    EXPECT_STREQ(AppStrings().Text(AppText::kMaskFormat), "Please use the n.n.n.n format for the subnet mask");
}

}  // namespace
