// A driver that records the operations the tree's editors call, with their
// wait flag, in the order called.
#pragma once

#include <string>
#include <vector>

#include "base/QtxDriver.h"

namespace calvex::test {

// Stands in for a card driver: every configure or set call is stored as one text line in `calls`
// and reports success, so a test can compare the exact arguments and wait flags an editor
// produced, in order.
class RecordingDriver : public TQtxDriver {
public:
    RecordingDriver() : TQtxDriver(nullptr, nullptr, true, false) {}

    ThwError_t ConfigSupply(int32_t supply, int32_t mv, int32_t ma, bool wait) override {
        // For example, ConfigSupply(101, 5000, 100, true) is recorded as "ConfigSupply 101 5000
        // 100 wait".
        return Note("ConfigSupply", {supply, mv, ma}, wait);
    }
    // The bool goes into the int32_t list as 1 or 0, so turning supply 101 on without waiting
    // records "SetSupply 101 1".
    ThwError_t SetSupply(int32_t supply, bool on, bool wait) override { return Note("SetSupply", {supply, on}, wait); }
    ThwError_t ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) override {
        return Note("ConfigDigitalGroup", {group, mv}, wait);
    }
    ThwError_t SetDigital(int32_t group, int32_t first, int32_t last, int32_t value, bool wait) override {
        return Note("SetDigital", {group, first, last, value}, wait);
    }
    ThwError_t SetAnalog(int32_t channel, int32_t mv, bool wait) override {
        return Note("SetAnalog", {channel, mv}, wait);
    }
    ThwError_t ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                            int32_t threshold, int32_t timeout, int32_t stx, int32_t eol, bool wait) override {
        // All nine settings are recorded in parameter order, so a swapped pair of arguments shows
        // up as a different line.
        return Note("ConfigSerial", {channel, baud, parity, txMode, rxMode, threshold, timeout, stx, eol}, wait);
    }
    ThwError_t ConfigRs485(int32_t channel, int32_t baud, int32_t parity, int32_t threshold, int32_t timeout,
                           int32_t eol, bool wait) override {
        return Note("ConfigRs485", {channel, baud, parity, threshold, timeout, eol}, wait);
    }
    ThwError_t ConfigCan(int32_t channel, int32_t baud, bool extended, bool wait) override {
        // `extended` is recorded as 1 or 0 like the other flags.
        return Note("ConfigCan", {channel, baud, extended}, wait);
    }
    ThwError_t ConfigSpi(int32_t channel, int32_t baud, int32_t idle, int32_t edge, bool wait) override {
        return Note("ConfigSpi", {channel, baud, idle, edge}, wait);
    }

    // "Name a b c" per call; " wait" appended when a call waited.
    std::vector<std::string> calls;

private:
    // Builds the line from the name and the arguments and appends it to `calls`; it always returns
    // kHwOk, so no editor ever sees a failure from this driver.
    ThwError_t Note(const char* name, std::initializer_list<int32_t> args, bool wait) {
        std::string call = name;
        // Each argument is written with std::to_string after one space, so a negative value shows
        // its minus sign.
        for (int32_t a : args) call += " " + std::to_string(a);
        if (wait) call += " wait";
        calls.push_back(call);
        return kHwOk;
    }
};

}  // namespace calvex::test
