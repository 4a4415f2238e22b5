// A driver core with its protected paths opened up, standing in for a model
// driver's reply dispatcher in the tests.
#pragma once

#include <set>

#include "base/QtxDriver.h"

namespace calvex::test {

// Test double for TQtxDriver. Its using-declarations make the base's protected members public, and
// it answers the board hooks from its own fields, so a test can set which bytes end a line and
// count how often the board is reset.
class TProbeDriver : public TQtxDriver {
public:
    // Forwards callbacks and `light` to the base, with nullptr and false fixed for the other two
    // base arguments.
    explicit TProbeDriver(const TQtxDriverCallbacks* callbacks = nullptr, bool light = true)
        : TQtxDriver(callbacks, nullptr, light, false) {}

    using TQtxDriver::AcknowledgeSequence;
    using TQtxDriver::ArmResponse;
    using TQtxDriver::AwaitResponse;
    using TQtxDriver::DequeuePacket;
    using TQtxDriver::FramedCount;
    using TQtxDriver::FramePacket;
    using TQtxDriver::LogLine;
    using TQtxDriver::NotifyCanError;
    using TQtxDriver::ProcessStatus;
    using TQtxDriver::PutCanRx;
    using TQtxDriver::PutRs485Rx;
    using TQtxDriver::PutUartRx;
    using TQtxDriver::QueueCommand;
    using TQtxDriver::QueuePacket;
    using TQtxDriver::ReportProgress;
    using TQtxDriver::ResponsePending;
    using TQtxDriver::SendCommand;
    using TQtxDriver::SignalReport;
    using TQtxDriver::WaitReport;

    // Mode is 0 when eolBytes is empty and 1 otherwise. The channel argument is ignored, so
    // clearing the set changes the mode on every channel at once.
    int32_t GetUartEolMode(int32_t) override { return eolBytes.empty() ? 0 : 1; }
    // Set membership only. With the default set, both '\r' and '\n' count on every channel.
    bool UartIsEolByte(int32_t, uint8_t b) override { return eolBytes.count(b) != 0; }
    int32_t GetRs485EolMode(int32_t) override { return eolBytes.empty() ? 0 : 1; }
    bool Rs485IsEolByte(int32_t, uint8_t b) override { return eolBytes.count(b) != 0; }
    // Counts the call in `resets` and returns kHwOk without doing anything else.
    ThwError_t ResetBoard() override {
        ++resets;
        return kHwOk;
    }

    std::set<uint8_t> eolBytes{'\r', '\n'};
    int resets = 0;
};

}  // namespace calvex::test
