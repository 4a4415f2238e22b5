// Points an engine's configuration entry at a simulated board: its
// pseudo-terminal, or for a model on TCP its loopback port, to which the
// link's TCP opener is sent whatever host the entry names.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "SimBoard.h"
#include "link/TransportFactory.h"
#include "platform/Text.h"
#include "shared/TesterConfigEntry.h"

namespace calvex::test {

inline void AttachSimBoard(TesterConfigEntry& entry, qtxsim::SimBoard& board, int32_t boardType, int32_t connectionKind,
                           bool tcp = false) {
    entry.boardType = boardType;
    entry.connectionKind = connectionKind;
    if (tcp) {
        const int port = board.ListenTcp();
        ASSERT_GT(port, 0);
        Transports().openTcp = [port](const std::string& host, int, int abortFd, OpenError& error) {
            return OpenTcpTransport(host, port, 2000, error, abortFd);
        };
        platform::CopyTerminated(entry.address, 100, u"127.0.0.1");
        return;
    }
    const std::string pty = board.OpenPty();
    ASSERT_FALSE(pty.empty());
    platform::CopyTerminated(entry.address, 100, platform::ToUtf16(pty));
}

}  // namespace calvex::test
