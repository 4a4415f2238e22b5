/*
 * Opens the serial device for a COM number, puts it in raw mode with the requested line settings,
 * and hands its descriptor to the base class's receiver thread. Open retries a missing or busy
 * device, and stops at once for a path that is not a terminal. Configure sets the speed as a plain
 * integer through termios2. Send gets its bytes from Outgoing, which first drops unread input and
 * appends the end-of-line bytes, and writes all of them. The destructor joins the receiver before
 * it closes the descriptor, so the thread never reads a released fd.
 */
#include "channels/ComPort.h"

#include <asm/termbits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "channels/ChannelResults.h"
#include "channels/EolMode.h"
#include "platform/SerialDevice.h"
#include "platform/SerialLine.h"

namespace calvex {

namespace {

constexpr int32_t kLeastDataBits = 5;
constexpr int32_t kMostDataBits = 8;

// Any count other than 5, 6 or 7 gives CS8; Open runs LineFits first, so here the default case
// only ever sees 8.
tcflag_t DataBits(int32_t bits) {
    switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

}  // namespace

TComPort::TComPort(int32_t ringSize) : TPortCommunication(ringSize) {}

TComPort::~TComPort() {
    Close();
    platform::CloseSerialDevice(fd_);
}

bool TComPort::LineFits(int32_t baud, int32_t dataBits, int32_t stopBits) {
    return baud > 0 && dataBits >= kLeastDataBits && dataBits <= kMostDataBits && stopBits >= 1 && stopBits <= 2;
}

int32_t TComPort::Open(int32_t port, int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits,
                       int32_t eolMode) {
    // A rejected setting returns before the device path is built or any device is touched.
    if (!LineFits(baud, dataBits, stopBits)) return channel::kBadValue;
    devicePath_ = platform::SerialDevicePath("COM" + std::to_string(port));
    // A port that is missing or held by another user is tried again; a path
    // that is no terminal never becomes one.
    bool noTerminal = false;
    // The pause follows every attempt, a successful one too: 10 attempts 100 ms apart bound the
    // open at about a second.
    for (int attempt = 0; attempt < kOpenAttempts && fd_ < 0 && !noTerminal; ++attempt) {
        const platform::SerialOpening opening = platform::OpenSerialDevice(devicePath_);
        fd_ = opening.fd;
        noTerminal = opening.result == platform::SerialOpenResult::NotSerial;
        // A pause that only the abort ends: nothing else is watched.
        if (WaitFd(-1, 0, kAttemptPauseMs) == kAbortSeen) return channel::kAborted;
    }
    // If Configure fails, fd_ stays held and the destructor releases it.
    if (fd_ < 0 || !Configure(baud, dataBits, parity, stopBits)) return channel::kComOpenFailed;
    SetEolMode(eolMode);
    // The receiver starts only after configuration, so its first read already sees raw-mode bytes.
    StartReceiver(devicePath_, [this] { Receive(); });
    return channel::kOk;
}

bool TComPort::Configure(int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits) {
    // BOTHER makes the kernel take c_ispeed and c_ospeed as integer rates, so a rate such as
    // 250000 needs no standard Bxxx constant.
    termios2 t{};
    if (::ioctl(fd_, TCGETS2, &t) != 0) return false;
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // This clears both the output speed field and the input field shifted by IBSHIFT, before
    // BOTHER is set in each.
    t.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS | HUPCL | CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= DataBits(dataBits) | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    if (stopBits == 2) t.c_cflag |= CSTOPB;
    // A parity value other than 0, 1 or 2 matches none of these lines, so PARENB and PARODD stay
    // as the device had them.
    if (parity == kParityNone) t.c_cflag &= ~(PARENB | PARODD);
    if (parity == kParityOdd) t.c_cflag |= PARENB | PARODD;
    if (parity == kParityEven) t.c_cflag = (t.c_cflag | PARENB) & ~PARODD;
    t.c_ispeed = static_cast<speed_t>(baud);
    t.c_ospeed = static_cast<speed_t>(baud);
    // With VMIN and VTIME at 0, read returns at once with whatever is there; the receiver polls
    // for POLLIN before it reads.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::ioctl(fd_, TCSETS2, &t) != 0) return false;
    // DTR and RTS off; devices without modem lines (pseudo-terminals) refuse.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIC, &lines);
    return true;
}

// Ends when the device fails or goes away, on an abort or Close.
void TComPort::Receive() {
    ReceiveFrom(fd_, [this](uint8_t* buffer, size_t capacity) { return ::read(fd_, buffer, capacity); });
}

int32_t TComPort::Send(const uint8_t* data, int32_t length) {
    const std::vector<uint8_t> bytes = Outgoing(data, length);
    // Only a zero or negative length with no transmit end-of-line bytes gives nothing to send; it
    // returns kOk without checking that the port is open.
    if (bytes.empty()) return channel::kOk;
    if (fd_ < 0) return channel::kComOpenFailed;
    size_t written = 0;
    while (written < bytes.size()) {
        // Partial writes advance `written`. For example, 300 bytes with a first write of 256
        // leaves 44 for the next call.
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n > 0)
            written += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN) {
            // On EAGAIN the wait has no limit; an abort or Close ends it with kComWriteFailed.
            if (WaitFd(fd_, POLLOUT, -1) != kReady) return channel::kComWriteFailed;
        } else {
            return channel::kComWriteFailed;
        }
    }
    return channel::kOk;
}

}  // namespace calvex
