/*
 * Builds the request payloads for the configuration port. Texts pass through CutUtf8 so each fits
 * its controller field whole, WriteRequest takes one step's value from NetworkSettings through
 * StepValue, and NextWriteStep decides which step the next acknowledgement leads to.
 */
#include "controllers/netconfig/ConfigRequests.h"

#include <algorithm>

#include "platform/Text.h"

namespace {

constexpr uint8_t kConfigurationRequestCode = 8;
constexpr uint8_t kMacRequestCode = 9;
constexpr uint8_t kWriteRequestCode = 6;
constexpr size_t kComputerNameField = 32;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// A text value with its terminating NUL.
Payload TextValue(std::u16string_view text, size_t maxBytes) {
    const std::string utf8 = CutUtf8(text, maxBytes);
    Payload value(utf8.begin(), utf8.end());
    value.push_back(0);
    return value;
}

Payload AddressValue(const Ip4& address) { return Payload(address.begin(), address.end()); }

Payload StepValue(WriteStep step, const NetworkSettings& s) {
    switch (step) {
    case WriteStep::Name: return TextValue(s.name, kNameMaxBytes);
    case WriteStep::Location: return TextValue(s.location, kLocationMaxBytes);
    // Without a fixed address the controller is sent kDhcpAddress, the same value by which
    // ConfigurationReply::Dhcp reads a DHCP setting back.
    case WriteStep::Address: return AddressValue(s.fixedIp ? s.address : kDhcpAddress);
    case WriteStep::Mask: return AddressValue(s.fixedIp ? s.mask : kDhcpMask);
    case WriteStep::ServerName: return TextValue(s.serverName, kServerNameMaxBytes);
    case WriteStep::None: break;
    }
    return {};
}

}  // namespace

std::string CutUtf8(std::u16string_view text, size_t maxBytes) {
    std::string cut;
    for (size_t at = 0; at < text.size();) {
        // A surrogate pair is converted as one character so it is never split; a high surrogate at
        // the very end goes alone.
        const size_t units = IsHighSurrogate(text[at]) && at + 1 < text.size() ? 2 : 1;
        const std::string character = platform::ToUtf8(text.substr(at, units));
        // Stops at the first character that does not fit, even when a shorter one follows: with
        // maxBytes 3, "aé€" gives "aé" (1 + 2 bytes; € would make 6).
        if (cut.size() + character.size() > maxBytes) break;
        cut += character;
        at += units;
    }
    return cut;
}

Payload ConfigurationRequest(std::u16string_view computerName) {
    // At most 31 bytes go into the 32-byte field, so the zero fill always leaves a terminating
    // NUL; "PC1" gives 8, 'P', 'C', '1' and 29 zeros.
    const std::string name = CutUtf8(computerName.substr(0, kComputerNameMaxChars), kComputerNameField - 1);
    Payload request(1 + kComputerNameField, 0);
    request[0] = kConfigurationRequestCode;
    std::copy(name.begin(), name.end(), request.begin() + 1);
    return request;
}

Payload MacRequest() { return {kMacRequestCode}; }

Payload WriteRequest(WriteStep step, const NetworkSettings& settings) {
    if (step == WriteStep::None) return {};
    const Payload value = StepValue(step, settings);
    // Example: Name "Lab" gives 6, 10, 4, 'L', 'a', 'b', 0; the length byte counts the NUL.
    Payload request{kWriteRequestCode, static_cast<uint8_t>(step), static_cast<uint8_t>(value.size())};
    request.insert(request.end(), value.begin(), value.end());
    return request;
}

WriteStep NextWriteStep(WriteStep step, bool taken) {
    if (!taken) return step;
    switch (step) {
    case WriteStep::Name: return WriteStep::Location;
    case WriteStep::Location: return WriteStep::Address;
    case WriteStep::Address: return WriteStep::Mask;
    case WriteStep::Mask: return WriteStep::ServerName;
    default: return WriteStep::None;
    }
}
