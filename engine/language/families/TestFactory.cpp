/*
 * Builds the TEST_* commands from the statement head and the parsed tail. Every action passes the
 * tail's reaction mode, message and key-value node; the condition goes to each command except
 * TEST_LIMITS, and the unit only to the analog, serial-field and limits commands. Mapped forms
 * resolve their MAP through the stimulus family's ResolveMap and use the entry's constants in
 * place of the head; an unresolved map yields no command.
 */
#include "language/families/TestFactory.h"

#include "language/ParseContext.h"
#include "language/families/StimulusFactory.h"
#include "platform/Text.h"
#include "statements/test/TestAnalogCmd.h"
#include "statements/test/TestCounterCmd.h"
#include "statements/test/TestDigitalCmd.h"
#include "statements/test/TestLimitsCmd.h"
#include "statements/test/TestSerialFieldCmd.h"
#include "statements/test/TestSupplyCurrentCmd.h"
#include "statements/test/TestTimeCmd.h"

namespace calvex::language {

CmdPtr MakeTestSupplyCurrent(TParseContext& ctx, TExprValue channel, TTestTail tail) {
    // The tail's unit is not passed on for a supply-current test.
    return ctx.Build<TTestSupplyCurrentCmd>(std::move(channel.node), std::move(tail.condition.node), tail.mode,
                                            tail.message, std::move(tail.kvp.node));
}

// `last` may be an empty node and is moved on unchanged.
CmdPtr MakeTestDigital(TParseContext& ctx, TExprValue first, TExprValue last, TTestTail tail) {
    return ctx.Build<TTestDigitalCmd>(std::move(first.node), std::move(last.node), std::move(tail.condition.node),
                                      tail.mode, tail.message, std::move(tail.kvp.node));
}

CmdPtr MakeTestDigitalMapped(TParseContext& ctx, std::string map, TTestTail tail) {
    // ResolveMap has already reported an unknown or wrong-kind name; only the empty result is
    // handled here.
    const std::optional<TMapEntry> entry = ResolveMap(ctx, map, kDigitalInput);
    if (!entry) return nullptr;
    // The map's group is not used: only its first and last bits become constant nodes, in the
    // slots of `first` and `last` of the direct form.
    return ctx.Build<TTestDigitalCmd>(ctx.Constant(entry->firstBit).node, ctx.Constant(entry->lastBit).node,
                                      std::move(tail.condition.node), tail.mode, tail.message,
                                      std::move(tail.kvp.node));
}

CmdPtr MakeTestAnalog(TParseContext& ctx, TExprValue channel, TTestTail tail) {
    return ctx.Build<TTestAnalogCmd>(std::move(channel.node), std::move(tail.condition.node), tail.mode, tail.message,
                                     std::move(tail.kvp.node), std::move(tail.unit.node));
}

CmdPtr MakeTestAnalogMapped(TParseContext& ctx, std::string map, TTestTail tail) {
    const std::optional<TMapEntry> entry = ResolveMap(ctx, map, kAnalogInput);
    if (!entry) return nullptr;
    // The entry's channel becomes a constant node, giving the same command as TEST_ANALOG with a
    // literal channel.
    return ctx.Build<TTestAnalogCmd>(ctx.Constant(entry->channel).node, std::move(tail.condition.node), tail.mode,
                                     tail.message, std::move(tail.kvp.node), std::move(tail.unit.node));
}

CmdPtr MakeTestCounter(TParseContext& ctx, TExprValue channel, TTestTail tail) {
    return ctx.Build<TTestCounterCmd>(std::move(channel.node), std::move(tail.condition.node), tail.mode,
                                      tail.message, std::move(tail.kvp.node));
}

CmdPtr MakeTestSerialField(TParseContext& ctx, TExprValue channel, TFieldRef field, TTestTail tail) {
    // Unlike SET_SERIALFIELD, the packet of the field reference is passed on, next to its name and
    // bit.
    return ctx.Build<TTestSerialFieldCmd>(std::move(channel.node), platform::ToUtf16(field.name), field.packet,
                                          field.bit, std::move(tail.condition.node), tail.mode, tail.message,
                                          std::move(tail.kvp.node), std::move(tail.unit.node));
}

CmdPtr MakeTestTime(TParseContext& ctx, TTestTail tail) {
    // TEST_TIME has no head; only the tail is used.
    return ctx.Build<TTestTimeCmd>(std::move(tail.condition.node), tail.mode, tail.message, std::move(tail.kvp.node));
}

CmdPtr MakeTestLimits(TParseContext& ctx, TExprValue limitName, TExprValue value, TTestTail tail) {
    // No condition node is passed; the limit name and the value take its place.
    return ctx.Build<TTestLimitsCmd>(std::move(limitName.node), std::move(value.node), tail.mode, tail.message,
                                     std::move(tail.kvp.node), std::move(tail.unit.node));
}

}  // namespace calvex::language
