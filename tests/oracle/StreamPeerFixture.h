// The fixture of the tests that run scripts against a stream peer: it makes
// the board whose serial line the peer is on (none for TCP and COM),
// attaches it before the run and waits for its connection, makes the peer
// and writes the channel's configuration.
#pragma once

#include <memory>
#include <string>

#include "CardModel.h"
#include "Qtx80Model.h"
#include "ScriptFixture.h"
#include "SettingsFolder.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "StreamPeers.h"
#include "UsbOverPty.h"

namespace calvex::test {

// TCP on the loopback, a pseudo-terminal COM port, the QTX80's UART and the
// QTX22's RS485.
enum class Stream { Tcp, Com, Uart, Rs485 };

class StreamPeerFixture : public ScriptFixture {
protected:
    explicit StreamPeerFixture(Stream stream) : stream_(stream) {
        if (stream == Stream::Uart)
            board = std::make_unique<qtxsim::SimBoard>(std::make_unique<qtxsim::Qtx80Model>(), true);
        if (stream == Stream::Rs485)
            board = std::make_unique<qtxsim::SimBoard>(std::make_unique<qtxsim::CardModel>(2), true);
    }
    void ConfigureBoard(TesterConfigEntry& entry) override {
        if (stream_ == Stream::Uart)
            AttachSimBoard(entry, *board, 1, ConnectionComPort);
        else if (stream_ == Stream::Rs485)
            AttachSimBoard(entry, *board, 9, ConnectionFtdiUsb);
        else
            ScriptFixture::ConfigureBoard(entry);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        if (board) {
            ASSERT_TRUE(recorder.WaitForConnected(true));
        }
    }

    std::unique_ptr<StreamPeer> MakePeer() {
        switch (stream_) {
        case Stream::Tcp: return std::make_unique<TcpStreamPeer>();
        case Stream::Com: return std::make_unique<ComStreamPeer>(settings);
        case Stream::Uart: return std::make_unique<UartStreamPeer>(*board);
        case Stream::Rs485: break;
        }
        return std::make_unique<UartStreamPeer>(*board, qtxsim::CardModel::Rs485Packet);
    }
    // The channel's configuration statement, lines ending in CRLF.
    std::string Config(const StreamPeer& peer) const {
        switch (stream_) {
        case Stream::Tcp:
            return "CONFIG_TCP [1] HOST = \"127.0.0.1\", PORT = " +
                   std::to_string(static_cast<const TcpStreamPeer&>(peer).Port()) + ", EOL = CRLF;";
        case Stream::Com: return "CONFIG_COM [4] BAUDRATE = 115200, EOL = CRLF;";
        case Stream::Uart:
            return "CONFIG_SERIAL [1] BAUDRATE = 38400, PARITY = NONE, TXMODE = MANUAL, RXMODE = MANUAL, "
                   "RXTHRESHOLD = 1, RXTIMEOUT = 0, STXMODE = OFF, EOL = CRLF;";
        case Stream::Rs485: break;
        }
        return "CONFIG_RS485 [201] BAUDRATE = 38400, PARITY = NONE, RXTHRESHOLD = 1, RXTIMEOUT = 0, EOL = CRLF;";
    }

    SettingsFolder settings;
    UsbOverPty usb;  // the QTX22 opens its USB device
    std::unique_ptr<qtxsim::SimBoard> board;

private:
    Stream stream_;
};

}  // namespace calvex::test
