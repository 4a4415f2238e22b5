// A controller's announcement datagram, as networked stations send it to
// the discovery port. The bytes are untrusted: a datagram of another length
// is no announcement, every text is cut to its field and keeps only
// printable characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct Announcement {
    int32_t typeCode = 0;
    bool occupied = false;
    std::u16string name;
    std::u16string location;
    std::u16string serverName;
    // Empty unless occupied.
    std::u16string occupiedBy;
};

inline constexpr size_t kAnnouncementSize = 171;

// The announcement in `datagram`, or nothing when its length is not
// kAnnouncementSize.
std::optional<Announcement> ParseAnnouncement(std::span<const uint8_t> datagram);
