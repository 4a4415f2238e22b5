/*
 * Extends the QTX80 model with the QTX80E's command lengths and layouts. LengthFits checks the
 * QTX80E's own letters and 'm' sub-commands first and falls back to the base for the rest. OnMulti
 * handles the CAN status poll, USB switching, CAN configuration and transmission, and SPI
 * configuration and transmission, and passes any other sub-command to the base. The SPI and drop
 * counters are atomic countdowns that the test arms and each packet uses up.
 */
#include "Qtx80eModel.h"

namespace qtxsim {

namespace {

// What one 'm' 8 reply carries within the link's frame limit.
constexpr size_t kMaxSpiReply = 248;

// Counts one of `left` down; false when none was left.
bool TakeOne(std::atomic<int>& left) {
    int now = left.load();
    // compare_exchange_weak reloads now when it fails, so the loop retries until it takes one or
    // finds none left. Zero or a negative count is left unchanged.
    while (now > 0 && !left.compare_exchange_weak(now, now - 1)) {}
    return now > 0;
}

// Commands of the QTX80E from letter to checksum.
int FixedLength(const Bytes& p) {
    switch (p[0]) {
    case 'a': return 9;
    case 'b': return 7;
    case 'c': return 11;
    case 'd': return 7;
    // A result of 0 means the letter has no QTX80E-specific length.
    default: return 0;
    }
}

int MultiLength(const Bytes& p) {
    switch (p[1]) {
    case 7: return 4;
    case 8: return 13;
    case 13: return 10;
    case 14: return 18;
    case 15: return 18;
    // The length follows byte 4, so 3 data bytes give 10. -1 never matches, so a payload too short
    // to hold byte 4 is malformed.
    case 16: return p.size() > 4 ? p[4] + 7 : -1;
    default: return 0;
    }
}

}  // namespace

// The CAN status poll 'm' 7 sits between 'h' and 'i' in the idle order.
Qtx80eModel::Qtx80eModel() : Qtx80Model({{'j', 1}, {'j', 2}, {'j', 3}, {'h', 0}, {'m', 7}, {'i', 0}, {'l', 0}}) {}

bool Qtx80eModel::LengthFits(const Bytes& p) const {
    const int n = static_cast<int>(p.size()) + 1;
    if (const int fixed = FixedLength(p); fixed > 0) return n == fixed;
    if (p[0] == 'm' && p.size() > 1) {
        if (const int multi = MultiLength(p); multi != 0) return n == multi;
    }
    return Qtx80Model::LengthFits(p);
}

Bytes Qtx80eModel::SupplyReport(uint8_t sequence, uint8_t supply) const {
    // The QTX80's fields, state bits moved before the current.
    const Bytes q = Qtx80Model::SupplyReport(sequence, supply);
    // Out-of-range supplies keep the base's zero fields. The state byte now comes before the
    // current's low and high bytes.
    return {'j', sequence, supply, q[5], q[3], q[4]};
}

Bytes Qtx80eModel::BoardInfoPacket(const BoardInfo& info) {
    Bytes p(26, 0);
    p[0] = 'm';
    p[1] = 0;
    p[2] = info.sequence;
    // Hardware moves to byte 3 and the serial to bytes 4 to 7. Bytes 8 and 9 stay zero.
    p[3] = info.hardware;
    PutLong(p, 4, info.serial);
    PutStatusBody(p, info);
    return p;
}

std::vector<Bytes> Qtx80eModel::Acknowledged(uint8_t sequence) const {
    if (IgnoringCommands()) return {};
    return {Acknowledge(sequence)};
}

std::vector<Bytes> Qtx80eModel::OnMulti(const Bytes& packet) {
    const uint8_t sequence = packet[2];
    switch (packet[1]) {
    case 7: {
        // The CAN status goes through IdleReply, so a queued CAN frame can take its place.
        CheckPollOrder(packet);
        Bytes status{'m', 7, sequence, 0, 0, 0, 0, 0};
        PutLong(status, 4, canErrors_.load());
        return {IdleReply(packet, std::move(status))};
    }
    case 8: return OnUsbSwitch(packet);
    case 13: canConfigured_.store(true); return Acknowledged(sequence);
    case 14: return OnCanTransmit(packet);
    case 15: spiFlags_.store(packet[16]); return Acknowledged(sequence);
    case 16: return OnSpiTransmit(packet);
    default: return Qtx80Model::OnMulti(packet);
    }
}

std::vector<Bytes> Qtx80eModel::OnCanTransmit(const Bytes& packet) {
    CanTransmit frame;
    frame.channel = packet[3];
    frame.identifier =
        static_cast<uint32_t>(packet[4] | packet[5] << 8 | packet[6] << 16) | static_cast<uint32_t>(packet[7]) << 24;
    frame.length = packet[8];
    // All 8 data bytes are copied, whatever the length byte says.
    std::copy(packet.begin() + 9, packet.begin() + 17, frame.bytes.begin());
    {
        std::lock_guard<std::mutex> g(lock_);
        lastCan_ = frame;
    }
    canTransmits_.fetch_add(1);
    return Acknowledged(packet[2]);
}

std::vector<Bytes> Qtx80eModel::OnSpiTransmit(const Bytes& packet) {
    Bytes reply{'m', 8, packet[2], 0, 0};
    {
        std::lock_guard<std::mutex> g(lock_);
        // The data is recorded before the ignore check, so LastSpiData changes even when no reply
        // is sent.
        lastSpiData_.assign(packet.begin() + 5, packet.begin() + 5 + packet[4]);
        reply[4] = static_cast<uint8_t>(spiReply_.size());
        reply.insert(reply.end(), spiReply_.begin(), spiReply_.end());
    }
    if (IgnoringCommands()) return {};
    // Losing data takes priority over acknowledging first. Each uses up one count from its own
    // counter.
    if (TakeOne(spiDataToLose_)) return {Acknowledge(packet[2])};
    if (TakeOne(spiAcknowledgedFirst_)) return {Acknowledge(packet[2]), reply};
    return {reply};
}

void Qtx80eModel::SetSpiReply(const Bytes& bytes) {
    std::lock_guard<std::mutex> g(lock_);
    // The reply is cut to kMaxSpiReply bytes, so the length byte at 4 always fits.
    spiReply_.assign(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), kMaxSpiReply));
}

void Qtx80eModel::QueueCanFrame(uint32_t identifier, const Bytes& data) {
    QueueUnsolicited(CanFramePacket(identifier, data));
}

Bytes Qtx80eModel::CanFramePacket(uint32_t identifier, const Bytes& data) {
    // The sequence at byte 2 stays 0 until IdleReply fills it in. The identifier is at bytes 4 to
    // 7 and the length at byte 8.
    Bytes p{'m', 6, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(data.size())};
    PutLong(p, 4, identifier);
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

bool Qtx80eModel::DisconnectNow() {
    int left = dropAfter_.load();
    while (left > 0 && !dropAfter_.compare_exchange_weak(left, left - 1)) {}
    // This is true only on the call that takes the count from 1 to 0: after
    // DropConnectionAfter(2), the second call returns true. The default of -1 never drops.
    return left == 1;
}

Qtx80eModel::CanTransmit Qtx80eModel::LastCanTransmit() const {
    std::lock_guard<std::mutex> g(lock_);
    return lastCan_;
}

Bytes Qtx80eModel::LastSpiData() const {
    std::lock_guard<std::mutex> g(lock_);
    return lastSpiData_;
}

namespace {
const bool kRegistered = [] {
    RegisterModel("qtx80e", [] { return std::make_unique<Qtx80eModel>(); });
    return true;
}();
}  // namespace

}  // namespace qtxsim
