// A board driver that records every operation the statements call, with
// its arguments and wait flag, and answers from a script of results: a
// queue per operation, then the operation's default (0 when none is set).
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/QtxDriver.h"
#include "platform/Text.h"

namespace calvex::test {

struct DriverCall {
    std::string operation;
    std::vector<int32_t> arguments;
    bool wait = false;    // a reading's: it asked for a fresh sample
    bool atHand = false;  // a reading that must not wait at all
    bool along = false;   // a range's later bit: the sample its first bit took

    bool operator==(const DriverCall&) const = default;
};

inline void PrintTo(const DriverCall& call, std::ostream* out) {
    *out << call.operation << "(";
    for (size_t i = 0; i < call.arguments.size(); ++i) *out << (i ? ", " : "") << call.arguments[i];
    *out << (call.wait ? ") wait" : ")") << (call.atHand ? " at hand" : "") << (call.along ? " along" : "");
}

class RecordingDriver final : public TQtxDriver {
public:
    RecordingDriver(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board)
        : TQtxDriver(callbacks, board, true, false) {}

    // The next answer of `operation`; then `Default`. A reading takes it
    // as its value.
    void Answer(const std::string& operation, int32_t result) {
        std::lock_guard guard(lock_);
        answers_[operation].push_back(TReading::Of(result));
    }
    // The next answer of a reading: no value, for `status`.
    void Fail(const std::string& operation, ThwError_t status) {
        std::lock_guard guard(lock_);
        answers_[operation].push_back(TReading::Failed(status));
    }
    void Default(const std::string& operation, int32_t result) {
        std::lock_guard guard(lock_);
        defaults_[operation] = result;
    }
    std::vector<DriverCall> Calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }
    // The unit's serial-field answer, received once the next run opened:
    // a run reads only the answers that came in it.
    void AnswerInTheNextRun(std::vector<uint8_t> answer) {
        std::lock_guard guard(lock_);
        nextRunAnswer_ = std::move(answer);
    }
    void OpenRun() override {
        TQtxDriver::OpenRun();
        std::vector<uint8_t> answer;
        {
            std::lock_guard guard(lock_);
            answer.swap(nextRunAnswer_);
        }
        if (!answer.empty())
            GetSerialFieldHandler()->AcceptRxPacket(answer.data(), static_cast<int32_t>(answer.size()));
    }
    // The calls of one operation.
    std::vector<DriverCall> Calls(const std::string& operation) const {
        std::vector<DriverCall> found;
        for (const DriverCall& call : Calls())
            if (call.operation == operation) found.push_back(call);
        return found;
    }

    ThwError_t ConfigSupply(int32_t supply, int32_t mv, int32_t limit, bool wait) override {
        return Record("ConfigSupply", {supply, mv, limit}, wait);
    }
    ThwError_t ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) override {
        return Record("ConfigDigitalGroup", {group, mv}, wait);
    }
    ThwError_t ConfigPwm(int32_t channel, int32_t hz, int32_t duty, bool wait) override {
        return Record("ConfigPwm", {channel, hz, duty}, wait);
    }
    ThwError_t ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                            int32_t threshold, int32_t timeout, int32_t stxMode, int32_t eol, bool wait) override {
        return Record("ConfigSerial", {channel, baud, parity, txMode, rxMode, threshold, timeout, stxMode, eol}, wait);
    }
    ThwError_t ConfigCan(int32_t channel, int32_t baud, bool extended, bool wait) override {
        return Record("ConfigCan", {channel, baud, extended}, wait);
    }
    ThwError_t ConfigSpi(int32_t channel, int32_t baud, int32_t idle, int32_t edge, bool wait) override {
        return Record("ConfigSpi", {channel, baud, idle, edge}, wait);
    }
    ThwError_t ConfigRs485(int32_t channel, int32_t baud, int32_t parity, int32_t threshold, int32_t timeout,
                           int32_t eol, bool wait) override {
        return Record("ConfigRs485", {channel, baud, parity, threshold, timeout, eol}, wait);
    }
    ThwError_t ConfigCounter(int32_t channel, int32_t mode, int32_t edge, bool wait) override {
        return Record("ConfigCounter", {channel, mode, edge}, wait);
    }
    // Every script start switches the extension I/O off: these calls are kept
    // apart so that Calls() shows what the statements did.
    ThwError_t ConfigExtIo(int32_t in, int32_t out, bool wait) override {
        std::lock_guard guard(lock_);
        extIoCalls_.push_back({"ConfigExtIo", {in, out}, wait});
        return 0;
    }
    std::vector<DriverCall> ExtIoCalls() const {
        std::lock_guard guard(lock_);
        return extIoCalls_;
    }
    // The wait flag carries the driver's last flag; the pins follow supply.
    ThwError_t ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                const std::array<int32_t, 6>& pins, int32_t mode, bool slow, bool last) override {
        {
            std::lock_guard guard(lock_);
            programmerKinds_.push_back(platform::ToUtf8(kind));
        }
        return Record("ConfigProgrammer", {port, supply, pins[0], pins[1], pins[2], pins[3], pins[4], pins[5], mode, slow},
                      last);
    }
    // The device texts ConfigProgrammer was given, in order.
    std::vector<std::string> ProgrammerKinds() const {
        std::lock_guard guard(lock_);
        return programmerKinds_;
    }
    ThwError_t SetSupply(int32_t supply, bool on, bool wait) override { return Record("SetSupply", {supply, on}, wait); }
    ThwError_t SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool wait) override {
        return Record("SetDigital", {group, firstBit, lastBit, value}, wait);
    }
    ThwError_t SetAnalog(int32_t channel, int32_t mv, bool wait) override { return Record("SetAnalog", {channel, mv}, wait); }
    ThwError_t SetPwm(int32_t channel, bool on, bool wait) override { return Record("SetPwm", {channel, on}, wait); }
    ThwError_t SetUsb(int32_t port, bool on, bool wait) override { return Record("SetUsb", {port, on}, wait); }
    ThwError_t ResetCounter(int32_t channel, bool wait) override { return Record("ResetCounter", {channel}, wait); }
    TReading TestSupplyCurrent(int32_t supply, TSample sample) override {
        return Read("TestSupplyCurrent", supply, sample);
    }
    TReading TestDigital(int32_t input, TSample sample) override { return Read("TestDigital", input, sample); }
    TReading TestAnalog(int32_t channel, TSample sample) override { return Read("TestAnalog", channel, sample); }
    TReading TestCounter(int32_t channel, TSample sample) override { return Read("TestCounter", channel, sample); }
    int32_t GetCounterUnit(int32_t channel) override { return Record("GetCounterUnit", {channel}, false); }
    // The wait flag carries the production flag (use the host's file).
    ThwError_t Program(int32_t port, std::u16string&, bool useHostFile) override {
        return Record("Program", {port}, useHostFile);
    }
    int32_t GetProgrammerState(int32_t) const override {
        std::lock_guard guard(lock_);
        auto it = defaults_.find("GetProgrammerState");
        return it == defaults_.end() ? 0 : it->second;
    }

    // ---- Serial lines, CAN, SPI and I2C. A write records its channel (for
    // CAN also the identifier) and then its bytes; a read takes the next
    // bytes given to Incoming for its operation (none when there are none).
    void Incoming(const std::string& operation, std::vector<uint8_t> bytes) {
        std::lock_guard guard(lock_);
        incoming_[operation].push_back(std::move(bytes));
    }
    ThwError_t UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) override {
        return Record("UartWrite", WithBytes({channel, timeoutMs}, bytes, length), false);
    }
    ThwError_t UartFlush(int32_t channel) override { return Record("UartFlush", {channel}, false); }
    // Every test run starts by flushing every line: not one of the calls the
    // statements make.
    ThwError_t UartFlushAll() override { return kHwOk; }
    ThwError_t UartRead(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) override {
        return Deliver("UartRead", {channel, timeoutMs, *count, size}, buffer, count);
    }
    int32_t GetUartEolMode(int32_t channel) override {
        return SettingOr("GetUartEolMode", TQtxDriver::GetUartEolMode(channel));
    }
    ThwError_t Rs485Write(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) override {
        return Record("Rs485Write", WithBytes({channel, timeoutMs}, bytes, length), false);
    }
    ThwError_t Rs485Read(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) override {
        return Deliver("Rs485Read", {channel, timeoutMs, *count, size}, buffer, count);
    }
    int32_t GetRs485EolMode(int32_t channel) override {
        return SettingOr("GetRs485EolMode", TQtxDriver::GetRs485EolMode(channel));
    }
    ThwError_t CanSend(int32_t channel, const TCanMessage& message, int32_t) override {
        return Record("CanSend",
                      WithBytes({channel, static_cast<int32_t>(message.identifier)}, message.data,
                                static_cast<int32_t>(message.length)),
                      false);
    }
    // The frame's length is the count of bytes given, even beyond 8 (a
    // board that reports a bad length); its identifier is "CanRxId".
    ThwError_t CanReceive(int32_t channel, int32_t timeoutMs, TCanMessage* message) override {
        const ThwError_t code = Record("CanReceive", {channel, timeoutMs}, false);
        const std::vector<uint8_t> bytes = Take("CanReceive");
        message->identifier = static_cast<uint32_t>(SettingOr("CanRxId", 0));
        message->length = static_cast<uint32_t>(bytes.size());
        std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof message->data), message->data);
        return code;
    }
    void ClearCanStatus(int32_t channel) override { Record("ClearCanStatus", {channel}, false); }
    int32_t GetCanStatus(int32_t) override { return SettingOr("GetCanStatus", 0); }
    ThwError_t SpiTransmit(int32_t channel, const uint8_t* bytes, int32_t length, int32_t) override {
        return Record("SpiTransmit", WithBytes({channel}, bytes, length), false);
    }
    ThwError_t SpiReceive(int32_t channel, const uint8_t** bytes, int32_t* count) override {
        const ThwError_t code = Record("SpiReceive", {channel}, false);
        spiReceived_ = Take("SpiReceive");
        *bytes = spiReceived_.data();
        *count = static_cast<int32_t>(spiReceived_.size());
        return code;
    }
    ThwError_t I2cStart(int32_t channel, bool wait) override { return Record("I2cStart", {channel}, wait); }
    ThwError_t I2cStop(int32_t channel, bool wait) override { return Record("I2cStop", {channel}, wait); }
    // The byte is "I2cReadByte".
    ThwError_t I2cRead(int32_t channel, uint8_t* byte, bool wait) override {
        const ThwError_t code = Record("I2cRead", {channel}, wait);
        *byte = static_cast<uint8_t>(SettingOr("I2cReadByte", 0));
        return code;
    }
    // The bit after the byte is "I2cAckBit" (1: not acknowledged).
    ThwError_t I2cWrite(int32_t channel, uint8_t byte, bool* ackBit, bool wait) override {
        const ThwError_t code = Record("I2cWrite", {channel, byte}, wait);
        *ackBit = SettingOr("I2cAckBit", 0) != 0;
        return code;
    }

private:
    static std::vector<int32_t> WithBytes(std::vector<int32_t> head, const uint8_t* bytes, int32_t length) {
        for (int32_t i = 0; i < length; ++i) head.push_back(bytes[i]);
        return head;
    }
    std::vector<uint8_t> Take(const std::string& operation) {
        std::lock_guard guard(lock_);
        std::deque<std::vector<uint8_t>>& queued = incoming_[operation];
        if (queued.empty()) return {};
        std::vector<uint8_t> bytes = std::move(queued.front());
        queued.pop_front();
        return bytes;
    }
    ThwError_t Deliver(const std::string& operation, std::vector<int32_t> arguments, uint8_t* buffer, int32_t* count) {
        const ThwError_t code = Record(operation, std::move(arguments), false);
        const std::vector<uint8_t> bytes = Take(operation);
        const size_t n = std::min(bytes.size(), static_cast<size_t>(std::max(*count, 0)));
        std::copy_n(bytes.begin(), n, buffer);
        *count = static_cast<int32_t>(n);
        return code;
    }
    // A value set with Default, read without recording a call.
    int32_t SettingOr(const std::string& name, int32_t fallback) const {
        std::lock_guard guard(lock_);
        auto it = defaults_.find(name);
        return it == defaults_.end() ? fallback : it->second;
    }

    int32_t Record(const std::string& operation, std::vector<int32_t> arguments, bool wait) {
        return Next(DriverCall{operation, std::move(arguments), wait}).value;
    }
    TReading Read(const std::string& operation, int32_t channel, TSample sample) {
        return Next(DriverCall{
            operation, {channel}, sample == TSample::Fresh, sample == TSample::AtHand, sample == TSample::Along});
    }
    TReading Next(DriverCall call) {
        std::lock_guard guard(lock_);
        std::deque<TReading>& queued = answers_[call.operation];
        const int32_t fallback = defaults_[call.operation];
        calls_.push_back(std::move(call));
        if (queued.empty()) return TReading::Of(fallback);
        const TReading result = queued.front();
        queued.pop_front();
        return result;
    }

    mutable std::mutex lock_;
    std::vector<DriverCall> calls_;
    std::vector<uint8_t> nextRunAnswer_;
    std::vector<std::string> programmerKinds_;
    std::vector<DriverCall> extIoCalls_;
    std::map<std::string, std::deque<TReading>> answers_;
    std::map<std::string, int32_t> defaults_;
    std::map<std::string, std::deque<std::vector<uint8_t>>> incoming_;
    std::vector<uint8_t> spiReceived_;
};

}  // namespace calvex::test
