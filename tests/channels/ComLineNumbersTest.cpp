// The numbers CONFIG_COM gives the line (baud rate, data bits, stop bits)
// reach the line as written, or the statement is refused with "Invalid
// value" and the port is left as it was. The peer is a pseudo-terminal,
// whose line settings the test reads from its own side: before each run it
// sets a mark no row writes, which a refused statement leaves in place. A
// pseudo-terminal keeps the baud rate and stop bits it is given but always
// shows eight data bits, so the data bits are seen only as set or refused.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>

#include "Peers.h"
#include "RowName.h"
#include "ScriptFixture.h"
#include "SettingsFolder.h"

namespace calvex::test {
namespace {

constexpr char kRefusal[] = "Invalid value";

// What the line is set to, as the peer sees it.
struct LineSettings {
    bool twoStopBits;
    speed_t baud;

    bool operator==(const LineSettings&) const = default;
};

void PrintTo(const LineSettings& s, std::ostream* os) {
    *os << (s.twoStopBits ? "two stop bits, " : "one stop bit, ") << s.baud << " baud";
}

// A setting no row writes: a refused statement leaves it.
constexpr LineSettings kMark{true, 4800};

std::optional<LineSettings> ReadLine(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    termios2 t{};
    const bool read = ::ioctl(fd, TCGETS2, &t) == 0;
    ::close(fd);
    if (!read) return std::nullopt;
    return LineSettings{(t.c_cflag & CSTOPB) != 0, t.c_ospeed};
}

bool WriteLine(const std::string& path, const LineSettings& s) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    termios2 t{};
    bool written = ::ioctl(fd, TCGETS2, &t) == 0;
    t.c_cflag &= ~(CSTOPB | CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= (s.twoStopBits ? CSTOPB : 0) | BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = s.baud;
    t.c_ospeed = s.baud;
    written = written && ::ioctl(fd, TCSETS2, &t) == 0;
    ::close(fd);
    return written;
}

// One CONFIG_COM and what the line shows after it; none when it is refused.
struct Row {
    const char* what;
    std::string baud, dataBits, stopBits;
    std::optional<LineSettings> set;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }

class ComLineNumbers : public ScriptFixture, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        settings.WriteMachine("[Ports]\nCOM6=" + pty.DevicePath() + "\n");
        ASSERT_TRUE(WriteLine(pty.DevicePath(), kMark));
    }

    SettingsFolder settings;
    Pty pty;
};

TEST_P(ComLineNumbers, ReachTheLineAsWrittenOrAreRefused) {
    const Row& row = GetParam();
    const int result = Run("VAR #b = " + row.baud + ";\nVAR #d = " + row.dataBits + ";\nVAR #s = " + row.stopBits +
                           ";\nCONFIG_COM [6] BAUDRATE = #b, DATABITS = #d, PARITY = NONE, STOPBITS = #s, EOL = CR;");
    const std::string texts = ::testing::PrintToString(recorder.Texts());
    EXPECT_EQ(ReadLine(pty.DevicePath()), row.set ? *row.set : kMark) << texts;
    const std::vector<std::string> lines = LinesWith("CONFIG_COM [6]");
    ASSERT_EQ(1u, lines.size()) << texts;
    EXPECT_THAT(lines[0], ::testing::EndsWith(row.set ? "Success = 1" : "Success = 0"));
    EXPECT_EQ(row.set ? 0 : 1, result) << texts;
    EXPECT_EQ(row.set ? 0u : 1u, LinesWith(kRefusal).size()) << texts;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ComLineNumbers,
    ::testing::Values(
        Row{"eight data bits, one stop bit", "9600", "8", "1", LineSettings{false, 9600}},
        Row{"five data bits", "9600", "5", "1", LineSettings{false, 9600}},
        Row{"seven data bits, two stop bits", "19200", "7", "2", LineSettings{true, 19200}},
        Row{"nine data bits", "9600", "9", "1", std::nullopt}, Row{"four data bits", "9600", "4", "1", std::nullopt},
        Row{"no data bits", "9600", "0", "1", std::nullopt},
        Row{"data bits 2^31", "9600", "2147483648", "1", std::nullopt},
        Row{"no stop bit", "9600", "8", "0", std::nullopt}, Row{"three stop bits", "9600", "8", "3", std::nullopt},
        Row{"stop bits -1", "9600", "8", "-1", std::nullopt}, Row{"baud rate 0", "0", "8", "1", std::nullopt},
        Row{"baud rate -1", "-1", "8", "1", std::nullopt}, Row{"baud rate 2^31", "2147483648", "8", "1", std::nullopt}),
    testsupport::RowName<Row>);

}  // namespace
}  // namespace calvex::test
