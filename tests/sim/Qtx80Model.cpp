#include "Qtx80Model.h"

namespace qtxsim {

namespace {

void PutWord(Bytes& p, size_t at, uint16_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutLong(Bytes& p, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The idle cycle, as (letter, supply) steps.
struct PollStep {
    uint8_t letter;
    uint8_t supply;
};
constexpr PollStep kPollOrder[] = {{'j', 1}, {'j', 2}, {'j', 3}, {'h', 0}, {'i', 0}, {'l', 0}};
constexpr int kPollSteps = 6;

}  // namespace

// Lengths of the commands from the letter to the checksum; the payload
// here is one shorter.
bool Qtx80Model::LengthFits(const Bytes& p) const {
    const size_t n = p.size() + 1;
    switch (p[0]) {
        case 'a': return n == 8;
        case 'b': return n == 6;
        case 'c': return n == 9;
        case 'd': return n == 6;
        case 'e': return n == 6;
        case 'f': return n == 5;
        case 'g': return n >= 5 && n <= 64 + 2 + 4;
        case 0x60: return n == 3;
        case 'h': return n == 3;
        case 'i': return n == 3;
        case 'j': return n == 4;
        case 'l': return n >= 5 && n == static_cast<size_t>(p[3]) + 5;
        case 'm':
            if (p.size() < 2) return false;
            switch (p[1]) {
                case 1: return n == 10;
                case 2: return n == 6;
                case 3: return n == 7;
                case 4: return n == 5;
                case 5: return n == (p.size() > 4 && p[4] == 3 ? 8u : 7u);
                default: return false;
            }
        default: return false;
    }
}

std::vector<Bytes> Qtx80Model::OnPacket(const Bytes& packet) {
    if (packet.empty()) return {};
    if (packet[0] <= 15) {
        ProgrammerModel programmer;
        {
            std::lock_guard<std::mutex> g(lock_);
            programmer = programmer_;
        }
        return programmer ? programmer(packet) : std::vector<Bytes>{};
    }
    if (!LengthFits(packet)) {
        malformed_.fetch_add(1);
        return {};
    }
    const uint8_t sequence = packet[0] == 'm' ? packet[2] : packet[1];
    switch (packet[0]) {
        case 'h': CheckPollOrder(packet); return {{'h', sequence, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
        case 'i': CheckPollOrder(packet); return {InputReport(sequence)};
        case 'j': CheckPollOrder(packet); return {SupplyReport(sequence, packet[2])};
        case 'l': {
            // Both the driver's extension poll and its configuration.
            CheckPollOrder(packet);
            extInCount_.store(packet[2]);
            {
                std::lock_guard<std::mutex> g(lock_);
                extOutputs_.assign(packet.begin() + 4, packet.end());
            }
            return {ExtensionReport(sequence)};
        }
        case 'm': return OnMulti(packet);
        case 'e': NotifyOutputs(packet); break;
        case 'g': ToUartDevice(packet); break;
        default: break;
    }
    if (ignoreCommands_.load()) return {};
    return {Acknowledge(sequence)};
}

std::vector<Bytes> Qtx80Model::OnMulti(const Bytes& packet) {
    if (ignoreCommands_.load()) return {};
    const uint8_t sequence = packet[2];
    if (packet[1] != 5) return {Acknowledge(sequence)};
    // I2C: the result byte (the data read, or the acknowledge of a write).
    return {{'m', 1, sequence, 0, 0, i2cResult_.load()}};
}

void Qtx80Model::CheckPollOrder(const Bytes& packet) {
    // An 'l' that is not right after 'i' is the driver's configuration.
    if (packet[0] == 'l' && expectedPoll_ != kPollSteps - 1) return;
    polls_.fetch_add(1);
    int at = -1;
    for (int i = 0; i < kPollSteps; ++i) {
        const PollStep& s = kPollOrder[i];
        if (s.letter == packet[0] && (s.letter != 'j' || s.supply == packet[2])) at = i;
    }
    if (expectedPoll_ >= 0 && at != expectedPoll_) pollOrderErrors_.fetch_add(1);
    expectedPoll_ = (at + 1) % kPollSteps;
}

Bytes Qtx80Model::InputReport(uint8_t sequence) const {
    Bytes p(60, 0);
    p[0] = 'i';
    p[1] = sequence;
    std::lock_guard<std::mutex> g(lock_);
    for (int i = 0; i < 3; ++i) p[5 + i] = static_cast<uint8_t>(digital_ >> (8 * i));
    for (size_t i = 0; i < analog_.size(); ++i) PutWord(p, 8 + 2 * i, analog_[i]);
    for (size_t i = 0; i < counters_.size(); ++i) PutLong(p, 40 + 4 * i, counters_[i]);
    return p;
}

Bytes Qtx80Model::SupplyReport(uint8_t sequence, uint8_t supply) const {
    Bytes p{'j', sequence, supply, 0, 0, 0};
    if (supply < 1 || supply > 3) return p;
    std::lock_guard<std::mutex> g(lock_);
    const Supply& s = supplies_[supply - 1];
    PutWord(p, 3, static_cast<uint16_t>(s.currentMa));
    p[5] = static_cast<uint8_t>((s.on ? 1 : 0) | (s.overload ? 2 : 0));
    return p;
}

Bytes Qtx80Model::ExtensionReport(uint8_t sequence) const {
    const int count = extInCount_.load();
    Bytes p{'l', sequence, static_cast<uint8_t>(count)};
    std::lock_guard<std::mutex> g(lock_);
    for (int i = 0; i < count; ++i) p.push_back(i < static_cast<int>(extInputs_.size()) ? extInputs_[i] : 0);
    return p;
}

Bytes Qtx80Model::UartPacket(const Bytes& data) {
    Bytes p{'g'};
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

Bytes Qtx80Model::BoardInfoPacket(const BoardInfo& info) {
    Bytes p(26, 0);
    p[0] = 'm';
    p[1] = 0;
    p[2] = info.sequence;
    PutLong(p, 3, info.serial);
    p[9] = info.hardware;
    PutWord(p, 10, info.firmware);
    PutLong(p, 12, info.status);
    p[16] = info.detect ? 1 : 0;
    PutWord(p, 20, static_cast<uint16_t>(info.supplyMv));
    p[24] = static_cast<uint8_t>((info.expansion << 1) | (info.coverClosed ? 1 : 0));
    return p;
}

void Qtx80Model::SetDigitalInputs(uint32_t bits) {
    std::lock_guard<std::mutex> g(lock_);
    digital_ = bits;
}

void Qtx80Model::SetAnalogInput(int channel, uint16_t mv) {
    std::lock_guard<std::mutex> g(lock_);
    analog_.at(static_cast<size_t>(channel - 1)) = mv;
}

void Qtx80Model::SetCounter(int counter, uint32_t value) {
    std::lock_guard<std::mutex> g(lock_);
    counters_.at(static_cast<size_t>(counter - 1)) = value;
}

void Qtx80Model::SetSupply(int supply, int16_t currentMa, bool on, bool overload) {
    std::lock_guard<std::mutex> g(lock_);
    supplies_.at(static_cast<size_t>(supply - 1)) = {currentMa, on, overload};
}

void Qtx80Model::SetExtensionInputs(const Bytes& bytes) {
    std::lock_guard<std::mutex> g(lock_);
    extInputs_ = bytes;
}

// 'e': group, output word low, high.
void Qtx80Model::NotifyOutputs(const Bytes& packet) {
    OutputObserver observer;
    {
        std::lock_guard<std::mutex> g(lock_);
        observer = outputObserver_;
    }
    if (observer) observer(packet[2], static_cast<uint16_t>(packet[3] | packet[4] << 8));
}

// 'g': channel, then the data bytes.
void Qtx80Model::ToUartDevice(const Bytes& packet) {
    UartDevice device;
    {
        std::lock_guard<std::mutex> g(lock_);
        device = uartDevice_;
    }
    if (device) device(Bytes(packet.begin() + 3, packet.end()));
}

void Qtx80Model::SetUartDevice(UartDevice device) {
    std::lock_guard<std::mutex> g(lock_);
    uartDevice_ = std::move(device);
}

void Qtx80Model::SetOutputObserver(OutputObserver observer) {
    std::lock_guard<std::mutex> g(lock_);
    outputObserver_ = std::move(observer);
}

void Qtx80Model::SetProgrammerModel(ProgrammerModel model) {
    std::lock_guard<std::mutex> g(lock_);
    programmer_ = std::move(model);
}

Bytes Qtx80Model::ExtensionOutputs() const {
    std::lock_guard<std::mutex> g(lock_);
    return extOutputs_;
}

// The command-line simulator starts this model as "qtx80".
namespace {
const bool kRegistered = [] {
    RegisterModel("qtx80", [] { return std::make_unique<Qtx80Model>(); });
    return true;
}();
}  // namespace

}  // namespace qtxsim
