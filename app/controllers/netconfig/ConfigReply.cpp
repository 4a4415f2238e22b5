/*
 * Decodes reply payloads by their first byte into a configuration, an acknowledgement or a pair of
 * MAC addresses, and formats addresses as text. Each reader first checks the payload's length
 * against its reply's minimum and gives NoReply when the payload is shorter. Unknown codes give
 * OtherReply.
 */
#include "controllers/netconfig/ConfigReply.h"

#include <cstdio>

namespace {

struct TextField {
    size_t offset;
    size_t width;
    size_t maxBytes;
};

// Offsets count from the reply code at byte 0; each text reads at most one byte less than its
// field's width.
constexpr TextField kName{1, 32, 31};
constexpr TextField kLocation{33, 64, 63};
constexpr TextField kServerName{105, 32, 31};
constexpr size_t kAddressOffset = 97;
constexpr size_t kMaskOffset = 101;
constexpr size_t kVersionOffset = 137;
constexpr size_t kControllerMacOffset = 1;
constexpr size_t kServerMacOffset = 7;

constexpr uint8_t kEmptyMark = 0xFF;

// Single-byte text, one character per byte, up to the first NUL.
std::u16string ReadText(std::span<const uint8_t> payload, const TextField& field) {
    const std::span<const uint8_t> bytes = payload.subspan(field.offset, field.width);
    std::u16string text;
    // A field whose first byte is 0xFF is empty.
    if (bytes.front() == kEmptyMark) return text;
    // Each byte becomes the char16_t of the same value, e.g. 0xE9 gives U+00E9.
    for (size_t i = 0; i < field.maxBytes && bytes[i] != 0; ++i) text.push_back(static_cast<char16_t>(bytes[i]));
    return text;
}

template <size_t N>
std::array<uint8_t, N> ReadBytes(std::span<const uint8_t> payload, size_t offset) {
    std::array<uint8_t, N> bytes{};
    for (size_t i = 0; i < N; ++i) bytes[i] = payload[offset + i];
    return bytes;
}

ConfigReplyKind ReadConfiguration(std::span<const uint8_t> payload) {
    if (payload.size() < kConfigurationReplySize) return NoReply{};
    ConfigurationReply reply;
    reply.name = ReadText(payload, kName);
    reply.location = ReadText(payload, kLocation);
    reply.address = ReadBytes<4>(payload, kAddressOffset);
    reply.mask = ReadBytes<4>(payload, kMaskOffset);
    reply.serverName = ReadText(payload, kServerName);
    // Only a longer reply carries the version bytes; a shorter one leaves the version fields as
    // ConfigurationReply starts them.
    if (payload.size() >= kVersionedConfigurationReplySize) {
        reply.versionMajor = payload[kVersionOffset];
        reply.versionMinor = payload[kVersionOffset + 1];
    }
    return reply;
}

ConfigReplyKind ReadAcknowledgement(std::span<const uint8_t> payload) {
    if (payload.size() < kAcknowledgementSize) return NoReply{};
    // Carries whether byte 1 is nonzero.
    return Acknowledgement{payload[1] != 0};
}

ConfigReplyKind ReadMac(std::span<const uint8_t> payload) {
    if (payload.size() < kMacReplySize) return NoReply{};
    MacReply reply;
    reply.controller = ReadBytes<6>(payload, kControllerMacOffset);
    reply.server = ReadBytes<6>(payload, kServerMacOffset);
    // No server when both of its first two bytes are 0xFF.
    reply.hasServer = !(reply.server[0] == kEmptyMark && reply.server[1] == kEmptyMark);
    return reply;
}

}  // namespace

ConfigReplyKind ParseConfigReply(std::span<const uint8_t> payload) {
    // An empty payload, such as the one a timed-out exchange hands over, is no reply.
    if (payload.empty()) return NoReply{};
    switch (payload[0]) {
    case kConfigurationReplyCode: return ReadConfiguration(payload);
    case kAcknowledgementCode: return ReadAcknowledgement(payload);
    case kMacReplyCode: return ReadMac(payload);
    default: return OtherReply{};
    }
}

std::string FormatIp4(const Ip4& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

std::string FormatMac(const MacAddress& m) {
    char text[18];
    // Upper-case hex pairs joined by dots: 17 characters and the NUL fit the 18 bytes, e.g.
    // "00.1A.2B.3C.4D.5E".
    std::snprintf(text, sizeof text, "%02X.%02X.%02X.%02X.%02X.%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
}
