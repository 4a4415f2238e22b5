/*
 * Runs CONFIG_VISA. It evaluates the channel number, the instrument string and the auto-close
 * flag. Inside Sent it closes any VISA channel with that number, allocates a TVisa, opens it on
 * the instrument through OpenWhereAbortReaches, and hands it to the interpreter only on success.
 * ConcludeOpen then turns the code into the verdict, with a message naming the instrument.
 */
#include "statements/config/ConfigVisaCmd.h"

#include <new>

#include "channels/ChannelResults.h"
#include "channels/Visa.h"
#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {

TConfigVisaCmd::TConfigVisaCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr instrument,
                               ExpressionPtr autoClose)
    : TConfigCmd(interpreter),
      channel_(std::move(channel)),
      instrument_(std::move(instrument)),
      autoClose_(std::move(autoClose)) {}

bool TConfigVisaCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t slot = channel_->GetIntValue(kNoIndex);
    const std::string instrument = platform::ToUtf8(instrument_->GetStringValue(kNoIndex));
    // A missing auto-close expression means 1.
    const int32_t autoClose = autoClose_ ? autoClose_->GetIntValue(kNoIndex) : 1;
    const ResultCode code = Sent([&]() -> ResultCode {
        // Nothing is checked before this close, so any failure below leaves the slot without a
        // channel.
        interpreter.CloseVisaChannel(slot);
        std::unique_ptr<TVisa> visa(new (std::nothrow) TVisa);
        // nothrow turns a failed allocation into kOutOfMemory instead of an exception.
        if (!visa) return channel::kOutOfMemory;
        visa->SetAutoClose(autoClose);
        const ResultCode opened =
            OpenWhereAbortReaches(interpreter.VisaChannels(), *visa, [&] { return visa->Open(instrument); });
        return opened == result::kSuccess ? interpreter.AddVisaChannel(slot, std::move(visa)) : opened;
    });
    LogFormat(kLogStatement, true, "(%3d) CONFIG_VISA [%d] Instrument = %s\tSuccess = %d", Line(), slot,
              instrument.c_str(), Succeeded(code));
    return ConcludeOpen(code, channel::kVisaOpenFailed,
                        EngineStrings().Format16(EngineText::kCannotOpenInstrument, instrument.c_str()));
}

}  // namespace calvex
