// Replies as a controller lays them out on its configuration port, built
// from the wire layout for tests: a configuration reply (name at 1,
// location at 33, address at 97, mask at 101, server name at 105, version
// at 137), acknowledgements and MAC replies.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace controller_replies {

using Bytes = std::vector<uint8_t>;

struct Configuration {
    Bytes bytes = Bytes(139, 0);

    Configuration() { bytes[0] = 3; }
    Configuration& Text(size_t offset, const std::string& text) {
        std::memcpy(bytes.data() + offset, text.data(), text.size());
        return *this;
    }
    Configuration& Byte(size_t offset, uint8_t value) {
        bytes.at(offset) = value;
        return *this;
    }
    Configuration& Name(const std::string& text) { return Text(1, text); }
    Configuration& Location(const std::string& text) { return Text(33, text); }
    Configuration& ServerName(const std::string& text) { return Text(105, text); }
    Configuration& Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        return Byte(97, a).Byte(98, b).Byte(99, c).Byte(100, d);
    }
    Configuration& Mask(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        return Byte(101, a).Byte(102, b).Byte(103, c).Byte(104, d);
    }
    Configuration& Version(uint8_t major, uint8_t minor) { return Byte(137, major).Byte(138, minor); }
    Configuration& Size(size_t size) {
        bytes.resize(size);
        return *this;
    }
};

inline Bytes Acknowledgement(bool taken) { return {7, static_cast<uint8_t>(taken ? 1 : 0)}; }

// Controller MAC, then the server's; 0xFF 0xFF first in the server's when
// the controller has no device server.
inline Bytes Mac(const Bytes& controller, const Bytes& server) {
    Bytes reply{10};
    reply.insert(reply.end(), controller.begin(), controller.end());
    reply.insert(reply.end(), server.begin(), server.end());
    return reply;
}

}  // namespace controller_replies
