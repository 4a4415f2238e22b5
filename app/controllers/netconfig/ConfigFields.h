// What the dialog's fields show for a configuration reply, and what OK
// changes beyond the write sequence: whether the attached device server is
// reset and whether the controller must be switched off and on.
#pragma once

#include <optional>
#include <string>

#include "controllers/netconfig/ConfigReply.h"

inline constexpr char16_t kNoServerAddress[] = u"---";

struct ConfigFields {
    std::u16string name;
    std::u16string location;
    bool fixedIp = false;
    std::u16string controllerAddress;
    std::u16string mask;
    std::u16string serverName;
    std::u16string serverAddress;
};

// `connectionAddress` is what the request went to; it stands for the
// controller's address while it uses DHCP. `serverAddress` is the attached
// device server's address, none without a server.
ConfigFields FieldsOfReply(const ConfigurationReply& reply, const std::u16string& connectionAddress,
                           const std::optional<std::u16string>& serverAddress);

struct OkEffects {
    bool resetServer = false;
    bool restartController = false;
};

// `shown` is what the fields held when the reply was shown, `edited` what
// they hold on OK; `serverDhcp` is the attached server's own setting, none
// without a server (which is then never reset).
OkEffects EffectsOfOk(const ConfigFields& shown, const ConfigFields& edited, std::optional<bool> serverDhcp);
