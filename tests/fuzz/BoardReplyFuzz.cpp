// Feeds arbitrary reply packets to the QTX60's, the QTX50's and the three
// Jigbox cards' reply decoders. The first byte picks the board; the rest is
// a run of packets, each a length byte and that many bytes. Boards that
// check a checksum get a valid one, so that the decoders behind it are
// reached. Each input starts from a fresh driver with its serial channels
// configured; what the replies left behind is read back and checked for
// bounds.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzPackets.h"
#include "base/CanMessage.h"
#include "jigbox/JigboxCards.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"

namespace {

using fuzz::Bytes;
using fuzz::Packets;

// Each packet in a buffer of its exact size, so that a read past it is caught.
void Feed(calvex::TQtxDriver& driver, const std::vector<Bytes>& packets) {
    for (const Bytes& p : packets) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[p.size() + 1]);
        std::copy(p.begin(), p.end(), exact.get());
        driver.DispatchReply(p.empty() ? nullptr : exact.get(), static_cast<int32_t>(p.size()));
    }
}

// Reads what the replies left in the readings and the serial rings of the
// resources numbered first..first+count-1.
void ReadBack(calvex::TQtxDriver& driver, int32_t first) {
    volatile int32_t sink = 0;
    for (int32_t n = first; n < first + driver.GetDigitalInputCount(); ++n)
        sink = sink + driver.TestDigital(n, calvex::TSample::AtHand).value;
    for (int32_t n = first; n < first + driver.GetAnalogInputCount(); ++n)
        sink = sink + driver.TestAnalog(n, calvex::TSample::AtHand).value;
    for (int32_t n = first; n < first + driver.GetSupplyCount(); ++n)
        sink = sink + driver.TestSupplyCurrent(n, calvex::TSample::AtHand).value;
    uint8_t buffer[300];
    for (int32_t channel = first; channel < first + 2; ++channel) {
        int32_t count = sizeof buffer;
        if (driver.UartRead(channel, 0, buffer, &count, sizeof buffer) == calvex::kHwOk &&
            (count < 0 || count > static_cast<int32_t>(sizeof buffer)))
            std::abort();
    }
}

void CheckQtx60(const uint8_t* data, size_t size) {
    calvex::TQtx60 driver(nullptr, nullptr);
    driver.ConfigSerial(1, 9600, 0, 0, 0, 1, 1, 0, 0, false);
    driver.ConfigExtIo(8, 8, false);
    Feed(driver, Packets(data, size, true));
    ReadBack(driver, 1);
}

void CheckQtx50(const uint8_t* data, size_t size) {
    calvex::TQtx50 driver(nullptr, nullptr);
    driver.ConfigSerial(1, 9600, 0, 0, 0, 1, 1, 0, 0, false);
    driver.ConfigExtIo(8, 8, false);
    Feed(driver, Packets(data, size, false));
    ReadBack(driver, 1);
    (void)driver.BoardVoltage();
}

template <class Card>
void CheckCard(const uint8_t* data, size_t size) {
    Card card(nullptr, false, nullptr);
    const int32_t first = card.Shape().card * 100 + 1;
    card.ConfigSerial(first, 9600, 0, 0, 0, 1, 1, 0, 0, false);
    if (card.Shape().busChannels) {
        card.ConfigCan(first, 125000, false, false);
        card.ConfigRs485(first, 9600, 0, 1, 1, 0, false);
    }
    Feed(card, Packets(data, size, true));
    ReadBack(card, first);
    (void)card.GetSupplyState(first, calvex::TSample::AtHand);
    if (!card.Shape().busChannels) return;
    calvex::TCanMessage message;
    for (int i = 0; i < 1000 && card.CanReceive(first, 0, &message) == calvex::kHwOk; ++i) {
        if (message.length > sizeof message.data) std::abort();
    }
    uint8_t buffer[300];
    int32_t count = sizeof buffer;
    if (card.Rs485Read(first, 0, buffer, &count, sizeof buffer) == calvex::kHwOk &&
        (count < 0 || count > static_cast<int32_t>(sizeof buffer)))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StopDriversClock();
    if (size == 0) return 0;
    using Check = void (*)(const uint8_t*, size_t);
    static const Check kBoards[] = {CheckQtx60, CheckQtx50, CheckCard<calvex::TQtx21>, CheckCard<calvex::TQtx22>,
                                    CheckCard<calvex::TQtx23>};
    kBoards[data[0] % std::size(kBoards)](data + 1, size - 1);
    return 0;
}
