#include "statements/packets/PacketLayout.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

namespace calvex {

namespace {

using FieldSizes = std::map<std::u16string, int32_t, std::less<>>;

struct Layout {
    FieldSizes tx;
    FieldSizes rx;

    FieldSizes& Of(TPacketKind kind) { return kind == TPacketKind::Tx ? tx : rx; }
};

// One entry per handler (one board driver per engine, one engine per
// process); the lock keeps it sound should two engines ever meet.
std::mutex& LayoutLock() {
    static std::mutex lock;
    return lock;
}

std::map<const TPacketHandler*, Layout>& Layouts() {
    static std::map<const TPacketHandler*, Layout> layouts;
    return layouts;
}

constexpr int32_t kBitsPerByte = 8;
constexpr int32_t kValueBits = 32;

}  // namespace

void ResetPacketLayout(const TPacketHandler& handler) {
    std::lock_guard guard(LayoutLock());
    Layouts()[&handler] = Layout{};
}

void AddPacketLayoutField(const TPacketHandler& handler, TPacketKind kind, std::u16string_view name, int32_t size) {
    std::lock_guard guard(LayoutLock());
    Layouts()[&handler].Of(kind).emplace(std::u16string(name), size);
}

int32_t PacketFieldSize(const TPacketHandler& handler, TPacketKind kind, std::u16string_view name) {
    std::lock_guard guard(LayoutLock());
    auto layout = Layouts().find(&handler);
    if (layout == Layouts().end()) return 0;
    const FieldSizes& sizes = layout->second.Of(kind);
    auto field = sizes.find(name);
    return field == sizes.end() ? 0 : field->second;
}

int32_t PacketFieldBits(const TPacketHandler& handler, TPacketKind kind, std::u16string_view name) {
    const int32_t size = PacketFieldSize(handler, kind, name);
    // A field the handler knows but no description named reads as a full
    // 32-bit value.
    if (size <= 0 || size >= kValueBits / kBitsPerByte) return kValueBits;
    return size * kBitsPerByte;
}

}  // namespace calvex
