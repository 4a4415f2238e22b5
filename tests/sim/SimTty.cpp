/*
 * Sets and reads terminal attributes through the termios2 ioctls, whose c_ospeed holds the baud
 * rate as a plain number.
 */
#include "SimTty.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace qtxsim {

bool MakeRawTty(int fd) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_iflag = 0;
    t.c_oflag = 0;
    t.c_lflag = 0;
    // Keeps the baud bits while forcing 8 data bits, no parity and one stop bit.
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return ioctl(fd, TCSETS2, &t) == 0;
}

int TtyBaud(int fd) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) return -1;
    return static_cast<int>(t.c_ospeed);
}

}  // namespace qtxsim
