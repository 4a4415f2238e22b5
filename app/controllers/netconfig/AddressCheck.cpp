/*
 * Parses dotted IPv4 text and checks the dialog's address fields in a fixed order, stopping at the
 * first one that fails.
 */
#include "controllers/netconfig/AddressCheck.h"

namespace {

constexpr size_t kMaxDigits = 3;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The message of `text` as an address (or mask) field, kNone when it is good.
AppText CheckField(std::u16string_view text, AppText formatMessage, AppText broadcastMessage) {
    // Text that does not parse gets the format message; a value equal to kDhcpAddress gets the
    // other message.
    const std::optional<Ip4> value = ParseIp4(text);
    if (!value) return formatMessage;
    if (*value == kDhcpAddress) return broadcastMessage;
    return AppText::kNone;
}

}  // namespace

std::optional<Ip4> ParseIp4(std::u16string_view text) {
    Ip4 address{};
    size_t at = 0;
    // Exactly four parts; each part after the first needs a dot before it.
    for (size_t part = 0; part < address.size(); ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != u'.') return std::nullopt;
            ++at;
        }
        unsigned value = 0;
        size_t digits = 0;
        while (at < text.size() && IsDigit(text[at]) && digits < kMaxDigits) {
            value = value * 10 + static_cast<unsigned>(text[at] - u'0');
            ++at;
            ++digits;
        }
        if (digits == 0 || value > 255) return std::nullopt;
        address[part] = static_cast<uint8_t>(value);
    }
    // Anything after the fourth part, a trailing space included, fails.
    if (at != text.size()) return std::nullopt;
    return address;
}

AppText CheckAddressFields(const AddressFields& f) {
    if (!f.fixedIp) return AppText::kNone;
    if (const AppText failed = CheckField(f.controllerAddress, AppText::kAddressFormat, AppText::kBroadcastAddress);
        failed != AppText::kNone)
        return failed;
    // An unattached server's address is not checked, e.g. the "---" the fields show without a
    // server.
    if (f.serverAttached) {
        if (const AppText failed = CheckField(f.serverAddress, AppText::kAddressFormat, AppText::kBroadcastAddress);
            failed != AppText::kNone)
            return failed;
    }
    return CheckField(f.mask, AppText::kMaskFormat, AppText::kBroadcastMask);
}
