// Feeds arbitrary reply packets to the QTX80E's and the QTX80U's reply
// decoders. The input is a run of packets, each a length byte and that many
// bytes; every packet gets a valid checksum so that the decoders behind the
// checksum test are reached. Each input starts from fresh drivers (the
// QTX80E with its CAN channel configured, so CAN status replies pass), and
// what the replies left behind is read back and checked for bounds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzPackets.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"

namespace {

using fuzz::Bytes;
using fuzz::Packets;

void Feed(calvex::TQtx80Family& driver, const std::vector<Bytes>& packets) {
    for (const Bytes& p : packets) driver.DispatchReply(p.data(), static_cast<int32_t>(p.size()));
}

void CheckQtx80e(const std::vector<Bytes>& packets) {
    calvex::TQtx80e driver(nullptr, nullptr);
    driver.ConfigCan(1, 125000, false, false);
    // A transfer awaits its data: the 'm' 8 replies answering it are taken.
    const uint8_t probe = 0;
    driver.SpiTransmit(1, &probe, 1, -1);
    Feed(driver, packets);
    const uint8_t* bytes = nullptr;
    int32_t count = -1;
    const calvex::ThwError_t spi = driver.SpiReceive(1, &bytes, &count);
    if (spi != calvex::kHwOk && spi != calvex::kHwRxTimeout) std::abort();
    if (count < 0 || count > 255 || bytes == nullptr) std::abort();
    volatile uint8_t sink = 0;
    for (int32_t i = 0; i < count; ++i) sink = sink + bytes[i];
    calvex::TCanMessage message;
    while (driver.CanReceive(1, 0, &message) == calvex::kHwOk) {
        if (message.length > calvex::qtx80e::kMaxCanData) std::abort();
    }
    for (int32_t input = 1; input <= driver.GetDigitalInputCount(); ++input) {
        const calvex::TReading bit = driver.TestDigital(input, calvex::TSample::AtHand);
        // A level, or no value where no report holds the input.
        if (bit.Ok() && (bit.value < 0 || bit.value > 1)) std::abort();
    }
}

void CheckQtx80u(const std::vector<Bytes>& packets) {
    calvex::TQtx80u driver(nullptr, nullptr);
    Feed(driver, packets);
    const int32_t id = driver.GetExpansionBoardId(0);
    if (id < INT16_MIN || id > INT16_MAX) std::abort();
    if (driver.Description().size() > 255) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StopDriversClock();
    const std::vector<Bytes> packets = Packets(data, size, true);
    CheckQtx80e(packets);
    CheckQtx80u(packets);
    return 0;
}
