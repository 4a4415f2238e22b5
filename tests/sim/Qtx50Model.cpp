/*
 * Simulates a QTX50 test board answering single-letter packets. OnPacket checks each packet's
 * length with LengthFits and counts failures as malformed. 'V' returns status, and 'T' stores the
 * outputs and returns inputs. Configuration letters store the packet in lastConfig_ and are
 * acknowledged with '['; a '\' packet also returns its input bytes first. In wired-back mode, the
 * inputs mirror the last outputs. The last 'U' and '\' packets also shape later input replies.
 */
#include "Qtx50Model.h"

#include <numeric>

#include "SimBytes.h"

namespace qtxsim {

namespace {

// The position of a letter here is its slot in lastConfig_.
constexpr uint8_t kConfigLetters[] = {'Q', 'S', 'U', 'R', '\\'};

// Returns -1 for letters that are not configuration packets, such as 'V', 'T' and 'Z'.
int ConfigIndex(uint8_t letter) {
    for (int i = 0; i < 5; ++i)
        if (kConfigLetters[i] == letter) return i;
    return -1;
}

bool SumsToZero(const Bytes& p) { return static_cast<uint8_t>(std::accumulate(p.begin(), p.end(), 0u)) == 0; }

}  // namespace

bool Qtx50Model::LengthFits(const Bytes& p) const {
    switch (p[0]) {
    case 'V': return p.size() == 2 && p[1] == 0xAA;
    case 'T': return p.size() == 23;
    case 'Q': return p.size() == 10;
    case 'S': return p.size() == 7;
    case 'U': return p.size() == 3;
    case 'R': return p.size() == 10;
    // The packet must be 4 bytes longer than the count in byte 2 and sum to zero modulo 256. A
    // count of 2, for example, needs 6 bytes.
    case '\\': return p.size() >= 4 && p.size() == p[2] + 4u && SumsToZero(p);
    case 'Z': return p.size() >= 2 && p.size() <= 31;
    default: return false;
    }
}

std::vector<Bytes> Qtx50Model::OnPacket(const Bytes& packet) {
    if (packet.empty() || !LengthFits(packet)) {
        malformed_.fetch_add(1);
        return {};
    }
    switch (packet[0]) {
    case 'V': return {StatusReply()};
    case 'T': {
        std::lock_guard<std::mutex> g(lock_);
        // Stored before the withholding check, so LastOutputs changes even when no reply is sent.
        lastOutputs_ = packet;
    }
        if (withholdReadings_.load()) return {};
        return {InputReply()};
    case 'Z': return {};
    default: break;
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        // Only configuration letters get here after LengthFits, so ConfigIndex cannot return -1.
        lastConfig_[static_cast<size_t>(ConfigIndex(packet[0]))] = packet;
    }
    if (packet[0] == '\\') return Acknowledged(packet[0], withholdReadings_.load() ? Bytes{} : ExtensionReply(packet));
    return Acknowledged(packet[0]);
}

// Can return an empty list if the reply is withheld and the ack is suppressed for this letter or
// for all letters.
std::vector<Bytes> Qtx50Model::Acknowledged(uint8_t letter, Bytes before) const {
    std::vector<Bytes> replies;
    if (!before.empty()) replies.push_back(std::move(before));
    if (!withholdAcks_.load() && withheldLetter_.load() != letter) replies.push_back({'['});
    return replies;
}

// The 'T' packet: eight analog outputs (words from byte 1), five group
// bytes (from byte 17). 'U': bit 0 supply 1, bit 1 supply 2.
Bytes Qtx50Model::InputReply() const {
    Bytes p(25, 0);
    p[0] = 'T';
    std::lock_guard<std::mutex> g(lock_);
    // In wired-back mode, the analog words and the low digital byte come from the last 'T' packet.
    const bool wired = wiredBack_.load() && lastOutputs_.size() == 23;
    uint32_t digital = wired ? (digital_ & ~0xFFu) | lastOutputs_[21] : digital_;
    const Bytes& extension = lastConfig_[static_cast<size_t>(ConfigIndex('\\'))];
    // A stored '\' packet with a nonzero count puts its first output byte into digital bits 8 to
    // 15.
    if (wired && extension.size() > 4 && extension[2] > 0)
        digital = (digital & ~0xFF00u) | static_cast<uint32_t>(extension[3]) << 8;
    for (int i = 0; i < 3; ++i) p[1 + i] = static_cast<uint8_t>(digital >> (8 * i));
    for (size_t i = 0; i < analog_.size(); ++i) {
        const uint16_t mv = wired ? static_cast<uint16_t>(lastOutputs_[1 + 2 * i] | lastOutputs_[2 + 2 * i] << 8)
                                  : static_cast<uint16_t>(analog_[i]);
        StoreWord(p, 4 + 2 * i, mv);
    }
    for (size_t i = 0; i < current_.size(); ++i) StoreWord(p, 20 + 2 * i, static_cast<uint16_t>(SupplyCurrent(i)));
    return p;
}

int16_t Qtx50Model::SupplyCurrent(size_t supply) const {
    const Bytes& switches = lastConfig_[static_cast<size_t>(ConfigIndex('U'))];
    // Supply n is on when bit n of the last 'U' byte 1 is set. For example, 0x02 turns on supply
    // index 1 only. When a supply is on, a nonzero load replaces the set current.
    const bool on = switches.size() > 1 && ((switches[1] >> supply) & 1) != 0;
    return on && load_[supply] != 0 ? load_[supply] : current_[supply];
}

// Byte 2 bit 0 is 0 while a board is detected.
Bytes Qtx50Model::StatusReply() const {
    Bytes p(12, 0);
    p[0] = 'V';
    std::lock_guard<std::mutex> g(lock_);
    p[1] = status_.status;
    p[2] = status_.detect ? 0 : 1;
    StoreWord(p, 3, status_.firmware);
    p[6] = 30;
    p[7] = 30;
    StoreWord(p, 9, static_cast<uint16_t>(status_.boardMv));
    return p;
}

// The '\' packet: input count, output count, the output bytes, check byte.
Bytes Qtx50Model::ExtensionReply(const Bytes& packet) const {
    const uint8_t count = packet[1];
    // The trailing check byte is left out of the outputs.
    const Bytes outputs(packet.begin() + 3, packet.end() - 1);
    const Bytes& inputs = wiredBack_.load() ? outputs : extInputs_;
    Bytes p{'\\', count};
    {
        std::lock_guard<std::mutex> g(lock_);
        // Missing input bytes are sent as 0.
        for (size_t i = 0; i < count; ++i) p.push_back(i < inputs.size() ? inputs[i] : 0);
    }
    // This final byte makes the whole reply sum to zero modulo 256.
    p.push_back(static_cast<uint8_t>(-std::accumulate(p.begin(), p.end(), 0u)));
    return p;
}

void Qtx50Model::SetDigitalInputs(uint32_t bits) {
    std::lock_guard<std::mutex> g(lock_);
    digital_ = bits;
}

void Qtx50Model::SetAnalogInput(int channel, int16_t mv) {
    std::lock_guard<std::mutex> g(lock_);
    // Channels are numbered from 1, and at() throws for one out of range.
    analog_.at(static_cast<size_t>(channel - 1)) = mv;
}

void Qtx50Model::SetSupplyCurrent(int supply, int16_t ma) {
    std::lock_guard<std::mutex> g(lock_);
    current_.at(static_cast<size_t>(supply - 1)) = ma;
}

void Qtx50Model::SetLoad(int supply, int16_t ma) {
    std::lock_guard<std::mutex> g(lock_);
    load_.at(static_cast<size_t>(supply - 1)) = ma;
}

void Qtx50Model::SetStatus(const Status& status) {
    std::lock_guard<std::mutex> g(lock_);
    status_ = status;
}

void Qtx50Model::SetExtensionInputs(const Bytes& bytes) {
    std::lock_guard<std::mutex> g(lock_);
    extInputs_ = bytes;
}

Bytes Qtx50Model::LastOutputs() const {
    std::lock_guard<std::mutex> g(lock_);
    return lastOutputs_;
}

Bytes Qtx50Model::LastConfig(uint8_t letter) const {
    const int i = ConfigIndex(letter);
    // Returns an empty packet for a non-configuration letter, or for one not yet received.
    if (i < 0) return {};
    std::lock_guard<std::mutex> g(lock_);
    return lastConfig_[static_cast<size_t>(i)];
}

// The command-line simulator starts this model as "qtx50".
namespace {
// Runs during static initialisation, so the model is registered before main starts.
const bool kRegistered = [] {
    RegisterModel("qtx50", [] { return std::make_unique<Qtx50Model>(); });
    return true;
}();
}  // namespace

}  // namespace qtxsim
