// Small fixtures shared by the link tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Recorder.h"
#include "ScopedSeam.h"
#include "TestProcess.h"

#include "link/Com.h"
#include "link/ErrorBoxService.h"
#include "link/TransportFactory.h"

namespace linktest {

using Bytes = std::vector<uint8_t>;

// Collects the packets a link delivers (packet callback of TPacketCom).
class PacketCollector {
public:
    static void OnPacket(void* self, const uint8_t* bytes, int count);
    bool WaitFor(size_t count, int ms) { return packets_.WaitFor(count, ms); }
    std::vector<Bytes> Packets() { return packets_.Items(); }

private:
    testsupport::Recorder<Bytes> packets_;
};

// Records the error boxes shown while it lives.
class RecordingErrorBoxes : public calvex::ErrorBoxService {
public:
    struct Box {
        int code;
        std::string text;
    };
    RecordingErrorBoxes();
    ~RecordingErrorBoxes() override;
    void ShowErrorBox(int code, const std::string& text) override;
    std::vector<Box> Boxes();

private:
    std::mutex lock_;
    std::vector<Box> boxes_;
    calvex::ErrorBoxService* previous_;
};

// After an open of `link` failed: the link stayed closed, exactly one box
// with `code` and `text` was shown, and `text` is kept as its last error.
void ExpectOpenFailureShown(const calvex::TCom& link, RecordingErrorBoxes& boxes, int code, const std::string& text);

// Restores the real transports when the test ends.
struct TransportsGuard : testsupport::ScopedSeam<calvex::TransportFactory> {
    TransportsGuard() : ScopedSeam(calvex::Transports(), calvex::Transports()) {}
};

// Open descriptors of this process.
int OpenFdCount();

using testprocess::Eventually;
using testprocess::ThreadsNamed;

}  // namespace linktest
