// The controller's replies on the configuration port, read from a frame's
// payload. The payload is untrusted: a reply shorter than its layout counts
// as no reply (like a time-out), and nothing past the payload is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

using Ip4 = std::array<uint8_t, 4>;
using MacAddress = std::array<uint8_t, 6>;

inline constexpr Ip4 kDhcpAddress{255, 255, 255, 255};

struct ConfigurationReply {
    std::u16string name;
    std::u16string location;
    Ip4 address{};
    Ip4 mask{};
    std::u16string serverName;
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 0;

    bool Dhcp() const { return address == kDhcpAddress; }
    // Controllers from 1.3 on answer the MAC request; major and minor are
    // tested each on its own, as the controllers expect.
    bool AnswersMacRequest() const { return versionMajor >= 1 && versionMinor >= 3; }
};

struct Acknowledgement {
    // False: the step was not taken and is to be sent again.
    bool taken = false;
};

struct MacReply {
    MacAddress controller{};
    MacAddress server{};
    // False when the controller has no USB device server.
    bool hasServer = false;
};

// No reply at all: an empty payload or one shorter than its layout.
struct NoReply {};
// A payload of a kind this dialog does not know; it is ignored.
struct OtherReply {};

using ConfigReplyKind = std::variant<NoReply, OtherReply, ConfigurationReply, Acknowledgement, MacReply>;

inline constexpr uint8_t kConfigurationReplyCode = 3;
inline constexpr uint8_t kAcknowledgementCode = 7;
inline constexpr uint8_t kMacReplyCode = 10;

inline constexpr size_t kConfigurationReplySize = 137;
inline constexpr size_t kVersionedConfigurationReplySize = 139;
inline constexpr size_t kAcknowledgementSize = 2;
inline constexpr size_t kMacReplySize = 13;

ConfigReplyKind ParseConfigReply(std::span<const uint8_t> payload);

// "a.b.c.d" in decimal.
std::string FormatIp4(const Ip4& address);
// "0A.1B.2C.3D.4E.5F".
std::string FormatMac(const MacAddress& mac);
