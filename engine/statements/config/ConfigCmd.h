// Base of the CONFIG_* statements and their CLOSE forms: each does one thing
// (a board call, a channel, a limit), logs its line and ends the same way.
#pragma once

#include <string_view>

#include "interpreter/ChannelRegistry.h"
#include "interpreter/Cmd.h"

namespace calvex {

class IScriptHardware;

class TConfigCmd : public TCmd {
protected:
    using TCmd::TCmd;

    IScriptHardware& Hardware() const;
    // After the statement line: stores the configuration category; a failure
    // stops the script (these statements have no ELSE clause).
    bool Conclude(ResultCode code);
    // The success flag of the statement line.
    static int Succeeded(ResultCode code) { return code == result::kSuccess ? 1 : 0; }
    // Runs `open` (the channel's Open) where an abort of the run reaches the
    // channel, also one asked for just before.
    template <class Open>
    ResultCode OpenWhereAbortReaches(TChannelRegistry& registry, TScriptChannel& channel, Open open);
    // After the statement line of a channel that did not open: the failure
    // that has a message of its own (`explained`) logs `explanation` and
    // stops the script; any other is reported as it is.
    bool ConcludeOpen(ResultCode code, ResultCode explained, std::u16string_view explanation);

private:
    bool AbortRequested() const;
};

template <class Open>
ResultCode TConfigCmd::OpenWhereAbortReaches(TChannelRegistry& registry, TScriptChannel& channel, Open open) {
    TChannelRegistry::TOpening opening(registry, channel);
    if (AbortRequested()) channel.Abort();
    return open();
}

}  // namespace calvex
