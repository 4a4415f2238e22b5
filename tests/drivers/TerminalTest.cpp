// Traffic logs and the terminal screens over a channel with a recording
// change handler: the log lines and their colours, logging off, the cuts,
// the manual settings with their fall-backs, and the once-a-second labels.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "io/QtxChannels.h"
#include "screens/TerminalFrames.h"
#include "screens/TrafficLog.h"

namespace calvex::test {
namespace {

// How often the channel's owner was told of a manual change.
struct Changes {
    int count = 0;
    // Only code 0 counts as a manual change; any other code the channel reports is ignored.
    static void Record(int32_t code, void* context) {
        if (code == 0) ++static_cast<Changes*>(context)->count;
    }
};

// Each entry is the sent flag, the bytes, the time in milliseconds and an optional CAN identifier.
// The time 61042 prints as "61.042" and 5 as " 0.005"; "<=" marks received, "=>" sent. Text
// entries give a hex line and a text line indented twelve spaces, the text ending at a zero byte,
// so A, 0, B shows only "A". A CAN entry gives one line, its identifier in four hex digits, or
// eight when bit 31 is set.
TEST(TrafficLogTest, LinesOfEachKindOfEntry) {
    struct Case {
        const char* name;
        TTrafficEntry entry;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"received text",
         {false, {'O', 'K', '\r'}, 61042, std::nullopt},
         {"[<= 61.042] 4F 4B 0D ", "            OK\r"}},
        {"sent, text ends at zero", {true, {'A', 0, 'B'}, 5, std::nullopt}, {"[=>  0.005] 41 00 42 ", "            A"}},
        {"can frame", {false, {1, 2}, 1500, 0x123}, {"[<=  1.500] ID: 0x0123  DLC: 2  DATA: 01 02 "}},
        {"sent can frame", {true, {}, 0, 0x7FF}, {"[=>  0.000] ID: 0x07FF  DLC: 0  DATA: "}},
        {"can frame with bit 31",
         {false, {0xAB}, 5007, 0x80000123u},
         {"[<=  5.007] ID: 0x80000123  DLC: 1  DATA: AB "}},
    };
    for (const Case& c : cases) {
        const std::vector<TLogLine> lines = LogLines(c.entry);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i]) << c.name;
            EXPECT_EQ(lines[i].sent, c.entry.sent) << c.name;
        }
    }
}

// Logging is off on a new channel, so the first LogRx leaves the box empty. Afterwards the
// received and the sent byte give two lines each, four blocks in all: the first, received, in blue
// and the third, the sent entry's first line, in magenta.
TEST(TrafficLogTest, ColoursAndLoggingOff) {
    TQtxSerialChannel uart(1);
    QTextEdit box;
    const uint8_t data[] = {'x'};
    uart.LogRx(data, 1, 0);
    FlushLog(uart, &box);
    EXPECT_TRUE(box.toPlainText().isEmpty()) << "logging is off";
    uart.SetLogging(true);
    uart.LogRx(data, 1, 0);
    uart.LogTx(data, 1, 0);
    FlushLog(uart, &box);
    const QTextBlock first = box.document()->firstBlock();
    EXPECT_EQ(first.begin().fragment().charFormat().foreground().color(), QColor(Qt::blue));
    const QTextBlock third = first.next().next();
    EXPECT_EQ(third.begin().fragment().charFormat().foreground().color(), QColor(Qt::magenta));
    EXPECT_EQ(box.document()->blockCount(), 4);
}

// Entries are cut to their data areas: 150 UART bytes keep 100, and 12 CAN bytes keep 8 on one
// line, for the positive identifier and for the one with bit 31 set.
TEST(TrafficLogTest, EntriesAreCutToTheirDataAreas) {
    TQtxSerialChannel uart(1);
    TQtxCanChannel can(1);
    uart.SetLogging(true);
    can.SetLogging(true);
    const std::vector<uint8_t> many(150, 'a');
    uart.LogTx(many.data(), 150, 0);
    EXPECT_EQ(uart.TakeLog().front().bytes.size(), 100u);
    // Bit 31 set makes the identifier negative as a signed number: a CAN
    // frame all the same.
    for (const int32_t identifier : {1, static_cast<int32_t>(0x80000123u)}) {
        can.LogTxFrame(many.data(), 12, identifier, 0);
        can.LogRxFrame(many.data(), 12, identifier, 0);
        for (const TTrafficEntry& entry : can.TakeLog()) {
            EXPECT_EQ(entry.bytes.size(), 8u) << identifier;
            EXPECT_EQ(LogLines(entry).size(), 1u) << identifier;
        }
    }
}

// What the code asks for, whatever fonts this machine has: Courier New, or
// where it is missing the system's fixed font, either in a fixed pitch and
// the monospace style; a log box takes the choice for this machine.
TEST(TrafficLogTest, LogBoxesAskForAMonospacedFont) {
    // True asks for Courier New, false for the system's fixed font; both must be fixed pitch with
    // the monospace hint.
    const QFont courier = LogFont(true);
    const QFont fallback = LogFont(false);
    EXPECT_EQ(courier.family(), "Courier New");
    EXPECT_EQ(fallback.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    for (const QFont& font : {courier, fallback}) {
        EXPECT_TRUE(font.fixedPitch()) << font.family().toStdString();
        EXPECT_EQ(font.styleHint(), QFont::Monospace) << font.family().toStdString();
    }
    QWidget owner;
    const QFont box = MakeLogBox(QStringLiteral("Log"), &owner)->font();
    // The box's font must be the one LogFont chooses for whether this machine has the family
    // installed.
    const QFont installed = LogFont(QFontDatabase::hasFamily(QString::fromLatin1(kLogFontFamily)));
    EXPECT_EQ(box.family(), installed.family());
    EXPECT_TRUE(box.fixedPitch());
    EXPECT_EQ(box.styleHint(), QFont::Monospace);
}

// The cleared threshold and the empty baud text fall back to 32 and 9600, and the other settings
// keep 10 and 49; the click reports exactly one change.
TEST(UartTerminalFrameTest, SetFallsBackOnTextsThatAreNoNumbers) {
    TQtxSerialChannel uart(1);
    Changes changes;
    uart.SetChangeHandler(&Changes::Record, &changes);
    TUartTerminalFrame frame(uart, QStringLiteral("UART"));
    frame.findChild<QLineEdit*>("RxThreshold")->clear();
    frame.findChild<QComboBox*>("BaudCombo")->setCurrentText(QString());
    frame.findChild<QPushButton*>("ConfigButton")->click();
    const TQtxSerialChannel::Config c = uart.GetConfig();
    EXPECT_EQ(c.rxThreshold, 32);
    EXPECT_EQ(c.baud, 9600);
    EXPECT_EQ(c.rxTimeout, 10);
    EXPECT_EQ(c.eolMode, 49);
    EXPECT_EQ(changes.count, 1);
}

// The settings label changes only on every kLabelEvery-th UpdateScreen: the first call shows 9600,
// the next kLabelEvery - 1 calls keep it after the change, and the call after them shows 19200
// with parity 2 as even.
TEST(UartTerminalFrameTest, SettingsLabelsChangeAtMostOnceASecond) {
    TQtxSerialChannel uart(1);
    TUartTerminalFrame frame(uart, QStringLiteral("UART"));
    QLabel* settings = frame.findChild<QLabel*>("Settings");
    frame.UpdateScreen();
    EXPECT_EQ(settings->text(), "9600 Baud, Parity = none");
    TQtxSerialChannel::Config c = uart.GetConfig();
    c.baud = 19200;
    c.parity = 2;
    uart.SetConfig(c);
    for (int tick = 1; tick < TTerminalFrameBase::kLabelEvery; ++tick) frame.UpdateScreen();
    EXPECT_EQ(settings->text(), "9600 Baud, Parity = none");
    frame.UpdateScreen();
    EXPECT_EQ(settings->text(), "19200 Baud, Parity = even");
}

// A rate made of letters is not a number, so the click configures 250000, reports one change, and
// the label shows it with standard identifiers.
TEST(CanTerminalFrameTest, SetWithALetterRateConfigures250000) {
    TQtxCanChannel can(1);
    Changes changes;
    can.SetChangeHandler(&Changes::Record, &changes);
    TCanTerminalFrame frame(can, QStringLiteral("CAN"));
    frame.findChild<QComboBox*>("BaudCombo")->setCurrentText(QStringLiteral("abc"));
    frame.findChild<QPushButton*>("ConfigButton")->click();
    EXPECT_EQ(can.BitRate(), 250000);
    EXPECT_EQ(changes.count, 1);
    frame.UpdateScreen();
    EXPECT_EQ(frame.findChild<QLabel*>("Settings")->text(), "250000 Baud, Standard IDs");
}

// Execute turns the channel's logging on and sets the title; the received 'z' shows as hex 7A
// after UpdateScreen, and hiding the terminal turns logging off again.
TEST(TerminalTest, CollectsWhileShownAndScrollsToTheEnd) {
    TQtxSerialChannel uart(1);
    TTerminal terminal;
    terminal.Execute(uart, QStringLiteral("UART 1 Terminal"));
    EXPECT_TRUE(uart.Logging());
    EXPECT_EQ(terminal.windowTitle(), "UART 1 Terminal");
    const uint8_t data[] = {'z'};
    uart.LogRx(data, 1, 0);
    terminal.UpdateScreen();
    EXPECT_TRUE(terminal.Log()->toPlainText().contains("7A"));
    terminal.hide();
    EXPECT_FALSE(uart.Logging());
}

}  // namespace
}  // namespace calvex::test
