// TCom: the byte link to one controller board over a serial port, an FTDI
// USB converter or a TCP connection. One reader thread ("TCom Rx") per open
// link hands every received byte to the byte callback.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "link/Transport.h"
#include "link/WakeSignal.h"

namespace calvex {

class TCom {
public:
    enum Kind : int { KindClosed = 0, KindSerial = 1, KindUsb = 2, KindTcp = 3 };
    // Runs on the reader thread.
    using ByteCallback = std::function<void(uint8_t)>;

    explicit TCom(ByteCallback onByte);
    ~TCom();
    TCom(const TCom&) = delete;
    TCom& operator=(const TCom&) = delete;

    // Each open returns true at once, changing nothing, on an open link.
    // Failures are shown through the error-box service and kept as LastError().
    bool OpenComPort(std::u16string_view portName, int baud);
    // Fails silently.
    bool OpenUsb(std::u16string_view serialNumber, int baud);
    bool OpenTcp(std::u16string_view host, int port);

    // True when every byte went out. Writes from several threads never
    // interleave. `cancel`, when given and set, ends a write that a board
    // reading nothing holds, as the close does; so does a peer that takes
    // no byte for the transport's stall bound (kWriteStallMs).
    bool Write(const uint8_t* data, size_t size, const WakeSignal* cancel = nullptr);

    // TCP only: drops the connection and connects again, silently. The
    // packet scheduler calls it for a board that fell silent. False once
    // the link is closing.
    bool Reconnect();

    // Ends every wait on this link for good (a write to a board that reads
    // nothing, a read, a reopen, a reconnect), so the threads that use it
    // can be joined at once. Any thread; the owner calls it before it
    // stops those threads.
    void BeginClose();

    // BeginClose was called: every write fails from now on.
    bool Closing();

    int Kind() const { return kind_.load(); }
    bool ReaderRunning() const { return readerRunning_.load(); }
    // How often the transport failed under the reader (a port or converter
    // that vanished, a TCP peer that closed): the board may have restarted.
    int Losses() const { return losses_.load(); }
    // No byte that reached the host waits for the reader's callback (the
    // transport's Drained); none can while no transport is open.
    bool Drained();
    std::string LastError() const;

protected:
    // Ends the reader before a derived object's callback state goes away.
    void StopReader();

private:
    // Starts the reader on a freshly opened transport; false when the open
    // failed (no transport).
    bool StartReader(std::unique_ptr<TLinkTransport> transport, int kind);
    void ReaderLoop();
    // Serial and USB: reopens the vanished port or converter once a second
    // until it is back (true) or the link stops (false), silently.
    bool Reopen();
    // Keeps and shows why an open failed; returns false.
    bool Fail(const OpenError& error);

    ByteCallback onByte_;
    WakeSignal stop_;
    // Set once by BeginClose; under stopLock_ with the resets of stop_, so
    // a reconnect cannot clear a close.
    bool closing_ = false;
    std::mutex stopLock_;
    // Serialises writes, and swaps of the transport against writes.
    std::mutex writeLock_;
    std::unique_ptr<TLinkTransport> transport_;
    std::atomic<int> kind_{KindClosed};
    std::string serialNumber_;
    std::string devicePath_;
    int serialBaud_ = 0;
    std::string host_;
    int tcpPort_ = 0;
    int usbBaud_ = 0;
    std::thread reader_;
    std::atomic<bool> readerRunning_{false};
    std::atomic<int> losses_{0};
    mutable std::mutex errorLock_;
    std::string lastError_;
};

}  // namespace calvex
