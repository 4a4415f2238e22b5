// Small fixtures shared by the link tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    bool WaitFor(size_t count, int ms);
    std::vector<Bytes> Packets();

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<Bytes> packets_;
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
struct TransportsGuard {
    ~TransportsGuard() { calvex::Transports() = calvex::TransportFactory::Default(); }
};

// Open descriptors of this process.
int OpenFdCount();

using testprocess::Eventually;
using testprocess::ThreadsNamed;

}  // namespace linktest
