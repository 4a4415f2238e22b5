// Parse actions of a packet-definition file, in the order the parser meets
// them: the head, the byte order, each packet head and its fields, the end
// of the file. They describe the packets to the current board's packet
// handler; without a board there is nothing to describe.
#pragma once

#include "language/ParseTypes.h"

namespace calvex::language {

class TParseContext;

// A new description replaces the old one completely.
void PacketFileBegin(TParseContext& ctx);
// ENDIANESS: 0 MSBYTE_FIRST, 1 LSBYTE_FIRST.
void PacketByteOrder(TParseContext& ctx, int32_t byteOrder);
void PacketFileEnd(TParseContext& ctx);
void PacketTxBegin(TParseContext& ctx);
void PacketRxBegin(TParseContext& ctx);
void PacketTxField(TParseContext& ctx, const std::string& name, int32_t size, int32_t defaultValue);
// A CALC field: checksum over `bytes` with `method` (ADD 1, SUB 2, XOR 3)
// starting at `start`.
void PacketTxChecksumField(TParseContext& ctx, const std::string& name, int32_t size, TBitRange bytes,
                           int32_t method, int32_t start);
void PacketRxField(TParseContext& ctx, const std::string& name, int32_t size, int32_t defaultValue);
void PacketRxChecksumField(TParseContext& ctx, const std::string& name, int32_t size, TBitRange bytes,
                           int32_t method, int32_t start);

}  // namespace calvex::language
