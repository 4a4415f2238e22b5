// The other ends of the script's stream channels, for tests that run
// scripts against them: a TCP peer on the loopback, a pseudo-terminal COM
// peer and a device on the simulated QTX80's UART. Each records what it sent.
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>

#include "Peers.h"
#include "Qtx80Model.h"
#include "SettingsFolder.h"
#include "SimBoard.h"

namespace calvex::test {

// How long a peer waits for the connection the script opens.
constexpr int kPeerWaitMs = 10000;
// A board packet's payload: the UART's bytes go out in pieces of this.
constexpr size_t kUartPiece = 200;

// The other end of one script stream channel; what it sends is recorded
// here, in the order it went out.
class StreamPeer {
public:
    virtual ~StreamPeer() = default;
    // Sends `bytes`; false when the channel's other end is gone.
    bool Send(const std::string& bytes) {
        if (!Put(bytes)) return false;
        std::lock_guard<std::mutex> g(lock_);
        sent_ += bytes;
        return true;
    }
    virtual void Close() = 0;
    std::string Sent() const {
        std::lock_guard<std::mutex> g(lock_);
        return sent_;
    }

private:
    virtual bool Put(const std::string& bytes) = 0;
    mutable std::mutex lock_;
    std::string sent_;
};

class TcpStreamPeer final : public StreamPeer {
public:
    TcpStreamPeer() { server_.Mute(); }
    int Port() const { return server_.Port(); }
    void Close() override { server_.CloseClients(); }

private:
    bool Put(const std::string& bytes) override {
        if (!server_.WaitEvents(1, kPeerWaitMs)) return false;
        server_.SendToClients(bytes);
        return true;
    }
    EchoServer server_;
};

class ComStreamPeer final : public StreamPeer {
public:
    explicit ComStreamPeer(SettingsFolder& settings) {
        settings.WriteMachine("[Ports]\nCOM4=" + pty_.DevicePath() + "\n");
    }
    void Close() override { pty_.Hangup(); }

private:
    bool Put(const std::string& bytes) override {
        try {
            pty_.Write(bytes);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    Pty pty_;
};

// A device on one of the board's serial lines: its bytes reach the board in
// the packets `packet` makes (the QTX80's UART by default). It cannot hang
// up; a close leaves it silent.
class UartStreamPeer final : public StreamPeer {
public:
    using PacketOf = qtxsim::Bytes (*)(const qtxsim::Bytes&);
    explicit UartStreamPeer(qtxsim::SimBoard& board, PacketOf packet = qtxsim::Qtx80Model::UartPacket)
        : board_(board), packet_(packet) {}
    void Close() override {}

private:
    bool Put(const std::string& bytes) override {
        for (size_t at = 0; at < bytes.size(); at += kUartPiece) {
            const std::string piece = bytes.substr(at, kUartPiece);
            board_.SendPacket(packet_(qtxsim::Bytes(piece.begin(), piece.end())));
        }
        return true;
    }
    qtxsim::SimBoard& board_;
    PacketOf packet_;
};

}  // namespace calvex::test
