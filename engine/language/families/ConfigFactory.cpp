/*
 * Parse actions for the CONFIG_* statements and their CLOSE forms. Most of them move the
 * expression node out of each TExprValue and pass it, together with plain integer options, to
 * TParseContext::Build. Build returns null once the interpreter has stopped. The depth carried
 * with each value is not kept. CONFIG_PROGRAMMER does more: its RESET and BOOT map names are
 * turned into output pins while the statement is built, and a name that fails that check gives no
 * statement at all.
 */
#include "language/families/ConfigFactory.h"

#include <optional>

#include "interpreter/Interpreter.h"
#include "language/ParseContext.h"
#include "language/families/StimulusFactory.h"
#include "platform/Text.h"
#include "statements/config/CloseChannelCmd.h"
#include "statements/config/ConfigBoundaryScanCmd.h"
#include "statements/config/ConfigCanCmd.h"
#include "statements/config/ConfigComCmd.h"
#include "statements/config/ConfigDigitalCmd.h"
#include "statements/config/ConfigExtIoCmd.h"
#include "statements/config/ConfigLimitsCmd.h"
#include "statements/config/ConfigPwmCmd.h"
#include "statements/config/ConfigRs485Cmd.h"
#include "statements/config/ConfigSpiCmd.h"
#include "statements/config/ConfigSupplyCmd.h"
#include "statements/config/ConfigTcpCmd.h"
#include "statements/config/ConfigVisaCmd.h"
#include "texts/EngineStrings.h"

namespace calvex::language {

namespace {

// The output a programmer pin names; none when the name is no single-bit
// digital output (reported).
std::optional<TOutputPin> ResolvePin(TParseContext& ctx, const std::string& map, const char* pin) {
    // ResolveMap asks for a digital output, so a map of another kind gives no entry, and the
    // function returns nothing.
    const std::optional<TMapEntry> entry = ResolveMap(ctx, map, kDigitalOutput);
    if (!entry) return std::nullopt;
    // A map covering bits 3 to 5 has firstBit 3 and lastBit 5, so it is rejected. The text is
    // logged as an explanation and then reported with kAbort.
    if (entry->firstBit != entry->lastBit) {
        const std::u16string text = EngineStrings().Format16(EngineText::kPinNotSingleBit, pin);
        ctx.Interpreter().Log(text, kLogExplain, 0, 0, true);
        ctx.Interpreter().ReportError(kAbort, result::kLocationOnly, nullptr, text);
        return std::nullopt;
    }
    // Only the group and first bit are kept; for a single-bit map the first bit is also the last.
    return TOutputPin{entry->group, entry->firstBit};
}

}  // namespace

// Only the expression nodes are moved; `words` is passed on unchanged.
CmdPtr MakeConfigSerial(TParseContext& ctx, TExprValue channel, TExprValue baud, TExprValue threshold,
                        TExprValue timeout, TExprValue stxMode, TSerialWords words) {
    return ctx.Build<TConfigSerialCmd>(std::move(channel.node), std::move(baud.node), std::move(threshold.node),
                                       std::move(timeout.node), std::move(stxMode.node), words);
}

// Parity, threshold, time-out and end-of-line arrive as fixed integers from the grammar; only the
// channel and baud are expressions.
CmdPtr MakeConfigRs485(TParseContext& ctx, TExprValue channel, TExprValue baud, int32_t parity, int32_t threshold,
                       int32_t timeout, int32_t eol) {
    return ctx.Build<TConfigRs485Cmd>(std::move(channel.node), std::move(baud.node), parity, threshold, timeout, eol);
}

CmdPtr MakeConfigCan(TParseContext& ctx, TExprValue channel, TExprValue baud, TExprValue extended) {
    return ctx.Build<TConfigCanCmd>(std::move(channel.node), std::move(baud.node), std::move(extended.node));
}

CmdPtr MakeConfigSpi(TParseContext& ctx, TExprValue channel, TExprValue baud, int32_t clockIdle, int32_t txEdge) {
    return ctx.Build<TConfigSpiCmd>(std::move(channel.node), std::move(baud.node), clockIdle, txEdge);
}

CmdPtr MakeConfigDigitalGroup(TParseContext& ctx, TExprValue group, TExprValue millivolts) {
    return ctx.Build<TConfigDigitalCmd>(std::move(group.node), std::move(millivolts.node));
}

// Mode and edge are plain integers fixed at parse time.
CmdPtr MakeConfigCounter(TParseContext& ctx, TExprValue channel, int32_t mode, int32_t edge) {
    return ctx.Build<TConfigCounterCmd>(std::move(channel.node), mode, edge);
}

CmdPtr MakeConfigSupply(TParseContext& ctx, TExprValue channel, TExprValue millivolts, TExprValue milliamps) {
    return ctx.Build<TConfigSupplyCmd>(std::move(channel.node), std::move(millivolts.node), std::move(milliamps.node));
}

CmdPtr MakeConfigPwm(TParseContext& ctx, TExprValue channel, TExprValue hertz, TExprValue duty) {
    return ctx.Build<TConfigPwmCmd>(std::move(channel.node), std::move(hertz.node), std::move(duty.node));
}

CmdPtr MakeConfigProgrammer(TParseContext& ctx, int32_t port, const std::string& kind, TProgrammerOptions options) {
    // The plain options are copied field by field; the pins are filled in below only when RESET is
    // given.
    TProgrammerSetup setup;
    setup.supply = options.supply;
    setup.serial = options.serial;
    setup.xtal = options.xtal;
    setup.mode = options.mode;
    setup.slow = options.slow;
    // Without RESET, BOOT is not resolved, and setup keeps the pins TProgrammerSetup is built
    // with.
    if (!options.reset.empty()) {
        const std::optional<TOutputPin> reset = ResolvePin(ctx, options.reset, "RESET");
        // Returning here means BOOT is not checked after a bad RESET, so one statement reports at
        // most one pin error.
        if (!reset) return nullptr;
        const std::optional<TOutputPin> boot = ResolvePin(ctx, options.boot, "BOOT");
        if (!boot) return nullptr;
        setup.reset = *reset;
        setup.boot = *boot;
    }
    // The kind text is converted to UTF-16 for the statement.
    return ctx.Build<TConfigProgrammerCmd>(port, platform::ToUtf16(kind), setup);
}

// An absent bound has a null node, and that null is passed on as it is.
CmdPtr MakeConfigLimits(TParseContext& ctx, TExprValue name, TExprValue low, TExprValue high) {
    return ctx.Build<TConfigLimitsCmd>(std::move(name.node), std::move(low.node), std::move(high.node));
}

CmdPtr MakeConfigExtIo(TParseContext& ctx, int32_t in, int32_t out) { return ctx.Build<TConfigExtIoCmd>(in, out); }

// The end-of-line choice is a fixed integer; host, port and AUTOCLOSE are expressions that may be
// absent.
CmdPtr MakeConfigTcp(TParseContext& ctx, TExprValue channel, TExprValue host, TExprValue port, int32_t eol,
                     TExprValue autoClose) {
    return ctx.Build<TConfigTcpCmd>(std::move(channel.node), std::move(host.node), std::move(port.node), eol,
                                    std::move(autoClose.node));
}

CmdPtr MakeCloseTcp(TParseContext& ctx, TExprValue channel) { return ctx.Build<TCloseTcpCmd>(std::move(channel.node)); }

// Parity and end-of-line are fixed integers; data bits and stop bits are expressions.
CmdPtr MakeConfigCom(TParseContext& ctx, TExprValue channel, TExprValue baud, TExprValue dataBits, int32_t parity,
                     TExprValue stopBits, int32_t eol) {
    return ctx.Build<TConfigComCmd>(std::move(channel.node), std::move(baud.node), std::move(dataBits.node), parity,
                                    std::move(stopBits.node), eol);
}

CmdPtr MakeCloseCom(TParseContext& ctx, TExprValue channel) { return ctx.Build<TCloseComCmd>(std::move(channel.node)); }

CmdPtr MakeConfigVisa(TParseContext& ctx, TExprValue channel, TExprValue instrument, TExprValue autoClose) {
    return ctx.Build<TConfigVisaCmd>(std::move(channel.node), std::move(instrument.node), std::move(autoClose.node));
}

CmdPtr MakeCloseVisa(TParseContext& ctx, TExprValue channel) {
    return ctx.Build<TCloseVisaCmd>(std::move(channel.node));
}

// The log file expression is moved like the others; a null node means it was not given.
CmdPtr MakeConfigBoundaryScan(TParseContext& ctx, TExprValue channel, TExprValue controller, TExprValue logFile) {
    return ctx.Build<TConfigBoundaryScanCmd>(std::move(channel.node), std::move(controller.node),
                                             std::move(logFile.node));
}

CmdPtr MakeCloseBoundaryScan(TParseContext& ctx, TExprValue channel) {
    return ctx.Build<TCloseBoundaryScanCmd>(std::move(channel.node));
}

}  // namespace calvex::language
