#include "language/families/PacketDefinitionFactory.h"

#include "base/PacketHandler.h"
#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "language/ParseContext.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex::language {

namespace {

enum class TPacketKind { Tx, Rx };

// The board's handler while the file is being read; none once the parse has
// stopped, so a broken description is never finished.
TPacketHandler* Packets(TParseContext& ctx) {
    if (ctx.Stopped()) return nullptr;
    return ctx.Interpreter().GetTesterHardware().GetPacketHandler();
}

void AddField(TParseContext& ctx, TPacketKind kind, const std::string& name, int32_t size, int32_t defaultValue) {
    TPacketHandler* packets = Packets(ctx);
    if (packets == nullptr) return;
    const std::u16string field = platform::ToUtf16(name);
    // A refused duplicate is dropped without a message; its bytes still
    // count in the packet, as the handler keeps them.
    if (kind == TPacketKind::Tx) packets->AddTxField(field, size, defaultValue);
    else packets->AddRxField(field, size, defaultValue);
}

// The checksum is set before its field is added; whether the field and the
// covered bytes lie in the packet is known only at the end of the file.
void AddChecksumField(TParseContext& ctx, TPacketKind kind, const std::string& name, int32_t size, TBitRange bytes,
                      int32_t method, int32_t start) {
    TPacketHandler* packets = Packets(ctx);
    if (packets == nullptr) return;
    const std::u16string field = platform::ToUtf16(name);
    const bool set = kind == TPacketKind::Tx
                         ? packets->SetTxChecksum(field, size, method, bytes.first, bytes.last, start)
                         : packets->SetRxChecksum(field, size, method, bytes.first, bytes.last, start);
    AddField(ctx, kind, name, size, 0);
    if (set) return;
    const int32_t described = kind == TPacketKind::Tx ? packets->TxSize() : packets->RxSize();
    ctx.ParseError(EngineStrings().Format(EngineText::kBadChecksum, name.c_str(), described));
}

}  // namespace

void PacketFileBegin(TParseContext& ctx) { PacketByteOrder(ctx, TPacketHandler::MostSignificantFirst); }

void PacketByteOrder(TParseContext& ctx, int32_t byteOrder) {
    TPacketHandler* packets = Packets(ctx);
    if (packets == nullptr) return;
    packets->Reset(byteOrder);
}

void PacketFileEnd(TParseContext& ctx) {
    TPacketHandler* packets = Packets(ctx);
    if (packets == nullptr) return;
    if (const auto unfit = packets->UnfitChecksum()) {
        ctx.ParseError(EngineStrings().Format(EngineText::kBadChecksum, platform::ToUtf8(unfit->field).c_str(),
                                              unfit->packetSize));
        return;
    }
    packets->Finalize();
}

void PacketTxBegin(TParseContext& ctx) {
    if (TPacketHandler* packets = Packets(ctx)) packets->SetTxSize(0);
}

void PacketRxBegin(TParseContext& ctx) {
    if (TPacketHandler* packets = Packets(ctx)) packets->SetRxSize(0);
}

void PacketTxField(TParseContext& ctx, const std::string& name, int32_t size, int32_t defaultValue) {
    AddField(ctx, TPacketKind::Tx, name, size, defaultValue);
}

void PacketTxChecksumField(TParseContext& ctx, const std::string& name, int32_t size, TBitRange bytes,
                           int32_t method, int32_t start) {
    AddChecksumField(ctx, TPacketKind::Tx, name, size, bytes, method, start);
}

void PacketRxField(TParseContext& ctx, const std::string& name, int32_t size, int32_t defaultValue) {
    AddField(ctx, TPacketKind::Rx, name, size, defaultValue);
}

void PacketRxChecksumField(TParseContext& ctx, const std::string& name, int32_t size, TBitRange bytes,
                           int32_t method, int32_t start) {
    AddChecksumField(ctx, TPacketKind::Rx, name, size, bytes, method, start);
}

}  // namespace calvex::language
