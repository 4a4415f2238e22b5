// Serial devices through termios2, which takes any baud rate (the boards
// run at 76800, which has no B-constant).
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "link/FdTransport.h"
#include "link/LinkStrings.h"
#include "link/TransportFactory.h"

namespace calvex {

namespace {

// Raw 8N1 at `baud`, no flow control, no character processing.
void MakeRaw(termios2& t, int baud) {
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL | CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = static_cast<speed_t>(baud);
    t.c_ospeed = static_cast<speed_t>(baud);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

bool Configure(int fd, int baud) {
    termios2 t{};
    if (baud <= 0 || ioctl(fd, TCGETS2, &t) != 0) return false;
    MakeRaw(t, baud);
    if (ioctl(fd, TCSETS2, &t) != 0) return false;
    // DTR and RTS low; devices without modem lines (pseudo-terminals) refuse.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    return true;
}

}  // namespace

std::unique_ptr<TLinkTransport> OpenSerialTransport(const std::string& path, int baud, OpenError& error) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = {LinkText::kOpenComPort, LinkStrings().Text(LinkText::kOpenComPort)};
        return nullptr;
    }
    if (!Configure(fd, baud)) {
        // A port that refuses its settings is closed, not left open.
        close(fd);
        error = {LinkText::kSetComState, LinkStrings().Text(LinkText::kSetComState)};
        return nullptr;
    }
    return std::make_unique<TFdTransport>(fd, false);
}

}  // namespace calvex
