/*
 * Keeps one board link open through a transport from the factory, with a reader thread that passes
 * each received byte to the callback. The open calls store their parameters so that Reopen
 * (serial, USB) and Reconnect (TCP) can rebuild the transport. writeLock_ guards every swap of
 * transport_ against writes. stop_ wakes reads, writes and reopen waits, and closing_ keeps it set
 * once BeginClose has run.
 */
#include "link/Com.h"

#include "link/ErrorBoxService.h"
#include "link/TransportFactory.h"
#include "platform/SerialLine.h"
#include "platform/Text.h"
#include "platform/Thread.h"

namespace calvex {

namespace {
constexpr int kReopenIntervalMs = 1000;
constexpr size_t kReadChunk = 512;
}  // namespace

TCom::TCom(ByteCallback onByte) : onByte_(std::move(onByte)) {}

TCom::~TCom() { StopReader(); }

std::string TCom::LastError() const {
    std::lock_guard<std::mutex> g(errorLock_);
    return lastError_;
}

// The lock is released before the modal box, so LastError on another thread never waits for the
// user.
bool TCom::Fail(const OpenError& error) {
    {
        std::lock_guard<std::mutex> g(errorLock_);
        lastError_ = error.text;
    }
    ShowErrorBox(error.code, error.text);
    return false;
}

bool TCom::OpenComPort(std::u16string_view portName, int baud) {
    if (Kind() != KindClosed) return true;
    devicePath_ = platform::SerialDevicePath(platform::ToUtf8(portName));
    serialBaud_ = baud;
    OpenError error;
    // Fail runs only when StartReader got no transport, so a good open shows no box.
    return StartReader(Transports().openSerial(devicePath_, serialBaud_, error), KindSerial) || Fail(error);
}

bool TCom::OpenUsb(std::u16string_view serialNumber, int baud) {
    if (Kind() != KindClosed) return true;
    serialNumber_ = platform::ToUtf8(serialNumber);
    usbBaud_ = baud;
    // No OpenError here: a failed USB open returns false with no box and leaves LastError as it
    // was.
    return StartReader(Transports().openUsb(serialNumber_, usbBaud_), KindUsb);
}

bool TCom::OpenTcp(std::u16string_view host, int port) {
    if (Kind() != KindClosed) return true;
    host_ = platform::ToUtf8(host);
    tcpPort_ = port;
    OpenError error;
    return StartReader(Transports().openTcp(host_, tcpPort_, stop_.Fd(), error), KindTcp) || Fail(error);
}

bool TCom::Reconnect() {
    if (Kind() != KindTcp) return false;
    // StopReader joins the old reader and clears stop_ unless a close is pending, so the new
    // connect and reader are not woken at once.
    StopReader();
    {
        std::lock_guard<std::mutex> g(writeLock_);
        transport_.reset();
    }
    // Checked after the join, because a BeginClose during it keeps stop_ set and must not be
    // followed by a fresh reader.
    if (Closing()) return false;
    OpenError unshown;
    return StartReader(Transports().openTcp(host_, tcpPort_, stop_.Fd(), unshown), KindTcp);
}

void TCom::BeginClose() {
    std::lock_guard<std::mutex> g(stopLock_);
    closing_ = true;
    stop_.Set();
}

bool TCom::Closing() {
    std::lock_guard<std::mutex> g(stopLock_);
    return closing_;
}

bool TCom::Write(const uint8_t* data, size_t size, const WakeSignal* cancel) {
    std::lock_guard<std::mutex> g(writeLock_);
    if (!transport_) return false;
    // A zero-size write succeeds without touching the transport, but only while one is open.
    return size == 0 || transport_->Write(data, size, stop_, cancel);
}

bool TCom::StartReader(std::unique_ptr<TLinkTransport> transport, int kind) {
    if (!transport) return false;
    {
        std::lock_guard<std::mutex> g(writeLock_);
        transport_ = std::move(transport);
    }
    kind_ = kind;
    readerRunning_ = true;
    reader_ = std::thread(&TCom::ReaderLoop, this);
    return true;
}

void TCom::StopReader() {
    // Nothing to do when no reader was started or it was already joined.
    if (!reader_.joinable()) return;
    stop_.Set();
    reader_.join();
    std::lock_guard<std::mutex> g(stopLock_);
    // The test and the reset share stopLock_ with BeginClose, so a close cannot fall between them
    // and be undone.
    if (!closing_) stop_.Reset();
}

bool TCom::Drained() {
    std::lock_guard<std::mutex> g(writeLock_);
    return !transport_ || transport_->Drained();
}

void TCom::ReaderLoop() {
    platform::SetThreadName("TCom Rx");
    uint8_t buffer[kReadChunk];
    try {
        for (;;) {
            // Only this thread replaces the transport while it runs.
            size_t count = 0;
            const ReadResult r = transport_->Read(buffer, sizeof buffer, count, stop_);
            // Woken means stop_ was set by StopReader or BeginClose.
            if (r == ReadResult::Woken) break;
            if (r == ReadResult::Failed) {
                losses_.fetch_add(1);
                // A TCP peer that closed ends the reader (the scheduler
                // reconnects); a port or converter that vanished is reopened.
                if (Kind() == KindTcp || !Reopen()) break;
                continue;
            }
            // A Data result with count 0, such as an idle read, calls nothing.
            if (onByte_)
                for (size_t i = 0; i < count; ++i) onByte_(buffer[i]);
        }
    } catch (...) {
        // A failing callback ends the reader; the board falls silent, and
        // the user is told why.
        ShowEndingException("TCom Rx");
    }
    // Cleared on both the normal and the exception exit, so ReaderRunning shows a reader that
    // ended while reader_ is still joinable.
    readerRunning_ = false;
}

// The old transport goes first, so writes fail at once instead of using a vanished device.
// stop_.Wait returns true once stop_ is set, which ends the loop with false.
bool TCom::Reopen() {
    {
        std::lock_guard<std::mutex> g(writeLock_);
        transport_.reset();
    }
    while (!stop_.Wait(kReopenIntervalMs)) {
        OpenError unshown;
        if (auto transport = Kind() == KindUsb ? Transports().openUsb(serialNumber_, usbBaud_)
                                               : Transports().openSerial(devicePath_, serialBaud_, unshown)) {
            std::lock_guard<std::mutex> g(writeLock_);
            transport_ = std::move(transport);
            return true;
        }
    }
    return false;
}

}  // namespace calvex
