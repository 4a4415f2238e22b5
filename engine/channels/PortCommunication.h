// TPortCommunication: the byte stream between a script and a device that is
// no controller board (PC serial port, TCP connection, VISA instrument).
//
// Threads: the engine thread opens, sends, reads and closes; one receiver
// thread per serial or TCP channel moves incoming bytes into the receive
// ring (`TReceiveRing`, the board lines' ring too); any thread may Abort.
//
// Reading: Read takes bytes up to the end of a line (by the end-of-line
// mode), up to an expected length (mode NONE) or up to the buffer's
// capacity, and waits at most the time-out for each byte. Writing: Send
// first drops what was received and not read (a request's answer is read
// after the request), then writes the data and the transmit end-of-line
// bytes.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "channels/ScriptChannel.h"
#include "link/ReceiveRing.h"
#include "link/WakeSignal.h"
#include "platform/Event.h"

namespace calvex {

class TPortCommunication : public TScriptChannel {
public:
    // Every channel of the scripts is built with this ring; it holds one byte
    // less.
    static constexpr int32_t kRingSize = 1024;

    explicit TPortCommunication(int32_t ringSize = kRingSize);
    // Derived classes Close() in their own destructors, before the device
    // their receiver reads goes away.
    ~TPortCommunication() override;
    TPortCommunication(const TPortCommunication&) = delete;
    TPortCommunication& operator=(const TPortCommunication&) = delete;

    // Any thread. The abort holds until the channel is destroyed: it ends the
    // waiting Read, every later Read, a connect in progress and the receiver.
    void Abort() override;
    int32_t GetAutoClose() const override { return autoClose_.load(); }
    void SetAutoClose(int32_t autoClose) { autoClose_.store(autoClose); }

    // Writes `length` bytes and the transmit end-of-line bytes; 0 or a
    // channel result code.
    virtual int32_t Send(const uint8_t* data, int32_t length) = 0;
    // Reads into `buffer`: `count` gives its capacity and returns the bytes
    // stored, in every case. `timeoutMs` bounds the silence before each byte
    // (0: no limit). `expected` ends a read of a channel without end-of-line
    // bytes (0: none). 0, kAborted or kTimeout; a channel whose peer has gone
    // answers kTimeout at once when nothing is left to read. A line longer
    // than the buffer is read in parts: the next Read goes on with it.
    // kReceiveOverflow, with nothing stored, when the read meets the mark of a
    // drop; the rest of that line is skipped. A mark before a line's first
    // byte, where the bytes dropped ended a line, is passed: the line after
    // it is whole.
    virtual int32_t Read(uint32_t timeoutMs, uint8_t* buffer, int32_t& count, int32_t expected);
    // Ends the receiver (joined) and the channel's waits; idempotent.
    virtual void Close();

    // The script's EOL code; an unknown code is kept as the mode and leaves
    // the end-of-line bytes as they were. Always 0.
    int32_t SetEolMode(int32_t code);
    int32_t GetEolMode() const { return eolMode_; }
    // Drops everything received and not yet read, and the mark of a drop
    // (engine thread). A line a capture left unfinished stays to be skipped
    // unless its end was among the bytes dropped.
    void FlushReceive();
    bool IsEolByte(uint8_t byte) const;
    // Receiver thread: false when the ring is full and the byte is dropped.
    bool PutByte(uint8_t byte);

protected:
    // What a Send writes: first drops unread input, then gives the data
    // followed by the transmit end-of-line bytes.
    std::vector<uint8_t> Outgoing(const uint8_t* data, int32_t length);
    // Waits until `fd` shows `events`, at most `timeoutMs` (-1: no limit):
    // kReady, kTimedOut, kAbortSeen (the channel was aborted or closed) or
    // kWaitFailed.
    enum TFdWait { kReady, kTimedOut, kAbortSeen, kWaitFailed };
    TFdWait WaitFd(int fd, short events, int timeoutMs) const;
    // Readable from the abort on, for waits that poll() outside WaitFd.
    int AbortFd() const { return abortWake_.Fd(); }
    bool Aborted() const { return aborted_.load(); }
    // Runs `body` on the receiver thread named `name`; when the body returns
    // (end of input, failure or stop) readers no longer wait for bytes.
    void StartReceiver(std::string name, std::function<void()> body);
    // Receiver thread: stores `bytes` and wakes the reader once.
    void PutBytes(std::span<const uint8_t> bytes);
    // The receiver's body for a descriptor: takes what `fd` shows through
    // `read` until its end, a failure, an abort or Close.
    using TReadSome = std::function<ssize_t(uint8_t* buffer, size_t capacity)>;
    void ReceiveFrom(int fd, const TReadSome& read);

private:
    // How long a resumed receiver may take to bring what the descriptor
    // held into the ring, once a reader's wait ran out.
    static constexpr uint32_t kDrainGraceMs = 500;

    // With the ring empty, until a byte arrives: at most `waitMs`.
    TRingWait WaitForByte(uint32_t waitMs);
    // A wait that ran out: what reached the host first reaches the ring.
    TRingWait TakeArrived();
    // True while bytes wait for the receiver: in the descriptor, or taken
    // and not yet in the ring.
    bool BytesOnTheWay() const;

    TReceiveRing ring_;
    platform::Event abort_{true, false};
    WakeSignal abortWake_;
    std::atomic<bool> aborted_{false};
    std::atomic<bool> receiverEnded_{false};
    std::atomic<int> receiverFd_{-1};
    std::atomic<bool> taking_{false};
    std::atomic<int32_t> autoClose_{0};
    int32_t eolMode_ = 0;
    uint8_t txEol_[2] = {};
    int32_t txEolCount_ = 0;
    uint8_t rxEol_[2] = {};
    int32_t rxEolCount_ = 0;
    std::thread receiver_;
};

}  // namespace calvex
