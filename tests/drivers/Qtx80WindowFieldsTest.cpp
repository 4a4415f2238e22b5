// Every edit of the QTX80, QTX80E and QTX80U windows that feeds a packet
// field, typed into as a person types and sent with its Set: the board
// receives the value held to the field's range, or nothing when the window
// refuses it; nothing wraps. Also the UART frame's buffer label, the
// counters' fixed units and reset buttons, the QTX80E's PWM rows and the
// service page without its access codes file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include "BoardWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "Qtx80Fixture.h"
#include "Qtx80eFixture.h"
#include "Qtx80uModel.h"
#include "Screenshot.h"
#include "SettingsFolder.h"
#include "link/ReceiveRing.h"
#include "platform/Settings.h"
#include "qtx80/Qtx80.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80e/Qtx80eProtocol.h"
#include "qtx80u/Qtx80u.h"
#include "screens/Qtx80Window.h"
#include "screens/TerminalFrames.h"
#include "screens/WindowParts.h"

namespace calvex::test {
namespace {

// The texts every edit is typed with, in the order of FieldRow::outcomes.
const char* const kTyped[] = {"", "abc", "-5", "1e9", "2147483648", "256", "65536", "99999999999"};
// The count of typed texts, eight. Each row's outcomes array has one entry per text. CheckFields
// adds a ninth step for the row's `inside` value, so every row is typed into nine times.
constexpr size_t kTypedCount = std::size(kTyped);

// What one typed text should lead to. Sent carries the field's value. Nothing means no message box
// and no matching packet. Refused means exactly one message box and no matching packet. `value` is
// read only for Sent.
struct Outcome {
    enum Kind { Sent, Nothing, Refused } kind;
    int64_t value;
};
// Shorthand for a Sent outcome, so that the eight-entry outcome tables stay on a line or two.
Outcome S(int64_t value) { return {Outcome::Sent, value}; }
constexpr Outcome kNothing{Outcome::Nothing, 0};
constexpr Outcome kRefused{Outcome::Refused, 0};

// One edit under test. `edit` and `set` are functions that look the widget up each time they are
// called. `packet` picks the matching packet off the wire and `field` reads the value out of it.
// `prepare` runs once before the row's nine steps, for example to unlock the service page or to
// enter calibration mode.
struct FieldRow {
    const char* what;
    std::function<QLineEdit*()> edit;
    std::function<QAbstractButton*()> set;
    Match packet;
    Field field;
    std::array<Outcome, kTypedCount> outcomes;
    const char* inside;  // a value just inside the field's range
    Outcome insideOutcome;
    std::function<void()> prepare = {};  // once, before the row
};

// The text of the first message box answered, empty when none showed.
QString Shown(const MessageBoxAnswerer& boxes) { return boxes.Texts().empty() ? QString() : boxes.Texts().front(); }

// Searches every level below `parent` for a child of that object name. When none is found it fails
// the current test without stopping it, names the widget in the message and returns null.
template <class T>
T* In(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The window shown and active, the edit's page in front, the edit focused,
// its text replaced by key presses, then Tab.
void TypeInto(TBoardWindow& window, QLineEdit* edit, const QString& text) {
    // The window is shown first, because neither qWaitForWindowActive nor setFocus can succeed on
    // a hidden window.
    window.show();
    // Walks from the edit up through its parents and brings to front any one that is a page of the
    // tab widget. This reaches an edit nested inside a frame such as the UART terminal. indexOf
    // gives -1 for widgets that are not pages.
    for (QWidget* w = edit; w != nullptr; w = w->parentWidget()) {
        if (const int page = window.Pages()->indexOf(w); page >= 0) window.Pages()->setCurrentIndex(page);
    }
    window.activateWindow();
    // An ASSERT inside a void helper only returns from the helper, so a failure here does not stop
    // the caller's loop.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    // A combo box's edit takes its keys through the combo box.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused == edit || (focused != nullptr && focused == edit->parentWidget()));
    // Ctrl+A selects all and Backspace deletes it, so the typed text replaces what the edit held,
    // such as a "0" left from setup, instead of being added to it.
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(focused, Qt::Key_Backspace);
    QTest::keyClicks(focused, text);
    // Tab takes the focus off the edit as a person would, before the caller clicks Set.
    QTest::keyClick(focused, Qt::Key_Tab);
}

// The window shown with page `index` in front and laid out.
void ShowPage(TBoardWindow& window, int index) {
    window.show();
    // The page is chosen after show(). processEvents then lets pending layout events run, so
    // geometry and visibility are settled before the clicks that follow.
    window.Pages()->setCurrentIndex(index);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
}

// Calibration mode entered by the check box, its warning answered Yes.
void EnterCalibration(TBoardWindow& window) {
    ShowPage(window, 1);
    // The answerer exists before the click, so the warning box that the click raises is answered
    // Yes instead of blocking the test.
    MessageBoxAnswerer yes({QMessageBox::Yes});
    // On its indicator: the box is wider than what takes a click.
    QCheckBox* box = In<QCheckBox>(&window, "SupplyCalibration");
    // Clicks at (h/2, h/2), inside the square at the left end where the indicator sits.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    // Exactly one box must have shown. The supply 1 panel being visible is what shows the mode was
    // entered.
    ASSERT_EQ(yes.Texts().size(), 1u);
    ASSERT_TRUE(In<QWidget>(&window, "PS1CalPanel")->isVisible());
}

// Types each text into each row's edit, presses its Set and checks what the
// board received.
void CheckFields(TBoardWindow& window, Wire& wire, qtxsim::SimBoard& board, const std::vector<FieldRow>& rows) {
    for (const FieldRow& row : rows) {
        if (row.prepare) row.prepare();
        // `i` runs to kTypedCount inclusive. The last step types row.inside and expects
        // insideOutcome instead of reading the table.
        for (size_t i = 0; i <= kTypedCount; ++i) {
            const char* typed = i < kTypedCount ? kTyped[i] : row.inside;
            const Outcome expected = i < kTypedCount ? row.outcomes[i] : row.insideOutcome;
            const std::string where = std::string(row.what) + " typed \"" + typed + "\"";
            // The wire's count before typing, so that only packets sent after this step are looked
            // at.
            const size_t from = wire.Count();
            TypeInto(window, row.edit(), QString::fromLatin1(typed));
            // Built before the click with Ok, so that any refusal box is dismissed and its text
            // recorded.
            MessageBoxAnswerer answer({QMessageBox::Ok});
            QTest::mouseClick(row.set(), Qt::LeftButton);
            // Refused expects exactly one box, while Sent and Nothing expect none. On a mismatch
            // the shown text is printed after the row and typed text.
            EXPECT_EQ(answer.Texts().size(), expected.kind == Outcome::Refused ? 1u : 0u)
                << where << ": " << Shown(answer).toStdString();
            if (expected.kind == Outcome::Sent) {
                // Waits for a packet matching row.packet sent after `from`, then reads the row's
                // field from it.
                const std::optional<Bytes> sent = wire.WaitFor(from, row.packet);
                ASSERT_TRUE(sent) << where;
                EXPECT_EQ(row.field(*sent), expected.value) << where;
            } else {
                // With no packet to wait for, this waits until the board has received
                // kPollsAfterAClick more packets, since commands queued by the window leave with
                // the polls. Only then does it check that none matched.
                ASSERT_TRUE(board.WaitForPackets(board.ReceivedCount() + kPollsAfterAClick, 2000));
                EXPECT_TRUE(wire.Since(from, row.packet).empty()) << where;
            }
        }
    }
}

// The service page's write unlocked with its code.
void Unlock(TBoardWindow& window, const char* edit, const char* button, const char* code) {
    // The code is typed into the same edit that later takes the value. The button reading "Write"
    // afterwards is what shows the unlock worked.
    TypeInto(window, In<QLineEdit>(&window, edit), QString::fromLatin1(code));
    QTest::mouseClick(In<QPushButton>(&window, button), Qt::LeftButton);
    ASSERT_EQ(In<QPushButton>(&window, button)->text(), "Write");
}

// The rows every member of the family has, with the layout of its 'a',
// 'b' and 'c' packets.
struct Layout {
    // Byte offsets within the packets: supply mV and mA in 'a', group mV in 'b', and RX threshold
    // and timeout in 'c'. `baud` reads the rate field. `baudSent` gives the rate expected for each
    // typed text and `baudInside` the rate for "115200".
    size_t supplyMv, supplyMa, groupMv, serialThreshold, serialTimeout;
    Field baud;
    std::array<int64_t, kTypedCount> baudSent;
    int64_t baudInside;
};

// The eight rows every member shares. The lookups capture `window` by reference, so the window
// must outlive the returned rows. The names are string literals, kept as pointers.
std::vector<FieldRow> FamilyRows(TQtx80Window& window, const Layout& l) {
    // edit(name) returns a lookup rather than the widget itself, so each use of the row finds the
    // edit again.
    const auto edit = [&window](const char* name) { return [&window, name] { return In<QLineEdit>(&window, name); }; };
    const auto button = [&window](const char* name) {
        return [&window, name] { return In<QAbstractButton>(&window, name); };
    };
    // The UART rows search the terminal frame's children. All three of them press the same
    // ConfigButton and read the same 'c' packet.
    QWidget* uart = window.UartTerminal();
    const auto uartEdit = [uart](const char* name) { return [uart, name] { return In<QLineEdit>(uart, name); }; };
    const auto uartSet = [uart] { return In<QAbstractButton>(uart, "ConfigButton"); };
    // The top of the supply and group voltage range in mV. Every typed number above it is sent as
    // 24000, including "1e9".
    const int64_t v = 24000;
    // Each outcomes list follows kTyped: "", "abc", "-5", "1e9", "2147483648", "256", "65536",
    // "99999999999". In the digit-only rows, "-5" arrives as 5 and "1e9" as 19. The serial number
    // row sends up to 4294967295 but refuses the 11-digit text.
    return {
        // The voltage edit still holds "0", held to 1240 mV: no power limit.
        {"supply 1 current limit",
         edit("SetCurrentSupply1"),
         button("SetSupply1Button"),
         With(Letter('a'), 2, 1),
         WordAt(l.supplyMa),
         {kRefused, kRefused, S(0), S(3000), S(3000), S(3000), S(3000), S(3000)},
         "2.999",
         S(2999)},
        {"supply 1 voltage",
         edit("SetVoltageSupply1"),
         button("SetSupply1Button"),
         With(Letter('a'), 2, 1),
         WordAt(l.supplyMv),
         {kRefused, kRefused, S(1240), S(v), S(v), S(v), S(v), S(v)},
         "23.999",
         S(23999)},
        {"group 2 voltage",
         edit("SetGroupVoltage2"),
         button("ConfigGroupButton2"),
         With(Letter('b'), 2, 2),
         WordAt(l.groupMv),
         {kRefused, kRefused, S(0), S(v), S(v), S(v), S(v), S(v)},
         "23.999",
         S(23999)},
        {"rx threshold",
         uartEdit("RxThreshold"),
         uartSet,
         Letter('c'),
         ByteAt(l.serialThreshold),
         {S(32), S(32), S(5), S(19), S(214), S(255), S(255), S(255)},
         "255",
         S(255)},
        {"rx timeout",
         uartEdit("RxTimeout"),
         uartSet,
         Letter('c'),
         ByteAt(l.serialTimeout),
         {S(10), S(10), S(5), S(19), S(214), S(255), S(255), S(255)},
         "255",
         S(255)},
        {"uart baud",
         [uart] { return In<QComboBox>(uart, "BaudCombo")->lineEdit(); },
         uartSet,
         Letter('c'),
         l.baud,
         {S(l.baudSent[0]), S(l.baudSent[1]), S(l.baudSent[2]), S(l.baudSent[3]), S(l.baudSent[4]), S(l.baudSent[5]),
          S(l.baudSent[6]), S(l.baudSent[7])},
         "115200",
         S(l.baudInside)},
        {"serial number",
         edit("SerialNumber"),
         button("WriteSerialNumBtn"),
         With(Letter('m', 6), 3, 2),
         LongAt(6),
         {kNothing, kNothing, S(5), S(19), S(2147483648), S(256), S(65536), kRefused},
         "4294967295",
         S(4294967295),
         [&window] { Unlock(window, "SerialNumber", "WriteSerialNumBtn", "11111"); }},
        {"vref",
         edit("Vref"),
         button("WriteVrefBtn"),
         With(Letter('m', 6), 3, 3),
         LongAt(6),
         {kNothing, kNothing, S(5), S(19), S(2147), S(256), S(6553), S(9999)},
         "9999",
         S(9999),
         [&window] { Unlock(window, "Vref", "WriteVrefBtn", "22222"); }},
    };
}

// The PWM rows: `frequency` and `set` name the channel's frequency edit and
// Set button (the shared ones on the QTX80 and QTX80U).
std::vector<FieldRow> PwmRows(TQtx80Window& window, const char* frequency, const char* set) {
    // These are the same lookup builders as in FamilyRows, with the same lifetime rule for
    // `window`.
    const auto edit = [&window](const char* name) { return [&window, name] { return In<QLineEdit>(&window, name); }; };
    const auto button = [&window](const char* name) {
        return [&window, name] { return In<QAbstractButton>(&window, name); };
    };
    // Sub-command 1 with byte 3 = 1, the channel. Both rows press `set`, so both read one packet:
    // the duty at byte 8 and the frequency as 32 bits at byte 4.
    const Match pwm1 = With(Letter('m', 1), 3, 1);
    // The largest frequency, 2^31 - 1. "2147483648" and "99999999999" are both held to it, while
    // "256" and "65536" pass unchanged.
    const int64_t most = 2147483647;
    return {
        // The duty: held to 100 %; one that is no number sends frequency 0.
        {"pwm 1 duty",
         edit("SetPwmDuty1"),
         button(set),
         pwm1,
         ByteAt(8),
         {S(0), S(0), S(5), S(19), S(100), S(100), S(100), S(100)},
         "100",
         S(100)},
        {"pwm 1 frequency",
         edit(frequency),
         button(set),
         pwm1,
         LongAt(4),
         {S(0), S(0), S(5), S(19), S(most), S(256), S(65536), S(most)},
         "2147483647",
         S(most)},
    };
}

// Writes both access codes into the keys file, then builds the window. The driver takes ownership
// of the window, and `window` stays as a non-owning pointer for the tests.
class Qtx80FieldsTest : public Qtx80Board {
protected:
    void SetUp() override {
        Qtx80Board::SetUp();
        // These are the codes that FamilyRows' Unlock calls type in.
        settings.WriteKeys("[Keys]\nSerialNumberAccessCode=11111\nVrefAccessCode=22222\n");
        auto made = std::make_unique<TQtx80Window>(*driver, kQtx80WindowRow);
        window = made.get();
        driver->AttachWindow(std::move(made));
    }
    SettingsFolder settings;
    TQtx80Window* window = nullptr;
};

// The same as the QTX80 fixture, except that Start() is called after the base SetUp and before the
// window is built.
class Qtx80eFieldsTest : public Qtx80eBoard {
protected:
    void SetUp() override {
        Qtx80eBoard::SetUp();
        Start();
        settings.WriteKeys("[Keys]\nSerialNumberAccessCode=11111\nVrefAccessCode=22222\n");
        auto made = std::make_unique<TQtx80Window>(*driver, kQtx80eWindowRow);
        window = made.get();
        driver->AttachWindow(std::move(made));
    }
    SettingsFolder settings;
    TQtx80Window* window = nullptr;
};

// Built on the generic simulated-board fixture. The window comes from the MakeWindow override
// instead of a SetUp, and `window` is inherited. The keys are written in the constructor.
class Qtx80uFieldsTest : public SimBoardWindowTest<qtxsim::Qtx80uModel, TQtx80u, TQtx80Window> {
protected:
    Qtx80uFieldsTest() : SimBoardWindowTest(true, 7, ConnectionComPort) {
        settings.WriteKeys("[Keys]\nSerialNumberAccessCode=11111\nVrefAccessCode=22222\n");
    }
    std::unique_ptr<TQtx80Window> MakeWindow() override {
        return std::make_unique<TQtx80Window>(*driver, kQtx80uWindowRow);
    }
    SettingsFolder settings;
};

// The QTX80's 'c' carries the low 16 bits of the rate; the QTX80E's all 32.
constexpr int64_t kLow16Of115200 = 115200 & 0xFFFF;
// QTX80 offsets: 'a' has mV at 3 and mA at 5, 'b' has mV at 3, and 'c' has threshold at 6 and
// timeout at 7, with the rate as a 16-bit word at 3. So 115200 = 0x1C200 arrives as 0xC200 =
// 49664.
const Layout kQtx80Layout = {
    3, 5, 3, 6, 7, WordAt(3), {9600, 9600, 1200, 1200, kLow16Of115200, 1200, 57600, kLow16Of115200}, kLow16Of115200};
// The QTX80E's offsets each lie one byte later, and its rate is a full 32-bit value at byte 4.
const Layout kQtx80eLayout = {4, 6, 4, 8, 9, LongAt(4), {9600, 9600, 1200, 1200, 115200, 1200, 57600, 115200}, 115200};

TEST_F(Qtx80FieldsTest, EveryEditIsHeldToItsFieldOrRefused) {
    std::vector<FieldRow> rows = FamilyRows(*window, kQtx80Layout);
    // Each row is copied out of the temporary vector. The copied lookups still point at *window.
    for (FieldRow& row : PwmRows(*window, "SetPwmFrequency", "SetPwmFrequencyButton")) rows.push_back(row);
    // The second PWM channel has its own duty edit and button, but it shares the frequency edit
    // with channel 1.
    rows.push_back({"pwm 2 duty",
                    [this] { return In<QLineEdit>(window, "SetPwmDuty2"); },
                    [this] { return In<QAbstractButton>(window, "ConfigPwmButton2"); },
                    With(Letter('m', 1), 3, 2),
                    ByteAt(8),
                    {S(0), S(0), S(5), S(19), S(100), S(100), S(100), S(100)},
                    "100",
                    S(100)});
    CheckFields(*window, wire, board, rows);
}

// The QTX80E has a frequency edit and a Set button for each channel. It also has a CAN rate row in
// the CAN terminal, read as 32 bits at byte 4 of the kCanConfig packet.
TEST_F(Qtx80eFieldsTest, EveryEditIsHeldToItsFieldOrRefused) {
    std::vector<FieldRow> rows = FamilyRows(*window, kQtx80eLayout);
    for (FieldRow& row : PwmRows(*window, "SetPwmFrequency1", "SetPwmButton1")) rows.push_back(row);
    QWidget* can = window->CanTerminal();
    rows.push_back({"can rate",
                    [can] { return In<QComboBox>(can, "BaudCombo")->lineEdit(); },
                    [can] { return In<QAbstractButton>(can, "ConfigButton"); },
                    Letter('m', qtx80e::kCanConfig),
                    LongAt(4),
                    {S(250000), S(250000), S(20000), S(20000), S(1000000), S(20000), S(50000), S(1000000)},
                    "1000000",
                    S(1000000)});
    CheckFields(*window, wire, board, rows);
}

// The QTX80U shares the QTX80 layout. It adds the full-scale calibration row, matched as
// sub-command 6 with byte 3 = 1 and byte 5 = 2. Here "2147483648" is refused but "2147483647" is
// sent, unlike the serial number row.
TEST_F(Qtx80uFieldsTest, EveryEditIsHeldToItsFieldOrRefused) {
    std::vector<FieldRow> rows = FamilyRows(*window, kQtx80Layout);
    for (FieldRow& row : PwmRows(*window, "SetPwmFrequency", "SetPwmFrequencyButton")) rows.push_back(row);
    // The full-scale step is permanent: what the field cannot hold is refused.
    rows.push_back({"full-scale calibration",
                    [this] { return In<QLineEdit>(window, "Curr1CalValue"); },
                    [this] { return In<QAbstractButton>(window, "Curr1Cal3Btn"); },
                    [](const Bytes& p) { return Letter('m', 6)(p) && p[3] == 1 && p[5] == 2; },
                    LongAt(6),
                    {kNothing, kNothing, S(5), S(19), kRefused, S(256), S(65536), kRefused},
                    "2147483647",
                    S(2147483647),
                    [this] { EnterCalibration(*window); }});
    CheckFields(*window, wire, board, rows);
}

TEST_F(Qtx80uFieldsTest, ALongFullScaleCurrentIsRefusedWithAMessage) {
    EnterCalibration(*window);
    QLineEdit* value = In<QLineEdit>(window, "Curr2CalValue");
    TypeInto(*window, value, QStringLiteral("99999999999"));
    // Eleven nines typed, ten kept: the edit holds only ten characters, so the refused value is
    // 9999999999.
    EXPECT_EQ(value->text(), "9999999999");
    const size_t from = wire.Count();
    MessageBoxAnswerer ok({QMessageBox::Ok});
    QTest::mouseClick(In<QPushButton>(window, "Curr2Cal3Btn"), Qt::LeftButton);
    EXPECT_TRUE(Shown(ok).contains("9999999999 mA")) << Shown(ok).toStdString();
    EXPECT_TRUE(Shown(ok).contains("Nothing was sent")) << Shown(ok).toStdString();
    // After enough polls for a queued command to leave, no sub-command 6 packet may be on the
    // wire.
    ASSERT_TRUE(board.WaitForPackets(board.ReceivedCount() + kPollsAfterAClick, 2000));
    EXPECT_TRUE(wire.Since(from, Letter('m', 6)).empty());
}

TEST_F(Qtx80FieldsTest, PwmDutyAndUartLabelsShowWhatWasSent) {
    TypeInto(*window, In<QLineEdit>(window, "SetPwmFrequency"), QStringLiteral("5"));
    TypeInto(*window, In<QLineEdit>(window, "SetPwmDuty1"), QStringLiteral("300"));
    // Return in the duty edit sends without a Set click. Duty 300 is held to 100.
    QTest::keyClick(In<QLineEdit>(window, "SetPwmDuty1"), Qt::Key_Return);
    // Searches the wire from its start. Only a channel 1 packet whose duty byte reads 100 matches.
    ASSERT_TRUE(wire.WaitFor(0, [](const Bytes& p) { return Letter('m', 1)(p) && p[8] == 100; }));
    window->UpdateScreen();
    EXPECT_EQ(In<QLabel>(window, "PwmDuty1")->text(), "100 %");
    EXPECT_EQ(In<QLineEdit>(window, "SetPwmDuty1")->text(), "100");

    TUartTerminalFrame* uart = window->UartTerminal();
    // 999 and 300 are both held to 255 in the 'c' packet.
    TypeInto(*window, In<QLineEdit>(uart, "RxTimeout"), QStringLiteral("999"));
    TypeInto(*window, In<QLineEdit>(uart, "RxThreshold"), QStringLiteral("300"));
    QTest::mouseClick(In<QPushButton>(uart, "ConfigButton"), Qt::LeftButton);
    const std::optional<Bytes> sent = wire.WaitFor(0, Letter('c'));
    ASSERT_TRUE(sent);
    // Runs UpdateScreen kLabelEvery times so the label's turn to refresh comes round.
    for (int tick = 0; tick < TTerminalFrameBase::kLabelEvery; ++tick) uart->UpdateScreen();
    EXPECT_EQ(In<QLabel>(uart, "RxMode")->text(),
              QStringLiteral("Rx: mode = Auto, threshold = %1 bytes, timeout = %2").arg((*sent)[6]).arg((*sent)[7]));
    EXPECT_EQ((*sent)[6], 255);
    EXPECT_EQ((*sent)[7], 255);
}

TEST_F(Qtx80FieldsTest, UartPageShowsItsBuffers) {
    const QLabel* buffers = In<QLabel>(window->UartTerminal(), "BufferSizeLabel");
    ASSERT_NE(buffers, nullptr);
    // Rx is expected as one less than TReceiveRing::kStorage, and Tx as the driver's UART buffer
    // size.
    EXPECT_EQ(buffers->text(), QStringLiteral("Buffers: Rx = %1 bytes Tx = %2 bytes")
                                   .arg(TReceiveRing::kStorage - 1)
                                   .arg(driver->GetUartBufferSize()));
    qtxsim::Qtx80Model::BoardInfo info;
    info.serial = 20261213;
    info.firmware = 0x0203;
    info.detect = true;
    info.supplyMv = 24100;
    model->SetBoardState(info);
    model->ReportBoardInfo();
    window->show();
    window->Pages()->setCurrentWidget(window->UartTerminal());
    EXPECT_TRUE(buffers->isVisible());
    // Waits until the board info has reached the status bar, so the picture shows it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window->UpdateScreen();
            return window->StatusText(1) == "20261213";
        },
        3000));
    // The reply count moves with every poll: frozen, so that the picture
    // changes only when the window does.
    driver->CloseLink();
    // One hand-made ack is fed straight to the driver after the link is closed. This gives the
    // reply panel a fixed value, as the window test's "042 (0)" shows.
    const Bytes ack = WithChecksum({'o', 42});
    driver->OnLinkPacket(ack.data(), static_cast<int32_t>(ack.size()));
    driver->ClearSequenceGaps();
    const uint8_t sent[] = {'R', 'E', 'A', 'D', '?', '\r'};
    const uint8_t received[] = {'2', '3', '.', '5', '\r'};
    // A fixed request and reply, with fixed times, so the terminal's lines are the same on every
    // run.
    driver->Uart().LogTx(sent, static_cast<int32_t>(std::size(sent)), 1250);
    driver->Uart().LogRx(received, static_cast<int32_t>(std::size(received)), 1262);
    window->UpdateScreen();
    window->UartTerminal()->UpdateScreen();
    SaveScreenshot(*window, "qtx80-uart-page.png");
}

// The units stay fixed: each counter keeps "Hz" or "µs" whatever its mode.
// Its "0" button stays in place, enabled only while the counter counts, as
// the window's mode buttons or a script set the mode.
TEST_F(Qtx80FieldsTest, CounterResetButtonsAreEnabledOnlyWhileTheirCountersCount) {
    // `set` changes a mode, `counter` is the one whose reset button is checked, and `enabled` is
    // the state that button should have.
    struct ModeCase {
        const char* what;
        std::function<void()> set;
        int counter;
        bool enabled;
    };
    // Shows page 2 and clicks the radio button's indicator, as EnterCalibration does for its check
    // box.
    const auto click = [this](const char* radio) {
        return [this, radio] {
            ShowPage(*window, 2);
            // On its indicator: the button is wider than what takes a click.
            QRadioButton* button = In<QRadioButton>(window, radio);
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
            ASSERT_TRUE(button->isChecked()) << radio;
        };
    };
    // Sets the mode through the driver, as a script would. It then runs kCounterEvery updates so
    // the window's turn to read counter modes comes round.
    const auto script = [this](int counter, int32_t mode) {
        return [this, counter, mode] {
            ASSERT_EQ(kHwOk, driver->ConfigCounter(counter, mode, 0, true));
            for (int tick = 0; tick < TQtx80Window::kCounterEvery; ++tick) window->UpdateScreen();
        };
    };
    // The cases run in order and each one builds on the state the last left. Counter 1 starts
    // counting and is enabled, "Counter1Freq" disables it, and "Counter1Count" enables it again.
    const ModeCase cases[] = {
        {"at the start", [] {}, 1, true},
        {"freq clicked", click("Counter1Freq"), 1, false},
        {"count clicked", click("Counter1Count"), 1, true},
        {"pulse clicked", click("Counter2Pulse"), 2, false},
        {"counter clicked", click("Counter2Counter"), 2, true},
        {"pulse by a script", script(4, TQtxCounter::kPulseWidth), 4, false},
        {"frequency by a script", script(1, TQtxCounter::kFrequency), 1, false},
        {"count by a script", script(4, TQtxCounter::kCount), 4, true},
    };
    window->show();
    window->UpdateScreen();
    for (const ModeCase& c : cases) {
        c.set();
        ShowPage(*window, 0);
        // Counter 1 shows "Hz" and every other counter shows "µs", in every case.
        for (int n = 1; n <= TQtx80Family::kCounters; ++n) {
            const QString unit = In<QLabel>(window, Named("Counter%dUnit", n).toLatin1().constData())->text();
            EXPECT_EQ(unit, n == 1 ? QStringLiteral("Hz") : QStringLiteral("\u00b5s")) << c.what << " " << n;
        }
        auto* reset = In<QPushButton>(window, Named("Cnt%dResetButton", c.counter).toLatin1().constData());
        EXPECT_TRUE(reset->isVisible()) << c.what;
        EXPECT_EQ(reset->isEnabled(), c.enabled) << c.what;
        // Only an enabled button is clicked. It must send sub-command 4 with the counter number in
        // byte 3.
        if (!c.enabled) continue;
        const size_t from = wire.Count();
        QTest::mouseClick(reset, Qt::LeftButton);
        EXPECT_TRUE(wire.WaitFor(from, With(Letter('m', 4), 3, static_cast<uint8_t>(c.counter)))) << c.what;
    }
}

TEST_F(Qtx80eFieldsTest, PwmRowsAreCaptionedAndTheirEditsStayInPlace) {
    ShowPage(*window, 2);
    QLineEdit* frequency = In<QLineEdit>(window, "SetPwmFrequency1");
    QLabel* shown = In<QLabel>(window, "PwmFreq1");
    // Counts every label that reads exactly "Frequency". There must be one per PWM output.
    int captions = 0;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->text() == "Frequency") ++captions;
    EXPECT_EQ(captions, TQtx80Family::kPwmOutputs);
    QCoreApplication::processEvents();
    // The edit's x position within the window is read after layout has run.
    const int before = frequency->mapTo(window, QPoint(0, 0)).x();
    TypeInto(*window, frequency, QStringLiteral("2147483647"));
    QTest::mouseClick(In<QPushButton>(window, "SetPwmButton1"), Qt::LeftButton);
    window->UpdateScreen();
    ASSERT_EQ(shown->text(), "2147483647 Hz");
    QCoreApplication::processEvents();
    // The longest frequency text must not push the edit sideways.
    EXPECT_EQ(frequency->mapTo(window, QPoint(0, 0)).x(), before);
}

TEST_F(Qtx80FieldsTest, WithoutTheKeysFileTheServicePageSaysWhereItIsLookedFor) {
    // The keys path is taken from the settings and the file deleted, so the notice must name that
    // exact path.
    const std::string keys =
        platform::Settings::Instance().FileOf(platform::SettingsScope::Machine, platform::kKeysPath);
    std::filesystem::remove(keys);
    TypeInto(*window, In<QLineEdit>(window, "SerialNumber"), QStringLiteral("11111"));
    QTest::mouseClick(In<QPushButton>(window, "WriteSerialNumBtn"), Qt::LeftButton);
    // Without the file, the right code still leaves the button reading "OK".
    EXPECT_EQ(In<QPushButton>(window, "WriteSerialNumBtn")->text(), "OK");
    QLabel* notice = In<QLabel>(window, "SerNrLabel");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("The access codes file is missing: %1").arg(QString::fromStdString(keys)));

    // A keys file without the code names the code it lacks.
    settings.WriteKeys("[Keys]\nVrefAccessCode=22222\n");
    // Clicked again without retyping. The notice now names the code the file lacks,
    // SerialNumberAccessCode.
    QTest::mouseClick(In<QPushButton>(window, "WriteSerialNumBtn"), Qt::LeftButton);
    EXPECT_EQ(notice->text(), QStringLiteral("%1 holds no SerialNumberAccessCode").arg(QString::fromStdString(keys)));
}

}  // namespace
}  // namespace calvex::test
