// TVelPicComm: request and reply channel of the programmer packets, on the
// board's packet link. One request is outstanding at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "link/HandOver.h"
#include "link/WakeSignal.h"
#include "platform/Event.h"

namespace calvex {

class TPacketCom;

class TVelPicComm {
public:
    static constexpr int kRxBufferSize = 100;  // VELPICCOM_RXBUFFER_SIZE

    // `link` is not owned and must outlive the channel. `onTimedOut` hears
    // of every try that no reply answered, so the board's owner can tell a
    // lost board from a slow target. `handOver`, when given, is asked first
    // for a reply that waits on the link when a try's time-out passes.
    TVelPicComm(TPacketCom* link, int timeoutMs, std::function<void()> onTimedOut = {}, THandOver handOver = {});

    // Sends the request in `buffer` up to `tries` times, one time-out apart,
    // until a reply comes, and copies at most `maxReply` reply bytes back
    // into `buffer`. Returns that count, -1 when no reply came (or tries <=
    // 0), -4 when aborted (then nothing more is sent).
    int SendGetPacket(uint8_t* buffer, int length, int tries, int maxReply);
    void SetTimeout(int timeoutMs) { timeout_ = timeoutMs; }
    int Timeout() const { return timeout_.load(); }
    // A reply from the reader thread; dropped when no request waits for it.
    void ReceivedPacket(const uint8_t* data, int length);
    // Sends one packet without waiting.
    void SendPacket(const uint8_t* data, int length);
    // Ends a waiting or blocked SendGetPacket and refuses every later one
    // until ClearAbort: the abort belongs to the run, whenever it comes.
    void Abort();
    // The next run's start.
    void ClearAbort();

private:
    // Forgets any reply received so far; the next one answers the next send.
    void ExpectReply(bool waiting);
    // One try: send, then wait. The count, kNoReply or kAborted.
    int TryOnce(uint8_t* buffer, int length, int maxReply);
    int TakeReply(uint8_t* buffer, int maxReply);

    TPacketCom* link_;
    std::atomic<int> timeout_;
    std::function<void()> onTimedOut_;
    THandOver handOver_;
    platform::Event reply_;
    platform::Event abort_;
    // Set with abort_: ends a write that a board reading nothing holds.
    WakeSignal abortWake_;
    std::mutex lock_;
    bool waiting_ = false;
    int replyLength_ = 0;
    uint8_t replyBuffer_[kRxBufferSize];
};

}  // namespace calvex
