/*
 * Builds the stimulus commands and resolves MAP names for the mapped forms. Direct forms move
 * their parsed nodes into the command. Mapped forms look the name up in the map table through
 * ResolveMap and replace it with constant nodes made from the stored group, bits or channel, so
 * the command sees the same shape as the direct form. Supply, analog, PWM and USB outputs share
 * one channel-output command, told apart by its first argument. A failed lookup makes a mapped
 * action return no command.
 */
#include "language/families/StimulusFactory.h"

#include "interpreter/Interpreter.h"
#include "language/ParseContext.h"
#include "platform/Text.h"
#include "statements/messages/SetActiveBoardCmd.h"
#include "statements/messages/SetKvpCmd.h"
#include "statements/stimulus/ChannelOutputCmd.h"
#include "statements/stimulus/ProgramCmd.h"
#include "statements/stimulus/ResetCounterCmd.h"
#include "statements/stimulus/SetDigitalCmd.h"
#include "statements/stimulus/SetSerialFieldCmd.h"
#include "texts/EngineStrings.h"

namespace calvex::language {

namespace {

// Only this TYPE value selects the production image; both 0 (TEST) and -1 (no TYPE) select the
// test image.
constexpr int32_t kProductionType = 1;

// A map error is written to the log and also reported with kAbort and a location-only result,
// using the same text for both.
void ReportMapError(TParseContext& ctx, const std::u16string& text) {
    ctx.Interpreter().Log(text, kLogExplain, 0, 0, true);
    ctx.Interpreter().ReportError(kAbort, result::kLocationOnly, nullptr, text);
}

}  // namespace

std::optional<TMapEntry> ResolveMap(TParseContext& ctx, const std::string& map, MapKind required) {
    // Once the parse has stopped, nothing is looked up or reported, so a later statement adds no
    // second error.
    if (ctx.Stopped()) return std::nullopt;
    const TMapEntry* entry = MapTable().Find(platform::ToUtf16(map));
    // An unknown name is reported only in execute mode; any other mode returns empty without a
    // message.
    if (entry == nullptr) {
        if (ctx.Mode() == TParseMode::Execute) ReportMapError(ctx, EngineStrings().Format16(EngineText::kMapUndefined, map.c_str()));
        return std::nullopt;
    }
    // A name that exists but maps another kind of I/O is reported in every mode, with both kind
    // names in the text, e.g. a digital input named in SET_DIGITAL.
    if (entry->kind != required) {
        const std::string kind = platform::ToUtf8(TMapTable::KindText(entry->kind));
        const std::string wanted = platform::ToUtf8(TMapTable::KindText(required));
        ReportMapError(ctx, EngineStrings().Format16(EngineText::kMapOtherKind, map.c_str(), kind.c_str(), wanted.c_str()));
        return std::nullopt;
    }
    // The entry is copied out of the table into the optional, so the built command does not refer
    // to the table's storage.
    return *entry;
}

CmdPtr MakeSetSupply(TParseContext& ctx, TExprValue channel, TExprValue value) {
    return ctx.Build<TChannelOutputCmd>(kSetSupply, std::move(channel.node), std::move(value.node));
}

CmdPtr MakeSetDigital(TParseContext& ctx, TExprValue group, TExprValue firstBit, TExprValue lastBit, TExprValue value) {
    return ctx.Build<TSetDigitalCmd>(std::move(group.node), std::move(firstBit.node), std::move(lastBit.node),
                                     std::move(value.node));
}

CmdPtr MakeSetDigitalMapped(TParseContext& ctx, std::string map, TExprValue value) {
    const std::optional<TMapEntry> entry = ResolveMap(ctx, map, kDigitalOutput);
    // An unresolved map gives nullptr; the error, if any, was already reported by ResolveMap.
    if (!entry) return nullptr;
    // The entry's group and bit range become constant expressions in the same slots as the direct
    // SET_DIGITAL operands.
    return ctx.Build<TSetDigitalCmd>(ctx.Constant(entry->group).node, ctx.Constant(entry->firstBit).node,
                                     ctx.Constant(entry->lastBit).node, std::move(value.node));
}

CmdPtr MakeSetAnalog(TParseContext& ctx, TExprValue channel, TExprValue value) {
    return ctx.Build<TChannelOutputCmd>(kSetAnalog, std::move(channel.node), std::move(value.node));
}

CmdPtr MakeSetAnalogMapped(TParseContext& ctx, std::string map, TExprValue value) {
    const std::optional<TMapEntry> entry = ResolveMap(ctx, map, kAnalogOutput);
    if (!entry) return nullptr;
    // Only the entry's channel is used; its group and bits play no part for an analog output.
    return ctx.Build<TChannelOutputCmd>(kSetAnalog, ctx.Constant(entry->channel).node, std::move(value.node));
}

CmdPtr MakeSetPwm(TParseContext& ctx, TExprValue channel, TExprValue value) {
    return ctx.Build<TChannelOutputCmd>(kSetPwm, std::move(channel.node), std::move(value.node));
}

CmdPtr MakeSetUsb(TParseContext& ctx, TExprValue channel, TExprValue value) {
    return ctx.Build<TChannelOutputCmd>(kSetUsb, std::move(channel.node), std::move(value.node));
}

// The comparison turns the three TYPE values into a flag: 1 gives true, 0 and -1 give false.
CmdPtr MakeProgram(TParseContext& ctx, int32_t channel, TExprValue image, int32_t type) {
    // Without TYPE the script programs the test image.
    return ctx.Build<TProgramCmd>(channel, std::move(image.node), type == kProductionType);
}

CmdPtr MakeResetCounter(TParseContext& ctx, TExprValue channel) {
    return ctx.Build<TResetCounterCmd>(std::move(channel.node));
}

CmdPtr MakeSetSerialField(TParseContext& ctx, TExprValue channel, TFieldRef field, TExprValue value) {
    // Only the transmit packet is written; a packet prefix names no other.
    return ctx.Build<TSetSerialFieldCmd>(std::move(channel.node), platform::ToUtf16(field.name), field.bit,
                                         std::move(value.node));
}

CmdPtr MakeSetKvp(TParseContext& ctx, TExprValue key, TExprValue value, TExprValue unit, int32_t tag) {
    return ctx.Build<TSetKvpCmd>(std::move(key.node), std::move(value.node), std::move(unit.node), tag);
}

CmdPtr MakeSetActiveBoard(TParseContext& ctx, TExprValue board) {
    return ctx.Build<TSetActiveBoardCmd>(std::move(board.node));
}

}  // namespace calvex::language
