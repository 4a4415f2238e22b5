// What a networked station sends: its announcement datagram, laid out from
// the field table (type at 1, occupied flag at 2, name at 3, location at
// 35, server name at 107, occupied-by at 139), and a loopback sender.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct Datagram {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(171, 0);

    Datagram& Byte(size_t offset, uint8_t value) {
        bytes.at(offset) = value;
        return *this;
    }
    Datagram& Text(size_t offset, const std::string& text) {
        std::memcpy(bytes.data() + offset, text.data(), text.size());
        return *this;
    }
    Datagram& Type(uint8_t code) { return Byte(1, code); }
    Datagram& Occupied(uint8_t flag) { return Byte(2, flag); }
    Datagram& Name(const std::string& text) { return Text(3, text); }
    Datagram& Location(const std::string& text) { return Text(35, text); }
    Datagram& Server(const std::string& text) { return Text(107, text); }
    Datagram& OccupiedBy(const std::string& text) { return Text(139, text); }
    Datagram& Resize(size_t size) {
        bytes.resize(size);
        return *this;
    }
};

// Sends `bytes` from 127.0.0.1 to `port` on 127.0.0.1; false when it could not.
inline bool SendFromLoopback(uint16_t port, const std::vector<uint8_t>& bytes) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool sent = sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                      static_cast<ssize_t>(bytes.size());
    close(s);
    return sent;
}
