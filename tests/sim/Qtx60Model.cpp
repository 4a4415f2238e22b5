#include "Qtx60Model.h"

namespace qtxsim {

namespace {

// Digital inputs at 5-7, eight analog inputs from 8, no counters.
constexpr size_t kInputReportLength = 24;
// The status poll's UART buffer sizes: transmit, then receive.
constexpr size_t kTxBufferAt = 7;
constexpr size_t kRxBufferAt = 8;

}  // namespace

Qtx60Model::Qtx60Model() : Qtx80Model({{'j', 1}, {'j', 2}, {'h', 0}, {'i', 0}, {'l', 0}}) {}

// The QTX80's input report up to the eighth analog input is the QTX60's;
// its status report carries the UART buffer sizes.
std::vector<Bytes> Qtx60Model::OnPacket(const Bytes& packet) {
    std::vector<Bytes> replies = Qtx80Model::OnPacket(packet);
    for (Bytes& reply : replies) {
        if (reply.size() > kInputReportLength && reply[0] == 'i') reply.resize(kInputReportLength);
        if (reply.size() > kRxBufferAt && reply[0] == 'h') {
            reply[kTxBufferAt] = txBufferBytes_.load();
            reply[kRxBufferAt] = rxBufferBytes_.load();
        }
    }
    return replies;
}

void Qtx60Model::SetUartBuffers(uint8_t txBytes, uint8_t rxBytes) {
    txBufferBytes_.store(txBytes);
    rxBufferBytes_.store(rxBytes);
}

Bytes Qtx60Model::BoardInfoPacket(const BoardInfo& info) {
    Bytes p(24, 0);
    p[0] = 'm';
    p[1] = 0;
    p[2] = info.sequence;
    PutLong(p, 3, info.serial);
    PutWord(p, 7, static_cast<uint16_t>(info.boardType));
    p[9] = info.hardware;
    PutWord(p, 10, info.firmware);
    PutLong(p, 12, info.status);
    p[16] = info.detect ? 1 : 0;
    p[17] = 64;
    p[18] = 64;
    PutWord(p, 20, static_cast<uint16_t>(info.boardMv));
    return p;
}

Bytes Qtx60Model::BoardInfoReply(const Qtx80Model::BoardInfo& info) const {
    BoardInfo own;
    own.serial = info.serial;
    own.hardware = info.hardware;
    own.firmware = info.firmware;
    own.status = info.status;
    own.detect = info.detect;
    own.boardMv = info.supplyMv;
    own.sequence = info.sequence;
    return BoardInfoPacket(own);
}

// The command-line simulator starts this model as "qtx60".
namespace {
const bool kRegistered = [] {
    RegisterModel("qtx60", [] { return std::make_unique<Qtx60Model>(); });
    return true;
}();
}  // namespace

}  // namespace qtxsim
