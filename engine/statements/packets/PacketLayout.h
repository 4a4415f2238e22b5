// The field sizes of the serial-field packets, recorded as the parse actions
// describe them to the board's packet handler, which hands out field values
// only. The bit forms of SET_SERIALFIELD and TEST_SERIALFIELD need the size
// to check a bit number against the field.
#pragma once

#include <cstdint>
#include <string_view>

namespace calvex {

class TPacketHandler;

enum class TPacketKind { Tx, Rx };

// A new description of `handler`'s packets begins: its sizes are forgotten.
void ResetPacketLayout(const TPacketHandler& handler);
// A field of `kind` was described; the first field of a name keeps it, as in
// the handler.
void AddPacketLayoutField(const TPacketHandler& handler, TPacketKind kind, std::u16string_view name, int32_t size);
// The size in bytes of the field, 0 when no description named it.
int32_t PacketFieldSize(const TPacketHandler& handler, TPacketKind kind, std::u16string_view name);

// The bits of a field that its integer value holds: 8 per byte, at most 32.
int32_t PacketFieldBits(const TPacketHandler& handler, TPacketKind kind, std::u16string_view name);

}  // namespace calvex
