/*
 * Opens a serial device for exclusive use, telling apart a device that is missing, one that is
 * held elsewhere, and a file that is not a terminal. CloseSerialDevice releases the device again.
 */
#include "platform/SerialDevice.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

SerialOpening Refused(int fd, SerialOpenResult result) {
    // errno is saved before close, which may change it.
    const int error = errno;
    close(fd);
    return {result, -1, error};
}

}  // namespace

SerialOpening OpenSerialDevice(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const bool held = errno == EBUSY || errno == EACCES;
        return {held ? SerialOpenResult::Busy : SerialOpenResult::Absent, -1, errno};
    }
    // flock keeps out other programs that also take the lock; TIOCEXCL then makes the tty refuse
    // further opens, and it fails on any file that is not a terminal.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return Refused(fd, SerialOpenResult::Busy);
    if (ioctl(fd, TIOCEXCL) != 0) return Refused(fd, SerialOpenResult::NotSerial);
    return {SerialOpenResult::Opened, fd, 0};
}

void CloseSerialDevice(int fd) {
    if (fd < 0) return;
    // Exclusive mode is cleared before the descriptor is closed.
    ioctl(fd, TIOCNXCL);
    close(fd);
}

}  // namespace platform
