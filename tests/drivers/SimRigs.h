// One board model's driver on its simulated board, for the tests that put
// the same operation to every model: the driver reaches its board over a
// pseudo-terminal (or loopback TCP), and the packets the board received
// are kept.
#pragma once

#include <memory>
#include <string>

#include "CardModel.h"
#include "Qtx80Fixture.h"
#include "Qtx80eModel.h"
#include "SimEntry.h"
#include "UsbOverPty.h"
#include "link/TransportFactory.h"
#include "platform/Text.h"
#include "qtx80e/Qtx80e.h"

namespace calvex::test {

// A driver on its simulated board, with the packets the board received.
// The driver goes before the board, the wire after it.
class Rig {
public:
    virtual ~Rig() = default;
    virtual TQtxDriver& Driver() = 0;
    // The simulated board, to silence it or let it answer again.
    virtual qtxsim::SimBoard& Simulator() = 0;
    const Wire& Packets() const { return wire_; }

protected:
    void Watch(qtxsim::SimBoard& board) {
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) { wire_.Add(p.bytes); });
    }

private:
    Wire wire_;
};

// A board the driver reaches by the entry's device path, a pseudo-terminal.
template <class Board, class Model>
class PtyRig : public Rig {
public:
    // `callbacks`: the host the driver reports to, none by default.
    explicit PtyRig(int32_t boardType, bool checksumMode = true, int32_t connectionKind = ConnectionComPort,
                    const TQtxDriverCallbacks& callbacks = {})
        : board_(std::make_unique<Model>(), checksumMode), callbacks_(callbacks) {
        Watch(board_);
        entry_ = testsupport::PtyEntry(board_.OpenPty(), boardType, connectionKind);
        driver_ = std::make_unique<Board>(&callbacks_, &entry_);
    }
    ~PtyRig() override {
        driver_->Abort(false);
        driver_.reset();
    }
    TQtxDriver& Driver() override { return *driver_; }
    qtxsim::SimBoard& Simulator() override { return board_; }

private:
    UsbOverPty usb_;  // for the boards that always open their USB device
    qtxsim::SimBoard board_;
    TQtxDriverCallbacks callbacks_;
    TesterConfigEntry entry_{};
    std::unique_ptr<Board> driver_;
};

// The QTX80E on loopback TCP: the transport factory sends the board's port
// to the simulator's.
class TcpRig : public Rig {
public:
    TcpRig() {
        Watch(board_);
        const int port = board_.ListenTcp();
        Transports().openTcp = [port](const std::string& host, int, int abortFd, OpenError& error) {
            return OpenTcpTransport(host, port, 2000, error, abortFd);
        };
        entry_.boardType = 5;
        platform::CopyTerminated(entry_.address, 100, u"127.0.0.1");
        driver_ = std::make_unique<TQtx80e>(&callbacks_, &entry_);
    }
    ~TcpRig() override {
        driver_->Abort(false);
        driver_.reset();
        Transports() = TransportFactory::Default();
    }
    TQtxDriver& Driver() override { return *driver_; }
    qtxsim::SimBoard& Simulator() override { return board_; }

private:
    qtxsim::SimBoard board_{std::make_unique<qtxsim::Qtx80eModel>(), true};
    TQtxDriverCallbacks callbacks_;
    TesterConfigEntry entry_{};
    std::unique_ptr<TQtx80e> driver_;
};

// A Jigbox card (`card` 1 to 3, board-type `code`) on its USB device.
template <class Card>
class CardRig : public Rig {
public:
    CardRig(int card, int32_t code, const TQtxDriverCallbacks& callbacks = {})
        : board_(std::make_unique<qtxsim::CardModel>(card, qtxsim::CardModel::InfoMode::Never), true),
          callbacks_(callbacks) {
        Watch(board_);
        entry_.boardType = code;
        entry_.connectionKind = ConnectionFtdiUsb;
        platform::CopyTerminated(entry_.address, 100, platform::ToUtf16(board_.OpenPty()));
        card_ = std::make_unique<Card>(&callbacks_, false, &entry_);
        card_->Start();
    }
    ~CardRig() override {
        card_->Abort(false);
        card_.reset();
    }
    TQtxDriver& Driver() override { return *card_; }
    qtxsim::SimBoard& Simulator() override { return board_; }

private:
    UsbOverPty usb_;
    qtxsim::SimBoard board_;
    TQtxDriverCallbacks callbacks_;
    TesterConfigEntry entry_{};
    std::unique_ptr<Card> card_;
};

}  // namespace calvex::test
