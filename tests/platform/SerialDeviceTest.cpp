// Exclusive opens of serial devices, on pseudo-terminals: the test keeps
// the master open, as a simulated board does, so the terminal outlives
// every open of its slave.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "platform/SerialDevice.h"

namespace {

using platform::SerialOpenResult;

// Holds a pseudo-terminal master for as long as a test runs. Its slave path is what the tests open
// as a serial device, and the destructor's close of the master ends the terminal.
class PseudoTerminal {
public:
    PseudoTerminal() {
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. grantpt and
        // unlockpt must both succeed before the slave can be opened.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // On any failure the slave path stays empty, and the test goes on with a recorded failure
        // rather than stopping.
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            ADD_FAILURE() << "no pty";
        else
            slave_ = ptsname(master_);
    }
    ~PseudoTerminal() { close(master_); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& Slave() const { return slave_; }

private:
    int master_ = -1;
    std::string slave_;
};

// The terminal's exclusive mode as the kernel keeps it.
bool Exclusive(const std::string& path) {
    // O_NONBLOCK keeps this probe's open of the terminal from blocking, and O_NOCTTY keeps it from
    // becoming a controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int exclusive = 0;
    // TIOCGEXCL reports the kernel's exclusive flag, which is nonzero while some descriptor holds
    // the terminal with exclusive use.
    const bool read = fd >= 0 && ioctl(fd, TIOCGEXCL, &exclusive) == 0;
    if (fd >= 0) close(fd);
    // An open descriptor whose ioctl fails is counted as exclusive as well.
    return !read || exclusive != 0;  // a refused open is exclusive too
}

TEST(SerialDevice, OpensByWhatThePathIs) {
    PseudoTerminal free;
    PseudoTerminal held;
    // The holder stays open across the whole table, so the held case meets its exclusive open and
    // must get Busy.
    const platform::SerialOpening holder = platform::OpenSerialDevice(held.Slave());
    ASSERT_EQ(holder.result, SerialOpenResult::Opened);
    const struct {
        const char* what;
        std::string path;
        SerialOpenResult result;
    } cases[] = {
        {"a free port", free.Slave(), SerialOpenResult::Opened},
        {"a port another opener holds", held.Slave(), SerialOpenResult::Busy},
        {"a missing device", "/dev/ordwin-no-such-port", SerialOpenResult::Absent},
        {"no terminal", "/dev/null", SerialOpenResult::NotSerial},
    };
    for (const auto& c : cases) {
        const platform::SerialOpening opening = platform::OpenSerialDevice(c.path);
        EXPECT_EQ(opening.result, c.result) << c.what;
        // Only an Opened result carries a descriptor, and each of the other three results carries
        // a nonzero error.
        EXPECT_EQ(opening.fd >= 0, c.result == SerialOpenResult::Opened) << c.what;
        EXPECT_EQ(opening.error != 0, c.result != SerialOpenResult::Opened) << c.what;
        // This is called on each case's descriptor, whether or not the open succeeded.
        platform::CloseSerialDevice(opening.fd);
    }
    platform::CloseSerialDevice(holder.fd);
}

TEST(SerialDevice, AHeldPortIsRefusedUntilItsHolderClosesIt) {
    PseudoTerminal port;
    const platform::SerialOpening first = platform::OpenSerialDevice(port.Slave());
    ASSERT_EQ(first.result, SerialOpenResult::Opened);
    // The probe opens the terminal directly, bypassing OpenSerialDevice, so this checks the
    // kernel's own exclusive flag.
    EXPECT_TRUE(Exclusive(port.Slave())) << "refused to openers that take no lock";
    EXPECT_EQ(platform::OpenSerialDevice(port.Slave()).result, SerialOpenResult::Busy);

    platform::CloseSerialDevice(first.fd);
    // The master is still open here, so only the exclusive flag, not the terminal, must have gone
    // with the first open's close.
    EXPECT_FALSE(Exclusive(port.Slave())) << "the terminal outlives the open, its exclusive mode does not";
    const platform::SerialOpening again = platform::OpenSerialDevice(port.Slave());
    EXPECT_EQ(again.result, SerialOpenResult::Opened);
    platform::CloseSerialDevice(again.fd);
}

}  // namespace
