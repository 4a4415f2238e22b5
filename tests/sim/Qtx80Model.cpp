/*
 * Simulates a QTX80 board for tests: OnPacket checks each payload's length against its letter,
 * then either builds a poll report, records a command and acknowledges it, or sends 'm' commands
 * to OnMulti. The idle poll handlers go through CheckPollOrder, which tracks a position in the
 * poll order, and through IdleReply, which may swap the report for a queued unsolicited packet.
 * lock_ guards the values that the test and the simulator thread share. hookCallLock_ keeps a hook
 * from being replaced while it runs.
 */
#include "Qtx80Model.h"

#include <optional>

namespace qtxsim {

namespace {
// The multi-command's sub-command that resets a pulse counter.
constexpr uint8_t kResetCounter = 4;
}  // namespace

void PutWord(Bytes& p, size_t at, uint16_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutLong(Bytes& p, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

Qtx80Model::Qtx80Model() : Qtx80Model({{'j', 1}, {'j', 2}, {'j', 3}, {'h', 0}, {'i', 0}, {'l', 0}}) {}

Qtx80Model::Qtx80Model(std::vector<PollStep> pollOrder) : pollOrder_(std::move(pollOrder)) {}

// Lengths of the commands from the letter to the checksum; the payload
// here is one shorter.
bool Qtx80Model::LengthFits(const Bytes& p) const {
    // The payload lacks the checksum byte, so one is added: an 'h' payload of letter and sequence
    // (2 bytes) gives n = 3.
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
        // n >= 5 is tested first so that p[3] is only read once the payload has at least 4 bytes.
        // The byte at 3 counts the output bytes that follow: p[3] = 2 needs n = 7.
        case 'l': return n >= 5 && n == static_cast<size_t>(p[3]) + 5;
        case 'm':
            // The sub-command at byte 1 must exist before the inner switch reads it.
            if (p.size() < 2) return false;
            switch (p[1]) {
                case 1: return n == 10;
                case 2: return n == 6;
                case 3: return n == 7;
                case 4: return n == 5;
                // This sub-command is one byte longer when byte 4 is 3.
                case 5: return n == (p.size() > 4 && p[4] == 3 ? 8u : 7u);
                case 6: return n == 11;  // factory data: sub-command, channel, mode, 32-bit value
                // The size guard comes before byte 4 is read. Byte 4 gives the length of the text
                // that follows.
                case 9: return p.size() > 4 && n == static_cast<size_t>(p[4]) + 9;  // location text
                case 10: return n == 9;                                             // location text request
                default: return false;
            }
        default: return false;
    }
}

std::vector<Bytes> Qtx80Model::OnPacket(const Bytes& packet) {
    if (packet.empty()) return {};
    // Programmer packets skip the length check. The function is copied under lock_ and called
    // outside it, so the call does not hold lock_ and a test may replace it meanwhile.
    if (packet[0] <= 15) {
        ProgrammerModel programmer;
        {
            std::lock_guard<std::mutex> g(lock_);
            programmer = programmer_;
        }
        return programmer ? programmer(packet) : std::vector<Bytes>{};
    }
    // A wrong length is counted and gets no reply at all, not even an 'o'.
    if (!LengthFits(packet)) {
        malformed_.fetch_add(1);
        return {};
    }
    // 'm' carries its sub-command at byte 1, which pushes the sequence to byte 2.
    const uint8_t sequence = packet[0] == 'm' ? packet[2] : packet[1];
    switch (packet[0]) {
        case 'h': CheckPollOrder(packet); return {IdleReply(packet, StatusReport(sequence))};
        case 'i':
            CheckPollOrder(packet);
            // Pulses that are due are added before the report, so the counters it carries are
            // current.
            counters_.CountDuePulses();
            return {IdleReply(packet, InputReport(sequence))};
        case 'j': CheckPollOrder(packet); return {IdleReply(packet, SupplyReport(sequence, packet[2]))};
        case 'l': {
            // Both the driver's extension poll and its configuration.
            const bool poll = CheckPollOrder(packet);
            // The count is stored for poll and configuration alike, so the next poll's reply uses
            // the count last sent.
            extInCount_.store(packet[2]);
            {
                std::lock_guard<std::mutex> g(lock_);
                extOutputs_.assign(packet.begin() + 4, packet.end());
            }
            // A configuration 'l' is answered with the extension report directly, so no queued
            // unsolicited packet can take its place.
            if (!poll) return {ExtensionReport(sequence)};
            return {IdleReply(packet, ExtensionReport(sequence))};
        }
        case 'm': return OnMulti(packet);
        case 'e': NotifyOutputs(packet); break;
        case 'f': SwitchSupply(packet[2], packet[3] != 0); break;
        case 'g': ToUartDevice(packet); break;
        default: break;
    }
    // Only acknowledgements are held back here. Polls, and the effects of 'e', 'f' and 'g', have
    // already happened by this point.
    if (ignoreCommands_.load()) return {};
    return {Acknowledge(sequence)};
}

Bytes Qtx80Model::IdleReply(const Bytes& poll, Bytes reply) {
    std::lock_guard<std::mutex> g(lock_);
    if (unsolicited_.empty()) return reply;
    Bytes instead = std::move(unsolicited_.front());
    unsolicited_.pop_front();
    // The queued packet takes the poll's sequence number at byte 2, so the driver's sequence stays
    // unbroken.
    instead[2] = poll[0] == 'm' ? poll[2] : poll[1];
    unsolicitedSent_.fetch_add(1);
    return instead;
}

// The older status layout: status byte, board detect, firmware version,
// three status bytes, the board's supply.
Bytes Qtx80Model::StatusReport(uint8_t sequence) const {
    Bytes p(12, 0);
    p[0] = 'h';
    p[1] = sequence;
    std::lock_guard<std::mutex> g(lock_);
    // The cast keeps the low byte, which matches SetBoardState masking the status to 8 bits. Bytes
    // 6 to 9 stay zero.
    p[2] = static_cast<uint8_t>(state_.status);
    p[3] = state_.detect ? 1 : 0;
    PutWord(p, 4, state_.firmware);
    PutWord(p, 10, static_cast<uint16_t>(state_.supplyMv));
    return p;
}

void Qtx80Model::SetBoardState(const BoardInfo& info) {
    std::lock_guard<std::mutex> g(lock_);
    state_ = info;
    // Masking makes 'm' 0 report the same status that fits in the one-byte 'h' field.
    state_.status &= 0xFF;
}

void Qtx80Model::ReportBoardInfo() {
    BoardInfo info;
    {
        // The state is copied and lock_ is released before QueueUnsolicited locks it again, since
        // a std::mutex cannot be locked twice by the same thread.
        std::lock_guard<std::mutex> g(lock_);
        info = state_;
    }
    QueueUnsolicited(BoardInfoReply(info));
}

void Qtx80Model::QueueUnsolicited(Bytes packet) {
    std::lock_guard<std::mutex> g(lock_);
    unsolicited_.push_back(std::move(packet));
}

std::vector<Bytes> Qtx80Model::OnMulti(const Bytes& packet) {
    // While commands are ignored, no 'm' command gets a reply, including counter resets and I2C
    // results.
    if (ignoreCommands_.load()) return {};
    const uint8_t sequence = packet[2];
    if (packet[1] == kResetCounter) {
        // A counter reset that fails gets no reply.
        if (!counters_.Reset(packet[3])) return {};
        return {Acknowledge(sequence)};
    }
    if (packet[1] != 5) return {Acknowledge(sequence)};
    // I2C: the result byte (the data read, or the acknowledge of a write).
    const std::optional<uint8_t> result = i2c_.Transfer();
    // With no transfer result, nothing is answered.
    if (!result) return {};
    return {{'m', 1, sequence, 0, 0, *result}};
}

bool Qtx80Model::CheckPollOrder(const Bytes& packet) {
    const auto matches = [&](const PollStep& s) {
        if (s.letter != packet[0]) return false;
        // For 'j' the supply at byte 2 must match as well, and for 'm' the sub-command at byte 1.
        // Other letters match on the letter alone.
        return (s.letter != 'j' && s.letter != 'm') || (packet.size() > 2 && s.detail == packet[s.letter == 'j' ? 2 : 1]);
    };
    const int steps = static_cast<int>(pollOrder_.size());
    // A model made without an idle cycle has no polls to check.
    if (steps == 0) return false;
    // An 'l' that is not right after 'i' is the driver's configuration.
    if (packet[0] == 'l' && !(expectedPoll_ >= 0 && pollOrder_[static_cast<size_t>(expectedPoll_)].letter == 'l'))
        return false;
    polls_.fetch_add(1);
    int at = -1;
    for (int i = 0; i < steps; ++i)
        if (matches(pollOrder_[static_cast<size_t>(i)])) at = i;
    // The first poll after construction is not checked, because expectedPoll_ is still -1. For the
    // QTX80 order, an 'h' (step 3) makes step 4, 'i', the expected one.
    if (expectedPoll_ >= 0 && at != expectedPoll_) pollOrderErrors_.fetch_add(1);
    expectedPoll_ = (at + 1) % steps;
    return true;
}

Bytes Qtx80Model::InputReport(uint8_t sequence) const {
    Bytes p(60, 0);
    p[0] = 'i';
    p[1] = sequence;
    std::lock_guard<std::mutex> g(lock_);
    // Only 24 of the 32 bits are sent, as bytes 5 to 7.
    for (int i = 0; i < 3; ++i) p[5 + i] = static_cast<uint8_t>(digital_ >> (8 * i));
    for (size_t i = 0; i < analog_.size(); ++i) PutWord(p, 8 + 2 * i, analog_[i]);
    const auto counters = counters_.Values();
    // Each counter is a 32-bit field starting at byte 40, four bytes apart.
    for (size_t i = 0; i < counters.size(); ++i) PutLong(p, 40 + 4 * i, counters[i]);
    return p;
}

// The board's supply follows its switch command; its report shows it.
void Qtx80Model::SwitchSupply(uint8_t supply, bool on) {
    // Supply numbers outside 1..3 are ignored.
    if (supply < 1 || supply > 3) return;
    std::lock_guard<std::mutex> g(lock_);
    supplies_[supply - 1].on = on;
}

Bytes Qtx80Model::SupplyReport(uint8_t sequence, uint8_t supply) const {
    Bytes p{'j', sequence, supply, 0, 0, 0};
    // An unknown supply gets zeros for current and state.
    if (supply < 1 || supply > 3) return p;
    std::lock_guard<std::mutex> g(lock_);
    const Supply& s = supplies_[supply - 1];
    PutWord(p, 3, static_cast<uint16_t>(s.currentMa));
    // Bit 0 means the supply is on and bit 1 means overload: an on, overloaded supply gives 3.
    p[5] = static_cast<uint8_t>((s.on ? 1 : 0) | (s.overload ? 2 : 0));
    return p;
}

Bytes Qtx80Model::ExtensionReport(uint8_t sequence) const {
    const int count = extInCount_.load();
    Bytes p{'l', sequence, static_cast<uint8_t>(count)};
    std::lock_guard<std::mutex> g(lock_);
    // When the test set fewer bytes than the driver asked for, the rest are padded with 0. Extra
    // bytes are left out.
    for (int i = 0; i < count; ++i) p.push_back(i < static_cast<int>(extInputs_.size()) ? extInputs_[i] : 0);
    return p;
}

Bytes Qtx80Model::UartPacket(const Bytes& data) {
    Bytes p{'g'};
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

Bytes Qtx80Model::BoardInfoPacket(const BoardInfo& info) {
    // Bytes 7 and 8 stay zero in the QTX80 layout.
    Bytes p(26, 0);
    p[0] = 'm';
    p[1] = 0;
    p[2] = info.sequence;
    PutLong(p, 3, info.serial);
    p[9] = info.hardware;
    PutStatusBody(p, info);
    return p;
}

void PutStatusBody(Bytes& p, const Qtx80Model::BoardInfo& info) {
    PutWord(p, 10, info.firmware);
    PutLong(p, 12, info.status);
    p[16] = info.detect ? 1 : 0;
    PutWord(p, 20, static_cast<uint16_t>(info.supplyMv));
    // Expansion is shifted above the cover bit: expansion 3 with the cover closed gives 7.
    p[24] = static_cast<uint8_t>((info.expansion << 1) | (info.coverClosed ? 1 : 0));
}

void Qtx80Model::QueueExpansionId(int16_t id) {
    // Byte 2 is left 0 here, because IdleReply fills in the sequence when the packet is sent.
    Bytes p{'m', 3, 0, 0, 0, 0};
    PutWord(p, 4, static_cast<uint16_t>(id));
    QueueUnsolicited(std::move(p));
}

std::vector<Bytes> Qtx80Model::OnUsbSwitch(const Bytes& packet) {
    {
        std::lock_guard<std::mutex> g(lock_);
        // Any non-zero byte switches the port on.
        if (packet[3] >= 1 && packet[3] < usb_.size()) usb_[packet[3]] = packet[4] != 0 ? 1 : 0;
    }
    if (IgnoringCommands()) return {};
    return {Acknowledge(packet[2])};
}

int Qtx80Model::UsbState(int port) const {
    std::lock_guard<std::mutex> g(lock_);
    // The result is -1 for a port never switched and for a port out of range.
    return port >= 1 && port < static_cast<int>(usb_.size()) ? usb_[static_cast<size_t>(port)] : -1;
}

void Qtx80Model::SetDigitalInputs(uint32_t bits) {
    std::lock_guard<std::mutex> g(lock_);
    digital_ = bits;
}

void Qtx80Model::SetAnalogInput(int channel, uint16_t mv) {
    std::lock_guard<std::mutex> g(lock_);
    // at() throws for a channel outside 1..16.
    analog_.at(static_cast<size_t>(channel - 1)) = mv;
}

void Qtx80Model::SetSupply(int supply, int16_t currentMa, bool on, bool overload) {
    std::lock_guard<std::mutex> g(lock_);
    // at() throws for a supply outside 1..3.
    supplies_.at(static_cast<size_t>(supply - 1)) = {currentMa, on, overload};
}

void Qtx80Model::SetExtensionInputs(const Bytes& bytes) {
    std::lock_guard<std::mutex> g(lock_);
    extInputs_ = bytes;
}

// 'e': group, output word low, high.
void Qtx80Model::NotifyOutputs(const Bytes& packet) {
    // hookCallLock_ is taken before lock_, the same order the setters use, and it is held for the
    // whole call so a setter waits for it to finish.
    std::lock_guard<std::mutex> call(hookCallLock_);
    OutputObserver observer;
    {
        std::lock_guard<std::mutex> g(lock_);
        observer = outputObserver_;
    }
    // The two bytes are little-endian: 0x34 then 0x12 give the word 0x1234.
    if (observer) observer(packet[2], static_cast<uint16_t>(packet[3] | packet[4] << 8));
}

// 'g': channel, then the data bytes.
void Qtx80Model::ToUartDevice(const Bytes& packet) {
    std::lock_guard<std::mutex> call(hookCallLock_);
    UartDevice device;
    {
        std::lock_guard<std::mutex> g(lock_);
        device = uartDevice_;
    }
    // The data starts after the letter, sequence and channel bytes.
    if (device) device(Bytes(packet.begin() + 3, packet.end()));
}

void Qtx80Model::SetUartDevice(UartDevice device) {
    std::lock_guard<std::mutex> call(hookCallLock_);
    std::lock_guard<std::mutex> g(lock_);
    uartDevice_ = std::move(device);
}

void Qtx80Model::SetOutputObserver(OutputObserver observer) {
    std::lock_guard<std::mutex> call(hookCallLock_);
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
    // Registration runs during static initialisation, before any lookup by name.
    RegisterModel("qtx80", [] { return std::make_unique<Qtx80Model>(); });
    return true;
}();
}  // namespace

}  // namespace qtxsim
