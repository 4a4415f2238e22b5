/*
 * Simulates one test card for a host. OnPacket checks each payload's length with LengthFits and
 * counts misfits. It then answers polls with reports built from the state the test sets, drops
 * resets and commands that get no reply, and acknowledges the rest unless commands are ignored.
 * 'm' packets go through OnMulti, where an I2C command takes its result from i2c_. Settings and
 * supply state sit under lock_; counters and the ignore flag are atomics, and infoSent_ is touched
 * only from OnPacket.
 */
#include "CardModel.h"

#include <algorithm>
#include <optional>

#include "SimBytes.h"

namespace qtxsim {

namespace {

constexpr int kAnalogInputs[] = {4, 2, 8};
constexpr uint8_t kIdentificationMark = 0xFE;
constexpr int kFirstCardType = 8;
constexpr size_t kLocationOffset = 8;
constexpr size_t kLocationField = 32;

}  // namespace

CardModel::CardModel(int card, InfoMode mode) : card_(card), mode_(mode) {}

// Lengths from the letter to the checksum; the payload is one shorter.
bool CardModel::LengthFits(const Bytes& p) const {
    // n adds the frame's checksum byte, so an 'a' payload of 8 bytes gives n 9. OnPacket rejects
    // empty packets before this. 'c' and 'g' fail on card 3, 'd' on card 2, and 'm' on any card
    // but 2.
    const size_t n = p.size() + 1;
    switch (p[0]) {
    case 'a': return n == 9;
    case 'b': return n == 7;
    case 'c': return n == 11 && card_ != 3;
    case 'd': return n == 7 && card_ != 2;
    case 'e': return n == 6;
    case 'f': return n == 5;
    case 'g': return n >= 5 && n <= 4 + 64 + 2 && card_ != 3;
    case 0x60: return n == 3;
    case 'h': return n == 3;
    case 'i': return n == 3;
    // 'j' and 'k' are accepted only when byte 2 is 1.
    case 'j': return n == 4 && p[2] == 1;
    case 'k': return n == 5 && p[2] == 1;
    case 'm':
        if (card_ != 2 || p.size() < 2) return false;
        switch (p[1]) {
        // An I2C command whose byte 4 is 3 is one byte longer.
        case 5: return n == (p.size() > 4 && p[4] == 3 ? 8u : 7u);
        case 11: return n == 14;
        case 12: return n >= 6;
        case 13: return n == 10;
        case 14: return n == 18;
        default: return false;
        }
    default: return false;
    }
}

std::vector<Bytes> CardModel::OnPacket(const Bytes& packet) {
    if (packet.empty() || !LengthFits(packet)) {
        malformed_.fetch_add(1);
        return {};
    }
    // Every accepted length reaches this index: 'm' keeps its sequence at 2, all others at 1.
    const uint8_t sequence = packet[0] == 'm' ? packet[2] : packet[1];
    switch (packet[0]) {
    case 'h':
        polls_.fetch_add(1);
        // In this mode 'h' gets only the info packet, carrying its sequence, and no 'o'.
        if (mode_ == InfoMode::OnStatusPoll) return {InfoPacket(sequence)};
        return WithInfoOnce({{'o', sequence}});
    case 'i': polls_.fetch_add(1); return WithInfoOnce({InputReport(sequence)});
    case 'j': polls_.fetch_add(1); return WithInfoOnce({SupplyReport(sequence)});
    case 0x60:
        // A reset switches the supply off and is counted even while commands are ignored; it never
        // gets a reply.
        resets_.fetch_add(1);
        SwitchSupply(false);
        return {};
    case 'd':
    case 'e':
    case 'k': return {};
    case 'm': return OnMulti(packet);
    default: break;
    }
    // Polls and resets are served above, so ignoring affects only acknowledged commands, and an
    // ignored 'f' leaves the supply as it was.
    if (ignoreCommands_.load()) return {};
    if (packet[0] == 'f') SwitchSupply(packet[3] != 0);
    return {{'o', sequence}};
}

void CardModel::SwitchSupply(bool on) {
    std::lock_guard<std::mutex> g(lock_);
    supplyOn_ = on;
}

std::vector<Bytes> CardModel::OnMulti(const Bytes& packet) {
    if (ignoreCommands_.load()) return {};
    const uint8_t sequence = packet[2];
    if (packet[1] != 5) return {{'o', sequence}};
    const std::optional<uint8_t> result = i2c_.Transfer();
    // A lost I2C reply leaves the command unanswered, though the transfer is still counted.
    if (!result) return {};
    return {{'m', 1, sequence, 0, 0, *result}};
}

std::vector<Bytes> CardModel::WithInfoOnce(std::vector<Bytes> replies) {
    // In Once mode the info packet, with sequence 0, follows the first poll reply only; infoSent_
    // is never reset.
    if (mode_ == InfoMode::Once && !infoSent_) {
        infoSent_ = true;
        replies.push_back(InfoPacket(0));
    }
    return replies;
}

Bytes CardModel::InputReport(uint8_t sequence) const {
    // Card 1 gives 4 analog words in 14 bytes and card 3 gives 8 in 22; digital inputs sit at 5,
    // words from 6.
    const int analog = kAnalogInputs[card_ - 1];
    Bytes p(6 + 2 * static_cast<size_t>(analog), 0);
    p[0] = 'i';
    p[1] = sequence;
    std::lock_guard<std::mutex> g(lock_);
    p[5] = digital_;
    for (int k = 0; k < analog; ++k) StoreWord(p, 6 + 2 * static_cast<size_t>(k), analog_[static_cast<size_t>(k)]);
    return p;
}

// 'j' 1: the flags at 3 (bit 0 on), the current at 4-5; nothing flows
// while the supply is off.
Bytes CardModel::SupplyReport(uint8_t sequence) const {
    Bytes p{'j', sequence, 1, 0, 0, 0};
    std::lock_guard<std::mutex> g(lock_);
    p[3] = supplyOn_ ? 1 : 0;
    // A negative load passes through the 16-bit cast as two's complement.
    StoreWord(p, 4, static_cast<uint16_t>(supplyOn_ ? loadMa_ : 0));
    return p;
}

// 'm' 0: hardware 3, serial 4-7, firmware 10-11, detect 16 bit 0, byte 19.
Bytes CardModel::InfoPacket(uint8_t sequence) const {
    Bytes p(20, 0);
    p[0] = 'm';
    p[1] = 0;
    p[2] = sequence;
    std::lock_guard<std::mutex> g(lock_);
    p[3] = info_.hardware;
    StoreLong(p, 4, info_.serial);
    StoreWord(p, 10, info_.firmware);
    p[16] = info_.detect ? 1 : 0;
    return p;
}

Bytes CardModel::UartPacket(const Bytes& data) {
    Bytes p{'g'};
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

Bytes CardModel::Rs485Packet(const Bytes& data) {
    Bytes p{'m', 5};
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

Bytes CardModel::CanPacket(uint8_t sequence, uint32_t identifier, const Bytes& data, uint8_t length) {
    Bytes p{'m', 6, sequence, 0, 0, 0, 0, 0, length};
    StoreLong(p, 4, identifier);
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

void CardModel::SetDigitalInputs(uint8_t bits) {
    std::lock_guard<std::mutex> g(lock_);
    digital_ = bits;
}

void CardModel::SetAnalogInput(int index, uint16_t mv) {
    std::lock_guard<std::mutex> g(lock_);
    // at() throws for an index outside 0 to 7.
    analog_.at(static_cast<size_t>(index)) = mv;
}

void CardModel::SetLoad(int16_t currentMa) {
    std::lock_guard<std::mutex> g(lock_);
    loadMa_ = currentMa;
}

bool CardModel::SupplyOn() const {
    std::lock_guard<std::mutex> g(lock_);
    return supplyOn_;
}

void CardModel::SetLocation(const std::string& location) {
    std::lock_guard<std::mutex> g(lock_);
    // At most 31 characters leave the last byte of the zero-filled 32-byte field as the
    // terminating NUL.
    location_ = location.substr(0, kLocationField - 1);
}

Bytes CardModel::Identification() const {
    Bytes p(kLocationOffset + kLocationField, 0);
    p[0] = kIdentificationMark;
    // Card 1 gives type 8, card 3 gives 10.
    p[2] = static_cast<uint8_t>(kFirstCardType + card_ - 1);
    std::lock_guard<std::mutex> g(lock_);
    StoreLong(p, 4, info_.serial);
    std::copy(location_.begin(), location_.end(), p.begin() + kLocationOffset);
    return p;
}

void CardModel::SetInfo(const Info& info) {
    std::lock_guard<std::mutex> g(lock_);
    info_ = info;
}

// The command-line simulator starts the cards as "qtx21", "qtx22", "qtx23".
namespace {
// Each factory builds a new card in the default OnStatusPoll mode; the flag only forces
// registration at static initialisation.
const bool kRegistered = [] {
    for (int card = 1; card <= 3; ++card)
        RegisterModel("qtx2" + std::to_string(card), [card] { return std::make_unique<CardModel>(card); });
    return true;
}();
}  // namespace

}  // namespace qtxsim
