/*
 * Turns a configuration reply into the dialog's field texts and works out what an OK with edited
 * fields does beyond writing them.
 */
#include "controllers/netconfig/ConfigFields.h"

#include "platform/Text.h"

namespace {

std::u16string Text16(const Ip4& address) { return platform::ToUtf16(FormatIp4(address)); }

}  // namespace

ConfigFields FieldsOfReply(const ConfigurationReply& reply, const std::u16string& connectionAddress,
                           const std::optional<std::u16string>& serverAddress) {
    ConfigFields f;
    f.name = reply.name;
    f.location = reply.location;
    f.fixedIp = !reply.Dhcp();
    // With DHCP the reply's address is not shown; the address the request went to takes its place.
    f.controllerAddress = f.fixedIp ? Text16(reply.address) : connectionAddress;
    f.mask = Text16(reply.mask);
    f.serverName = reply.serverName;
    f.serverAddress = serverAddress.value_or(kNoServerAddress);
    return f;
}

OkEffects EffectsOfOk(const ConfigFields& shown, const ConfigFields& edited, std::optional<bool> serverDhcp) {
    OkEffects effects;
    const bool modeChanged = edited.fixedIp != shown.fixedIp;
    if (serverDhcp) {
        // The server is reset when the mode changes, when its address changes under a fixed
        // address, or when its own mode differs from the controller's new one, e.g. fixedIp true
        // with serverDhcp true.
        effects.resetServer = modeChanged || (edited.fixedIp && edited.serverAddress != shown.serverAddress) ||
                              edited.fixedIp == *serverDhcp;
    }
    // Changes to the mask or location alone restart nothing; an edited address counts only with a
    // fixed address.
    effects.restartController = modeChanged ||
                                (edited.fixedIp && edited.controllerAddress != shown.controllerAddress) ||
                                edited.name != shown.name || edited.serverName != shown.serverName;
    return effects;
}
