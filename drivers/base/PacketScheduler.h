// The packet scheduler of one driver: a thread that writes each queued
// command as soon as it is queued and, every poll interval, the model's
// poll packets to the board link; keeps the link-alive state from the
// reply credit, reports its changes to the host, tells the driver when the
// link was lost and reconnects a TCP board that fell silent.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "base/LinkLossWatch.h"
#include "base/ReconnectWatch.h"
#include "platform/Event.h"
#include "platform/StallAwareDeadline.h"

namespace calvex {

class TQtxDriver;
class TPacketCom;

class TPacketScheduler {
public:
    TPacketScheduler(TQtxDriver& driver, TPacketCom& link);
    ~TPacketScheduler();
    TPacketScheduler(const TPacketScheduler&) = delete;
    TPacketScheduler& operator=(const TPacketScheduler&) = delete;

    void Start();
    // Ends the thread after its current batch; returns once it has ended.
    void Stop();
    bool Running() const { return running_.load(); }
    int Reconnects() const { return reconnects_.load(); }

private:
    void Run();
    void Tick(bool& reportedAlive);
    void SendPolls();
    void SendQueued();
    // What was queued framed before packet `place`, in its order.
    void SendQueuedBefore(uint32_t place);
    // True when the packet went out whole.
    bool Send(const uint8_t* packet, size_t length);

    TQtxDriver& driver_;
    TPacketCom& link_;
    platform::Event stop_;   // auto-reset
    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> reconnects_{0};
    TReconnectWatch reconnectWatch_;
    TLinkLossWatch lossWatch_;
    uint64_t stallsSeen_ = platform::SeenHostStalls().count;  // host stalls seen by the tick before
    std::thread thread_;
};

}  // namespace calvex
