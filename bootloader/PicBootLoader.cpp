/*
 * Runs one bootloader session over one transport. OpenPort chooses serial, FTDI or TCP from the
 * port name's prefix and creates the byte pipe. A request is framed with an optional address byte
 * and written whole, and its reply is read back into the same buffer. Bad checksums and serial or
 * FTDI time-outs are retried. LastError_m keeps each outcome for GetLastErrorText. EnterBootMode
 * sends numbered enter frames, then probes until the board answers.
 */
#include "PicBootLoader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "ErrorText.h"
#include "link/TransportFactory.h"
#include "platform/SerialLine.h"

namespace bootloader {

namespace {

constexpr uint8_t kEnterBootCommand = 0x9A;
constexpr int kEnterBootFrames = 4;
constexpr int kBootModeProbes = 5;
// The converter's own read time-out; the session's time-out is not used.
constexpr int kFtdiReadTimeoutMs = 1000;

// Shared by every session of the process; each enter-boot frame takes the
// next number.
std::atomic<uint32_t> bootFrameSequence{0};

}  // namespace

// The negated sum brings the bytes to 0 modulo 256: {0x00, 0x02} sums to 2 and gets 0xFE, the same
// as kProbeRequest.
void AppendCheckByte(std::vector<uint8_t>& request) {
    uint8_t sum = 0;
    for (uint8_t b : request) sum = static_cast<uint8_t>(sum + b);
    request.push_back(static_cast<uint8_t>(0 - sum));
}

// Low byte first: 0x1234 over 3 bytes appends 34 12 00.
void AppendLittleEndian(std::vector<uint8_t>& request, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) request.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

TPicBootLoader::TPicBootLoader(int family, int address) : Family_m(family), Address_m(address) {}

const char* TPicBootLoader::GetLastErrorText() {
    if (const char* text = KnownErrorText(LastError_m)) return text;
    // The buffer is reused, so the next call overwrites the returned text.
    std::snprintf(ErrorText_m, sizeof ErrorText_m, "unknown error code: %d", LastError_m);
    return ErrorText_m;
}

bool TPicBootLoader::OpenPort(const std::string& port, int rateOrTcpPort, int timeoutMs) {
    // A second open on an open session fails; the time-out is stored even when the name turns out
    // empty.
    if (Transport_m != TransportKind::None) return false;
    Timeout_m = timeoutMs;
    if (port.empty()) return false;
    // rfind at 0 tests for a prefix: "COM3" is serial, "VEL…" is FTDI, and any other name is a TCP
    // host that takes the rate argument as its port.
    if (port.rfind("COM", 0) == 0) return OpenSerial(port, rateOrTcpPort);
    if (port.rfind("VEL", 0) == 0) return OpenFtdi(port, rateOrTcpPort);
    return OpenTcp(port, rateOrTcpPort);
}

bool TPicBootLoader::OpenSerial(const std::string& port, int baud) {
    PortName_m = platform::SerialDevicePath(port);
    calvex::OpenError error;
    auto link = calvex::Transports().openSerial(PortName_m, baud, error);
    if (!link) return false;
    Transport_m = TransportKind::Serial;
    transport_ = std::make_unique<TBootTransport>(std::move(link), Transport_m, Timeout_m, closed_);
    return true;
}

bool TPicBootLoader::OpenFtdi(const std::string& port, int baud) {
    PortName_m = port;
    auto link = calvex::Transports().openUsb(PortName_m, baud);
    if (!link) return false;
    Transport_m = TransportKind::Ftdi;
    transport_ = std::make_unique<TBootTransport>(std::move(link), Transport_m, kFtdiReadTimeoutMs, closed_);
    return true;
}

bool TPicBootLoader::OpenTcp(const std::string& host, int tcpPort) {
    Host_m = host;
    TcpPort_m = std::to_string(tcpPort);
    calvex::OpenError error;
    auto link = calvex::Transports().openTcp(Host_m, tcpPort, closed_.Fd(), error);
    if (!link) return false;
    Transport_m = TransportKind::Tcp;
    transport_ = std::make_unique<TBootTransport>(std::move(link), Transport_m, Timeout_m, closed_);
    return true;
}

bool TPicBootLoader::WriteFrame(const std::vector<uint8_t>& frame) {
    if (transport_ && transport_->Write(frame)) return true;
    LastError_m = kErrGenReadWrite;
    return false;
}

int TPicBootLoader::SendPacket(const uint8_t* payload, int length) {
    // Sized for the payload plus an address byte; the builder reserves room for escapes.
    BootFrameBuilder frame(static_cast<size_t>(length) + 1);
    if (Address_m != kNoAddress) frame.Add(static_cast<uint8_t>(Address_m));
    frame.Add(payload, static_cast<size_t>(length));
    // The count returned is the payload's, not the escaped frame's.
    return WriteFrame(frame.Finish()) ? length : kErrGenReadWrite;
}

int TPicBootLoader::ReceivePacket(uint8_t* buffer, int size) {
    if (!transport_) return LastError_m = kErrGenReadWrite;
    transport_->BeginReply();
    const int result = ReadBootFrame(*transport_, Address_m, buffer, size);
    // A good reply clears the error left by an earlier one.
    LastError_m = result < 0 ? result : kNoError;
    return result;
}

// The request is copied first because the reply overwrites the buffer it came in. With 2 tries and
// two time-outs the result is kErrRetryLimit; a TCP time-out comes back as a failure and ends the
// loop.
int TPicBootLoader::SendGetPacket(uint8_t* buffer, int length, int size, int tries) {
    const std::vector<uint8_t> request(buffer, buffer + length);
    for (; tries > 0; --tries) {
        const int sent = SendPacket(request.data(), length);
        if (sent < 0) return sent;
        const int result = ReceivePacket(buffer, size);
        if (result != kErrBadChecksum && result != kErrReadTimeout) return result;
    }
    return LastError_m = kErrRetryLimit;
}

int TPicBootLoader::Exchange(std::vector<uint8_t> request, uint8_t* reply, int replySize) {
    const int length = static_cast<int>(request.size());
    // The buffer grows to hold the reply, while length keeps only the request bytes to send.
    if (replySize > length) request.resize(static_cast<size_t>(replySize));
    const int result = SendGetPacket(request.data(), length, replySize, 2);
    if (result > 0) std::copy_n(request.begin(), std::min(result, replySize), reply);
    return result;
}

// Returns a reference, so the pause shared by every session, 100 ms at first, can be changed.
std::chrono::milliseconds& BootModePause() {
    static std::chrono::milliseconds pause{100};
    return pause;
}

namespace {
int PauseMs() { return static_cast<int>(BootModePause().count()); }
}  // namespace

bool TPicBootLoader::EnterBootMode() {
    for (int i = 0; i < kEnterBootFrames; ++i) {
        BootFrameBuilder frame(3);
        frame.Add(kEnterBootCommand);
        if (Address_m != kNoAddress) frame.Add(static_cast<uint8_t>(Address_m));
        // The cast keeps the low byte, so the 257th frame is numbered 0 again.
        frame.Add(static_cast<uint8_t>(bootFrameSequence.fetch_add(1)));
        if (!WriteFrame(frame.Finish())) return false;
    }
    // A close during the pause ends the attempt.
    if (closed_.Wait(PauseMs())) return false;
    // The first probe runs at once and a pause follows each failed one, except after the fifth,
    // which gives up.
    for (int probe = 1;; ++probe) {
        if (IsInBootMode()) return true;
        if (probe == kBootModeProbes || closed_.Wait(PauseMs())) return false;
    }
}

}  // namespace bootloader
