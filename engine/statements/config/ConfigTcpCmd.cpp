/*
 * Runs the CONFIG_TCP statement. It first evaluates the channel number, the host, the port and the
 * auto-close flag. Inside Sent it closes any TCP channel with that number, builds a TTcp, opens it
 * through OpenWhereAbortReaches over the interpreter's TCP channel list, and registers it under
 * that number only if the open succeeds. ConcludeOpen then turns the result code into the
 * statement's verdict, using a message that names the host and port when the open fails.
 */
#include "statements/config/ConfigTcpCmd.h"

#include <new>

#include "channels/ChannelResults.h"
#include "channels/Tcp.h"
#include "interpreter/Interpreter.h"
#include "platform/TcpConnect.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {

namespace {
// Host used when the statement gives none; it is converted to UTF-8 like a given host.
constexpr const char16_t* kLocalHost = u"127.0.0.1";
}  // namespace

TConfigTcpCmd::TConfigTcpCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr host, ExpressionPtr port,
                             int32_t eol, ExpressionPtr autoClose)
    : TConfigCmd(interpreter),
      channel_(std::move(channel)),
      host_(std::move(host)),
      port_(std::move(port)),
      eol_(eol),
      autoClose_(std::move(autoClose)) {}

bool TConfigTcpCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t slot = channel_->GetIntValue(kNoIndex);
    const std::string host = platform::ToUtf8(host_ ? host_->GetStringValue(kNoIndex) : kLocalHost);
    const int32_t port = port_->GetIntValue(kNoIndex);
    const int32_t autoClose = autoClose_ ? autoClose_->GetIntValue(kNoIndex) : 1;
    const ResultCode code = Sent([&]() -> ResultCode {
        // Refused before the slot's channel is closed: the script keeps what it had.
        if (port < platform::kLowestTcpPort || port > platform::kHighestTcpPort) return channel::kBadValue;
        // The close comes before the allocation, so the old connection ends before the new one
        // begins. From here on, any failure leaves the slot with no channel.
        interpreter.CloseTcpChannel(slot);
        // nothrow makes a failed allocation return kOutOfMemory from the lambda instead of
        // throwing out of Sent.
        std::unique_ptr<TTcp> tcp(new (std::nothrow) TTcp);
        if (!tcp) return channel::kOutOfMemory;
        tcp->SetAutoClose(autoClose);
        const ResultCode opened =
            OpenWhereAbortReaches(interpreter.TcpChannels(), *tcp, [&] { return tcp->Open(host, port, eol_); });
        // Ownership passes to the interpreter only after a successful open; on any other code the
        // unique_ptr destroys the unopened channel here.
        return opened == result::kSuccess ? interpreter.AddTcpChannel(slot, std::move(tcp)) : opened;
    });
    LogFormat(kLogStatement, true, "(%3d) CONFIG_TCP [%d] Host = \"%s\", Port = %d, Eol = %d\tSuccess = %d", Line(),
              slot, host.c_str(), port, eol_, Succeeded(code));
    return ConcludeOpen(code, channel::kTcpNoSocket,
                        EngineStrings().Format16(EngineText::kCannotOpenTcp, host.c_str(), port));
}

}  // namespace calvex
