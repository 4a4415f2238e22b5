// The requests this program sends on the configuration port, as payloads
// (framing is ConfigFrame's), and the order of the write steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controllers/netconfig/ConfigReply.h"

using Payload = std::vector<uint8_t>;

// Write steps, in the order the acknowledgements advance them.
enum class WriteStep : int32_t {
    None = -1,
    Name = 10,
    Location = 11,
    Address = 12,
    Mask = 13,
    ServerName = 14,
};

// What the dialog writes to the controller. The address and mask count
// only with a fixed address; they have passed the address checks.
struct NetworkSettings {
    std::u16string name;
    std::u16string location;
    bool fixedIp = false;
    Ip4 address{};
    Ip4 mask{};
    std::u16string serverName;
};

// Longest texts, in UTF-8 bytes without the terminating NUL, that the
// controller's fields hold.
inline constexpr size_t kNameMaxBytes = 31;
inline constexpr size_t kLocationMaxBytes = 63;
inline constexpr size_t kServerNameMaxBytes = 31;
// The computer name in the configuration request, in characters.
inline constexpr size_t kComputerNameMaxChars = 15;

inline constexpr Ip4 kDhcpMask{255, 255, 255, 0};

// `text` in UTF-8, at most `maxBytes` bytes, cut before a character that
// would not fit whole.
std::string CutUtf8(std::u16string_view text, size_t maxBytes);

// 8, the computer name in UTF-8 filled with zeros to 32 bytes.
Payload ConfigurationRequest(std::u16string_view computerName);
Payload MacRequest();
// 6, step, value length, value; empty for WriteStep::None.
Payload WriteRequest(WriteStep step, const NetworkSettings& settings);

// The step after an acknowledgement of `step`: the next one when it was
// taken, the same one when not, None after the last.
WriteStep NextWriteStep(WriteStep step, bool taken);
