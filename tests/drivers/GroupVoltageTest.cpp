// CONFIG_DIGITAL_GROUP's voltage on every board that sends it in a 16-bit
// field, against each model's simulated board: a voltage outside the
// board's range is refused before anything goes out, one inside it still
// goes out as asked.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "CardModel.h"
#include "Qtx60Model.h"
#include "Qtx80Fixture.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "SimEntry.h"
#include "UsbOverPty.h"
#include "jigbox/JigboxCards.h"
#include "link/TransportFactory.h"
#include "platform/Text.h"
#include "qtx60/Qtx60.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

// One model's driver on its simulated board, with the packets the board
// received. The driver goes before the board, the wire after it.
class Rig {
public:
    virtual ~Rig() = default;
    virtual TQtxDriver& Driver() = 0;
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
    explicit PtyRig(int32_t boardType) {
        Watch(board_);
        entry_ = testsupport::PtyEntry(board_.OpenPty(), boardType);
        driver_ = std::make_unique<Board>(&callbacks_, &entry_);
    }
    ~PtyRig() override { Stop(); }
    TQtxDriver& Driver() override { return *driver_; }

private:
    void Stop() {
        driver_->Abort(false);
        driver_.reset();
    }

    UsbOverPty usb_;  // for the boards that always open their USB device
    qtxsim::SimBoard board_{std::make_unique<Model>(), true};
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
        Transports().openTcp = [port](const std::string& host, int, OpenError& error) {
            return OpenTcpTransport(host, port, 2000, error);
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

private:
    qtxsim::SimBoard board_{std::make_unique<qtxsim::Qtx80eModel>(), true};
    TQtxDriverCallbacks callbacks_;
    TesterConfigEntry entry_{};
    std::unique_ptr<TQtx80e> driver_;
};

// The QTX21, the Jigbox's first card, on its USB device.
class CardRig : public Rig {
public:
    CardRig() {
        Watch(board_);
        entry_.boardType = 8;
        entry_.connectionKind = ConnectionFtdiUsb;
        platform::CopyTerminated(entry_.address, 100, platform::ToUtf16(board_.OpenPty()));
        card_ = std::make_unique<TQtx21>(&callbacks_, false, &entry_);
        card_->Start();
    }
    ~CardRig() override {
        card_->Abort(false);
        card_.reset();
    }
    TQtxDriver& Driver() override { return *card_; }

private:
    UsbOverPty usb_;
    qtxsim::SimBoard board_{std::make_unique<qtxsim::CardModel>(1, qtxsim::CardModel::InfoMode::Never), true};
    TQtxDriverCallbacks callbacks_;
    TesterConfigEntry entry_{};
    std::unique_ptr<TQtx21> card_;
};

struct ModelCase {
    const char* name;
    std::function<std::unique_ptr<Rig>()> make;
    int32_t group;
    int32_t highestMv;
};

std::ostream& operator<<(std::ostream& out, const ModelCase& c) { return out << c.name; }

// The voltage of a group voltage packet: its last two bytes, low first.
int32_t VoltageOf(const Bytes& packet) { return packet[packet.size() - 2] | packet[packet.size() - 1] << 8; }

class GroupVoltage : public ::testing::TestWithParam<ModelCase> {};

TEST_P(GroupVoltage, OutsideTheBoardsRangeIsRefusedAndNothingGoesOut) {
    const ModelCase& model = GetParam();
    const std::unique_ptr<Rig> rig = model.make();
    TQtxDriver& driver = rig->Driver();
    ASSERT_TRUE(driver.LinkOpen());
    const size_t from = rig->Packets().Count();
    // Below 0, just above the range, and values a 16-bit field would cut.
    for (const int32_t mv : {-1, model.highestMv + 1, 65535, 65536, 70000})
        EXPECT_EQ(kHwBadValue, driver.ConfigDigitalGroup(model.group, mv, true)) << mv;
    for (const int32_t mv : {model.highestMv, 0})
        EXPECT_EQ(kHwOk, driver.ConfigDigitalGroup(model.group, mv, true)) << mv;
    // An awaited command has reached the board once it is acknowledged.
    std::vector<int32_t> sent;
    for (const Bytes& packet : rig->Packets().Since(from, Letter('b'))) sent.push_back(VoltageOf(packet));
    EXPECT_EQ(sent, (std::vector<int32_t>{model.highestMv, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Models, GroupVoltage,
    ::testing::Values(
        ModelCase{"QTX80", [] { return std::make_unique<PtyRig<TQtx80, qtxsim::Qtx80Model>>(1); }, 1, 24000},
        ModelCase{"QTX80U", [] { return std::make_unique<PtyRig<TQtx80u, qtxsim::Qtx80uModel>>(7); }, 6, 24000},
        ModelCase{"QTX80E", [] { return std::make_unique<TcpRig>(); }, 4, 24000},
        ModelCase{"QTX60", [] { return std::make_unique<PtyRig<TQtx60, qtxsim::Qtx60Model>>(4); }, 5, 15000},
        ModelCase{"QTX21", [] { return std::make_unique<CardRig>(); }, 101, 24000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
