// The fields a configuration reply fills, and what OK changes beyond the
// write sequence.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "controllers/netconfig/ConfigFields.h"

namespace {

// A reply with fixed names and a /24 mask; only the address varies, since that alone decides
// between fixed address and DHCP.
ConfigurationReply Reply(Ip4 address) {
    ConfigurationReply r;
    r.name = u"QTX-7";
    r.location = u"Bay 2";
    r.address = address;
    r.mask = {255, 255, 255, 0};
    r.serverName = u"usb7";
    return r;
}

// With a fixed address the controller field shows the reply's address, and the connection address
// given second is not used; the server field shows the server address passed third.
TEST(ConfigFields, AFixedAddressIsShownAsReceived) {
    const ConfigFields f = FieldsOfReply(Reply({10, 0, 0, 7}), u"qtx7.lab", u"10.0.0.8");
    EXPECT_TRUE(f.fixedIp);
    EXPECT_EQ(f.controllerAddress, u"10.0.0.7");
    EXPECT_EQ(f.mask, u"255.255.255.0");
    EXPECT_EQ(f.serverAddress, u"10.0.0.8");
    EXPECT_EQ(f.name, u"QTX-7");
    EXPECT_EQ(f.location, u"Bay 2");
    EXPECT_EQ(f.serverName, u"usb7");
}

// The DHCP address leaves no address of its own to show, so the controller field takes the address
// the connection was opened with, and a missing server address shows as "---".
TEST(ConfigFields, WithDhcpTheConnectionAddressStandsForTheController) {
    const ConfigFields f = FieldsOfReply(Reply(kDhcpAddress), u"qtx7.lab", std::nullopt);
    EXPECT_FALSE(f.fixedIp);
    EXPECT_EQ(f.controllerAddress, u"qtx7.lab");
    EXPECT_EQ(f.serverAddress, u"---");
}

// One row: what the user changed (fixed or DHCP, both addresses, both names), the server's own
// DHCP state, where nullopt is the case the row names call no server, and the two effects OK must
// cause.
struct EffectsCase {
    const char* name;
    bool editedFixed;
    const char16_t* controller;
    const char16_t* server;
    const char16_t* controllerName;
    const char16_t* serverName;
    std::optional<bool> serverDhcp;
    bool reset;
    bool restart;
};

class ConfigOkEffects : public ::testing::TestWithParam<EffectsCase> {};

// Shown: fixed 10.0.0.7, server 10.0.0.8, names "QTX-7" and "usb7".
TEST_P(ConfigOkEffects, FollowWhatChanged) {
    // Each edit starts as a copy of what is shown, so the fields a row does not set, such as the
    // mask and the location, stay equal and cannot cause an effect.
    const EffectsCase& c = GetParam();
    const ConfigFields shown = FieldsOfReply(Reply({10, 0, 0, 7}), u"x", u"10.0.0.8");
    ConfigFields edited = shown;
    edited.fixedIp = c.editedFixed;
    edited.controllerAddress = c.controller;
    edited.serverAddress = c.server;
    edited.name = c.controllerName;
    edited.serverName = c.serverName;
    const OkEffects e = EffectsOfOk(shown, edited, c.serverDhcp);
    EXPECT_EQ(e.resetServer, c.reset);
    EXPECT_EQ(e.restartController, c.restart);
}

// A changed controller address, controller name or server name restarts the controller only. A
// changed server address resets the server only, and not when there is no server. Going to DHCP
// does both. A server on DHCP while the controller stays fixed resets the server even with nothing
// edited.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigOkEffects,
    ::testing::Values(
        EffectsCase{"nothing_changed", true, u"10.0.0.7", u"10.0.0.8", u"QTX-7", u"usb7", false, false, false},
        EffectsCase{"no_server_no_change", true, u"10.0.0.7", u"10.0.0.8", u"QTX-7", u"usb7", std::nullopt, false,
                    false},
        EffectsCase{"controller_address", true, u"10.0.0.9", u"10.0.0.8", u"QTX-7", u"usb7", false, false, true},
        EffectsCase{"server_address", true, u"10.0.0.7", u"10.0.0.9", u"QTX-7", u"usb7", false, true, false},
        EffectsCase{"server_address_without_server", true, u"10.0.0.7", u"10.0.0.9", u"QTX-7", u"usb7", std::nullopt,
                    false, false},
        EffectsCase{"to_dhcp", false, u"10.0.0.7", u"10.0.0.8", u"QTX-7", u"usb7", false, true, true},
        EffectsCase{"server_on_dhcp_while_fixed", true, u"10.0.0.7", u"10.0.0.8", u"QTX-7", u"usb7", true, true, false},
        EffectsCase{"name", true, u"10.0.0.7", u"10.0.0.8", u"QTX-8", u"usb7", false, false, true},
        EffectsCase{"server_name", true, u"10.0.0.7", u"10.0.0.8", u"QTX-7", u"usb8", false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Shown and edited are both on DHCP here, so edits to the address fields do not count, even with
// the server on DHCP, which on a fixed controller would reset it.
TEST(ConfigOkEffects, WithDhcpTheAddressFieldsDoNotCount) {
    ConfigFields shown = FieldsOfReply(Reply(kDhcpAddress), u"qtx7.lab", u"10.0.0.8");
    ConfigFields edited = shown;
    edited.controllerAddress = u"1.2.3.4";
    edited.serverAddress = u"1.2.3.5";
    const OkEffects e = EffectsOfOk(shown, edited, true);
    EXPECT_FALSE(e.resetServer);
    EXPECT_FALSE(e.restartController);
}

}  // namespace
