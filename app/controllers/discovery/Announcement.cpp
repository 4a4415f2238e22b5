#include "controllers/discovery/Announcement.h"

namespace {

// Offsets and widths of the fields; a text field holds at most width - 1
// characters when it carries its NUL.
constexpr size_t kTypeOffset = 1;
constexpr size_t kOccupiedOffset = 2;

struct TextField {
    size_t offset;
    size_t width;
    bool emptyMark;  // a first byte 0xFF means "no text"
};

constexpr TextField kName{3, 32, true};
constexpr TextField kLocation{35, 64, true};
constexpr TextField kServerName{107, 32, true};
// Ends at the end of the datagram at the latest.
constexpr TextField kOccupiedBy{139, kAnnouncementSize - 139, false};

constexpr uint8_t kEmptyMark = 0xFF;

// Single-byte characters that print; controls (C0, DEL, C1) are dropped.
bool Printable(uint8_t c) { return (c >= 0x20 && c < 0x7F) || c >= 0xA0; }

std::u16string ReadText(std::span<const uint8_t> datagram, const TextField& field, size_t maxChars) {
    const std::span<const uint8_t> bytes = datagram.subspan(field.offset, field.width);
    std::u16string text;
    if (field.emptyMark && bytes.front() == kEmptyMark) return text;
    for (size_t i = 0; i < bytes.size() && i < maxChars && bytes[i] != 0; ++i)
        if (Printable(bytes[i])) text.push_back(static_cast<char16_t>(bytes[i]));
    return text;
}

// A field without its NUL is cut one byte short of its width.
std::u16string ReadText(std::span<const uint8_t> datagram, const TextField& field) {
    return ReadText(datagram, field, field.width - 1);
}

}  // namespace

std::optional<Announcement> ParseAnnouncement(std::span<const uint8_t> datagram) {
    if (datagram.size() != kAnnouncementSize) return std::nullopt;
    Announcement a;
    a.typeCode = datagram[kTypeOffset];
    a.occupied = datagram[kOccupiedOffset] != 0;
    a.name = ReadText(datagram, kName);
    a.location = ReadText(datagram, kLocation);
    a.serverName = ReadText(datagram, kServerName);
    if (a.occupied) a.occupiedBy = ReadText(datagram, kOccupiedBy, kOccupiedBy.width);
    return a;
}
