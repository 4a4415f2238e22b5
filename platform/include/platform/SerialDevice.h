/*
 * Serial devices opened for one user at a time.
 *
 * Every opener of a serial device in the suite (the board link, the local
 * probe, the boot loader through the board link, the script COM channel)
 * opens it here, so a port that one of them holds is refused to the others
 * the same way, and shows "busy" to the probe.
 *
 * Exclusivity: an open takes two holds, both released by CloseSerialDevice:
 *  - flock(LOCK_EX | LOCK_NB) on the device, which every opener here asks
 *    for, also one running with administrator rights;
 *  - TIOCEXCL, with which the kernel refuses any further open (EBUSY) by
 *    programs that take no lock, unless they run with administrator rights.
 * TIOCEXCL belongs to the terminal, not to the descriptor: it outlives a
 * plain close() while another descriptor keeps the terminal alive (a
 * pseudo-terminal's master, a second opener), so CloseSerialDevice clears
 * it before it closes.
 *
 * Descriptors: read-write, non-blocking, close-on-exec, never the
 * process's controlling terminal. The line settings are left as the device
 * had them; ConfigureRawSerial (SerialLine.h) or the caller's own set-up
 * follows the open.
 *
 * Threads: any thread; the calls never wait.
 */
#pragma once

#include <string>

namespace platform {

// How an open ended.
enum class SerialOpenResult {
    // The descriptor is ours alone.
    Opened,
    // No such device, or it failed to open for a reason other than a holder.
    Absent,
    // Another user holds the device (the kernel's EBUSY, a lock held
    // elsewhere), or we may not open it (EACCES): both are shown as taken.
    Busy,
    // The path opened but is no terminal, so it cannot be held exclusively
    // or take line settings.
    NotSerial,
};

struct SerialOpening {
    SerialOpenResult result = SerialOpenResult::Absent;
    // The open descriptor when `result` is Opened, else -1.
    int fd = -1;
    // The errno of a failed open, else 0.
    int error = 0;
};

/*
 * Opens the serial device `path` exclusively.
 *
 * @param path  the device path (SerialDevicePath turns "COMn" into one).
 * @return the outcome; an Opened descriptor is closed with
 *         CloseSerialDevice, never with close().
 *
 * Every failure closes what the attempt opened.
 */
SerialOpening OpenSerialDevice(const std::string& path);

/*
 * Gives up a descriptor of OpenSerialDevice: clears the terminal's
 * exclusive mode, then closes it, which drops the lock. A negative `fd`
 * does nothing.
 */
void CloseSerialDevice(int fd);

}  // namespace platform
