// What every board window's hand edits keep, over each window and page that
// has them (QTX80, QTX80U, QTX80E with its CAN page, QTX60, QTX50), through
// the real windows against the simulated boards: an edit shows what went
// out; Return presses the Set of the edit it was pressed in; the UART and
// CAN pages' controls start from the channel's configuration and follow a
// script's.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BoardWindowFixture.h"
#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "Qtx80uModel.h"
#include "SimRigs.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80e/Qtx80eProtocol.h"
#include "qtx80u/Qtx80u.h"
#include "screens/Qtx50Window.h"
#include "screens/Qtx60Window.h"
#include "screens/Qtx80Window.h"
#include "screens/TerminalFrames.h"

namespace calvex::test {
namespace {

// A driver on its simulated board with its window attached: the rig owns
// the driver, the driver the window.
struct WindowRig {
    std::unique_ptr<Rig> rig;
    TBoardWindow* window = nullptr;
};

template <class Made>
WindowRig Attach(std::unique_ptr<Rig> rig, const std::function<std::unique_ptr<TBoardWindow>(Made&)>& make) {
    EXPECT_TRUE(rig->Driver().LinkOpen());
    std::unique_ptr<TBoardWindow> window = make(dynamic_cast<Made&>(rig->Driver()));
    TBoardWindow* held = window.get();
    rig->Driver().AttachWindow(std::move(window));
    return {std::move(rig), held};
}

std::function<std::unique_ptr<TBoardWindow>(TQtx80Family&)> FamilyWindow(const TQtx80WindowRow& row) {
    return [&row](TQtx80Family& d) { return std::make_unique<TQtx80Window>(d, row); };
}

WindowRig Qtx80() {
    return Attach<TQtx80Family>(std::make_unique<PtyRig<TQtx80, qtxsim::Qtx80Model>>(1), FamilyWindow(kQtx80WindowRow));
}
WindowRig Qtx80u() {
    return Attach<TQtx80Family>(std::make_unique<PtyRig<TQtx80u, qtxsim::Qtx80uModel>>(7),
                                FamilyWindow(kQtx80uWindowRow));
}
WindowRig Qtx80e() { return Attach<TQtx80Family>(std::make_unique<TcpRig>(), FamilyWindow(kQtx80eWindowRow)); }
WindowRig Qtx60() {
    return Attach<TQtx60>(std::make_unique<PtyRig<TQtx60, qtxsim::Qtx60Model>>(4),
                          [](TQtx60& d) -> std::unique_ptr<TBoardWindow> { return std::make_unique<TQtx60Window>(d); });
}
WindowRig Qtx50() {
    return Attach<TQtx50>(std::make_unique<PtyRig<TQtx50, qtxsim::Qtx50Model>>(80, false, 0),
                          [](TQtx50& d) -> std::unique_ptr<TBoardWindow> { return std::make_unique<TQtx50Window>(d); });
}

// A control by its path of object names from the window ("CanTerminalFrame/
// BaudCombo"); an editable combo box stands for its edit.
template <class T>
T* Control(TBoardWindow& window, const char* path) {
    QObject* at = &window;
    for (const QString& name : QString::fromLatin1(path).split(QLatin1Char('/'))) {
        at = at == nullptr ? nullptr : at->findChild<QObject*>(name);
    }
    if (auto* combo = qobject_cast<QComboBox*>(at); combo != nullptr && combo->isEditable()) at = combo->lineEdit();
    T* found = qobject_cast<T*>(at);
    EXPECT_NE(found, nullptr) << path;
    return found;
}

// The window shown and active with the control's page in front.
void Front(TBoardWindow& window, QWidget* control) {
    window.show();
    for (QWidget* w = control; w != nullptr; w = w->parentWidget()) {
        if (const int page = window.Pages()->indexOf(w); page >= 0) window.Pages()->setCurrentIndex(page);
    }
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// As a person types: a click into the edit, its text selected and replaced
// by keys to the focused widget (a combo box takes its edit's keys), then
// `end`.
void TypeKeys(TBoardWindow& window, const char* path, const QString& text, Qt::Key end) {
    QLineEdit* edit = Control<QLineEdit>(window, path);
    ASSERT_NE(edit, nullptr);
    Front(window, edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused == edit || (focused != nullptr && focused == edit->parentWidget())) << path;
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(focused, Qt::Key_Backspace);
    QTest::keyClicks(focused, text);
    QTest::keyClick(focused, end);
}

// A click on a visible button.
void ClickOn(TBoardWindow& window, const char* path) {
    auto* button = Control<QAbstractButton>(window, path);
    ASSERT_NE(button, nullptr);
    Front(window, button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// ---- An edit shows what went out ----

struct Typed {
    const char* edit;
    const char* text;
};

struct SentCase {
    std::vector<Typed> first;  // typed before, as they stand
    Typed typed;
    const char* set;
    Match packet;
    Field field;
    int64_t sent;
    const char* shown;
};

struct BoardSentCases {
    const char* board;
    std::function<WindowRig()> make;
    std::vector<SentCase> cases;
};

// The UART page's baud rate: held to a listed rate, a text that is no
// number sends 9600; `field` reads it from the 'c' packet.
std::vector<SentCase> UartRateCases(const Field& field, int64_t sent115200) {
    const char* const baud = "UartTerminalFrame/BaudCombo";
    const char* const set = "UartTerminalFrame/ConfigButton";
    return {
        {{}, {baud, "300"}, set, Letter('c'), field, 1200, "1200"},
        {{}, {baud, "65536"}, set, Letter('c'), field, 57600, "57600"},
        {{}, {baud, ""}, set, Letter('c'), field, 9600, "9600"},
        {{}, {baud, "115200"}, set, Letter('c'), field, sent115200, "115200"},
    };
}

// The supply's current limit in amperes, held to 3 A and to the supply's
// 45 W; `field` reads the mA of the 'a' packet. (A text that is no number
// is refused: VoltageEdits.)
std::vector<SentCase> CurrentLimitCases(const Field& field) {
    const char* const limit = "SetCurrentSupply1";
    const char* const set = "SetSupply1Button";
    const Match supply1 = With(Letter('a'), 2, 1);
    const Typed volts5 = {"SetVoltageSupply1", "5"};
    return {
        {{volts5}, {limit, "-5"}, set, supply1, field, 0, "0"},
        {{volts5}, {limit, "99999999999"}, set, supply1, field, 3000, "3"},
        {{volts5}, {limit, "2.5"}, set, supply1, field, 2500, "2.5"},
        {{{"SetVoltageSupply1", "24"}}, {limit, "5"}, set, supply1, field, 1875, "1.875"},
    };
}

std::vector<SentCase> Joined(std::vector<SentCase> a, const std::vector<SentCase>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The QTX80's 'c' carries the low 16 bits of the rate; the QTX80E's all 32.
constexpr int64_t kLow16Of115200 = 115200 & 0xFFFF;

const std::vector<BoardSentCases>& SentTable() {
    static const std::vector<BoardSentCases> table = {
        {"QTX80", Qtx80, Joined(UartRateCases(WordAt(3), kLow16Of115200), CurrentLimitCases(WordAt(5)))},
        {"QTX80U", Qtx80u, Joined(UartRateCases(WordAt(3), kLow16Of115200), CurrentLimitCases(WordAt(5)))},
        {"QTX80E", Qtx80e,
         Joined(Joined(UartRateCases(LongAt(4), 115200), CurrentLimitCases(WordAt(6))),
                {
                    {{},
                     {"CanTerminalFrame/BaudCombo", "300"},
                     "CanTerminalFrame/ConfigButton",
                     Letter('m', qtx80e::kCanConfig),
                     LongAt(4),
                     20000,
                     "20000"},
                    {{},
                     {"CanTerminalFrame/BaudCombo", "65536"},
                     "CanTerminalFrame/ConfigButton",
                     Letter('m', qtx80e::kCanConfig),
                     LongAt(4),
                     50000,
                     "50000"},
                    {{},
                     {"CanTerminalFrame/BaudCombo", "1000000"},
                     "CanTerminalFrame/ConfigButton",
                     Letter('m', qtx80e::kCanConfig),
                     LongAt(4),
                     1000000,
                     "1000000"},
                })},
        {"QTX60", Qtx60, UartRateCases(WordAt(3), kLow16Of115200)},
    };
    return table;
}

TEST(WindowEditsTest, AnEditShowsWhatWasSent) {
    for (const BoardSentCases& board : SentTable()) {
        WindowRig made = board.make();
        ASSERT_NE(made.window, nullptr) << board.board;
        TBoardWindow& window = *made.window;
        const Wire& wire = made.rig->Packets();
        for (const SentCase& c : board.cases) {
            const std::string what = std::string(board.board) + " " + c.typed.edit + " \"" + c.typed.text + "\"";
            for (const Typed& first : c.first)
                TypeKeys(window, first.edit, QString::fromLatin1(first.text), Qt::Key_Tab);
            TypeKeys(window, c.typed.edit, QString::fromLatin1(c.typed.text), Qt::Key_Tab);
            const size_t from = wire.Count();
            ClickOn(window, c.set);
            const std::optional<Bytes> sent = wire.WaitFor(from, c.packet);
            ASSERT_TRUE(sent) << what;
            EXPECT_EQ(c.field(*sent), c.sent) << what;
            EXPECT_EQ(Control<QLineEdit>(window, c.typed.edit)->text(), QString::fromLatin1(c.shown)) << what;
        }
    }
}

// ---- Return presses the Set of its own edit ----

// `other` is typed into and sent with its Set first, which makes that Set
// the window's default; then Return in `edit`, typed into before, sends
// `edit`'s packet and nothing of `other`'s.
struct ReturnCase {
    Typed other;
    const char* otherSet;
    Match otherPacket;
    Typed edit;
    Match packet;
    Field field;
    int64_t sent;
    const char* shown = nullptr;  // the edit afterwards; null: as typed
};

struct BoardReturnCases {
    const char* board;
    std::function<WindowRig()> make;
    std::vector<ReturnCase> cases;
};

Match Group(int group) { return With(Letter('b'), 2, static_cast<uint8_t>(group)); }
Match Supply(int supply) { return With(Letter('a'), 2, static_cast<uint8_t>(supply)); }
Match Pwm(int channel) { return With(Letter('m', 1), 3, static_cast<uint8_t>(channel)); }

// The QTX80 and QTX80U share their layout.
std::vector<ReturnCase> Qtx80ReturnCases() {
    return {
        {{"SetGroupVoltage1", "5"},
         "ConfigGroupButton1",
         Group(1),
         {"SetGroupVoltage3", "3.3"},
         Group(3),
         WordAt(3),
         3300},
        {{"SetPwmDuty1", "10"}, "ConfigPwmButton1", Pwm(1), {"SetPwmDuty2", "25"}, Pwm(2), ByteAt(8), 25},
        {{"SetVoltageSupply1", "5"},
         "SetSupply1Button",
         Supply(1),
         {"SetVoltageSupply2", "7"},
         Supply(2),
         WordAt(3),
         7000},
        {{"SetPwmFrequency", "2000"},
         "SetPwmFrequencyButton",
         Pwm(1),
         {"SetGroupVoltage4", "4"},
         Group(4),
         WordAt(3),
         4000},
        {{"SetGroupVoltage1", "5"},
         "ConfigGroupButton1",
         Group(1),
         {"UartTerminalFrame/RxThreshold", "77"},
         Letter('c'),
         ByteAt(6),
         77},
        {{"SetGroupVoltage2", "6"},
         "ConfigGroupButton2",
         Group(2),
         {"UartTerminalFrame/RxTimeout", "44"},
         Letter('c'),
         ByteAt(7),
         44},
        {{"SetGroupVoltage2", "6"},
         "ConfigGroupButton2",
         Group(2),
         {"UartTerminalFrame/BaudCombo", "19200"},
         Letter('c'),
         WordAt(3),
         19200},
    };
}

const std::vector<BoardReturnCases>& ReturnTable() {
    static const std::vector<BoardReturnCases> table = {
        {"QTX80", Qtx80, Qtx80ReturnCases()},
        {"QTX80U", Qtx80u, Qtx80ReturnCases()},
        {"QTX80E",
         Qtx80e,
         {
             {{"SetPwmDuty1", "10"}, "SetPwmButton1", Pwm(1), {"SetPwmFrequency2", "3000"}, Pwm(2), LongAt(4), 3000},
             {{"SetGroupVoltage1", "5"},
              "ConfigGroupButton1",
              Group(1),
              {"SetGroupVoltage3", "3.3"},
              Group(3),
              WordAt(4),
              3300},
             {{"SetGroupVoltage1", "5"},
              "ConfigGroupButton1",
              Group(1),
              {"CanTerminalFrame/BaudCombo", "500000"},
              Letter('m', qtx80e::kCanConfig),
              LongAt(4),
              500000},
             {{"SetGroupVoltage1", "5"},
              "ConfigGroupButton1",
              Group(1),
              {"UartTerminalFrame/RxTimeout", "44"},
              Letter('c'),
              ByteAt(9),
              44},
             {{"SetGroupVoltage1", "5"},
              "ConfigGroupButton1",
              Group(1),
              {"UartTerminalFrame/BaudCombo", "19200"},
              Letter('c'),
              LongAt(4),
              19200},
         }},
        {"QTX60",
         Qtx60,
         {
             {{"SetVoltageSupply1", "5"},
              "SetSupply1Button",
              Supply(1),
              {"SetGroupVoltage3", "3.3"},
              Group(3),
              WordAt(3),
              3300},
             {{"SetGroupVoltage2", "6"},
              "ConfigGroupButton2",
              Group(2),
              {"SetCurrentSupply2", "1"},
              Supply(2),
              WordAt(5),
              1000},
             {{"SetGroupVoltage1", "5"},
              "ConfigGroupButton1",
              Group(1),
              {"UartTerminalFrame/RxThreshold", "77"},
              Letter('c'),
              ByteAt(6),
              77},
             {{"SetGroupVoltage1", "5"},
              "ConfigGroupButton1",
              Group(1),
              {"UartTerminalFrame/BaudCombo", "19200"},
              Letter('c'),
              WordAt(3),
              19200},
         }},
        // The QTX50's supplies travel together in 'Q' (each a voltage word
        // and a spare word), its UART settings in 'S'.
        {"QTX50",
         Qtx50,
         {
             {{"GroupVoltage1", "5"},
              "GroupVoltageConfig",
              Letter('R'),
              {"VoltageSupply2", "7"},
              Letter('Q'),
              WordAt(5),
              7000,
              "7.000"},
             {{"GroupVoltage1", "5"},
              "GroupVoltageConfig",
              Letter('R'),
              {"RxThreshold", "77"},
              Letter('S'),
              ByteAt(4),
              77},
         }},
    };
    return table;
}

TEST(WindowEditsTest, ReturnPressesTheSetOfTheEditItWasPressedIn) {
    for (const BoardReturnCases& board : ReturnTable()) {
        WindowRig made = board.make();
        ASSERT_NE(made.window, nullptr) << board.board;
        TBoardWindow& window = *made.window;
        const Wire& wire = made.rig->Packets();
        for (const ReturnCase& c : board.cases) {
            const std::string what = std::string(board.board) + " Return in " + c.edit.edit + " after " + c.otherSet;
            TypeKeys(window, c.edit.edit, QString::fromLatin1(c.edit.text), Qt::Key_Tab);
            TypeKeys(window, c.other.edit, QString::fromLatin1(c.other.text), Qt::Key_Tab);
            size_t from = wire.Count();
            ClickOn(window, c.otherSet);
            ASSERT_TRUE(wire.WaitFor(from, c.otherPacket)) << what;
            from = wire.Count();
            QLineEdit* edit = Control<QLineEdit>(window, c.edit.edit);
            Front(window, edit);
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            const std::optional<Bytes> sent = wire.WaitFor(from, c.packet);
            ASSERT_TRUE(sent) << what;
            EXPECT_EQ(c.field(*sent), c.sent) << what;
            EXPECT_TRUE(wire.Since(from, c.otherPacket).empty()) << what;
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown != nullptr ? c.shown : c.edit.text)) << what;
        }
    }
}

// ---- The UART and CAN pages start from the channel's configuration ----

// A page's manual controls as they stand, and the fields of the settings
// packet its Set sends.
using Controls = std::function<QStringList(TBoardWindow&)>;
using Fields = std::function<std::vector<int64_t>(const Bytes&)>;

// A script's configuration of the page's channel.
using Configure = std::function<ThwError_t(TQtxDriver&)>;

struct PageCase {
    const char* board;
    std::function<WindowRig()> make;
    const char* frame;
    Controls controls;
    QStringList atStart;
    // Only this edit changed by hand (none: the page as it started): the
    // rest goes out as the channel had it.
    std::optional<Typed> change;
    Match packet;
    Fields fields;
    std::vector<int64_t> sentAfterChange;
    Configure script;
    QStringList afterScript;
    std::vector<int64_t> sentAfterScript;
};

// The UART page: rate, parity, modes, threshold, time-out, STX/ETX.
QStringList UartControls(TBoardWindow& window) {
    QString parity;
    for (const char* name : {"ParityNone", "ParityOdd", "ParityEven"})
        if (Control<QRadioButton>(window, (std::string("UartTerminalFrame/") + name).c_str())->isChecked())
            parity = QString::fromLatin1(name);
    return {Control<QLineEdit>(window, "UartTerminalFrame/BaudCombo")->text(),
            parity,
            Control<QComboBox>(window, "UartTerminalFrame/TxModeCombo")->currentText(),
            Control<QComboBox>(window, "UartTerminalFrame/RxModeCombo")->currentText(),
            Control<QLineEdit>(window, "UartTerminalFrame/RxThreshold")->text(),
            Control<QLineEdit>(window, "UartTerminalFrame/RxTimeout")->text(),
            Control<QCheckBox>(window, "UartTerminalFrame/StxMode")->isChecked() ? "STX/ETX" : "-"};
}

// The CAN page: rate, extended IDs.
QStringList CanControls(TBoardWindow& window) {
    return {Control<QLineEdit>(window, "CanTerminalFrame/BaudCombo")->text(),
            Control<QCheckBox>(window, "CanTerminalFrame/ExtendedIds")->isChecked() ? "extended" : "standard"};
}

// The 'c' flags: parity bits 0 and 1, receive mode bit 2, STX/ETX bit 3.
constexpr int64_t kRxAuto = 4;
constexpr int64_t kParityEven = 1 | 2;
constexpr int64_t kStxEtx = 8;

// A model's 'c': where it carries the rate, the flags and the threshold.
PageCase UartPage(const char* board, std::function<WindowRig()> make, Field baud, size_t flags, size_t threshold) {
    return {board,
            std::move(make),
            "UartTerminalFrame",
            UartControls,
            // The channel starts at 9600 Baud, both modes automatic.
            {"9600", "ParityNone", "Automatic", "Automatic", "32", "10", "-"},
            Typed{"UartTerminalFrame/RxThreshold", "77"},
            Letter('c'),
            [=](const Bytes& p) {
                return std::vector<int64_t>{baud(p), p[flags], p[threshold]};
            },
            {9600, kRxAuto, 77},
            [](TQtxDriver& d) { return d.ConfigSerial(1, 19200, 2, 0, 0, 100, 50, 1, 0, true); },
            {"19200", "ParityEven", "Manual", "Manual", "100", "50", "STX/ETX"},
            {19200, kParityEven | kStxEtx, 100}};
}

TEST(WindowEditsTest, PageControlsStartFromTheChannelAndFollowAScript) {
    const PageCase pages[] = {
        UartPage("QTX80", Qtx80, WordAt(3), 5, 6),
        UartPage("QTX80U", Qtx80u, WordAt(3), 5, 6),
        UartPage("QTX80E", Qtx80e, LongAt(4), 3, 8),
        UartPage("QTX60", Qtx60, WordAt(3), 5, 6),
        {"QTX80E CAN",
         Qtx80e,
         "CanTerminalFrame",
         CanControls,
         {"250000", "standard"},
         std::nullopt,
         Letter('m', qtx80e::kCanConfig),
         [](const Bytes& p) {
             return std::vector<int64_t>{Long(p, 4), p[8]};
         },
         {250000, 0},
         [](TQtxDriver& d) { return dynamic_cast<TQtx80e&>(d).ConfigCan(1, 125000, true, true); },
         {"125000", "extended"},
         {125000, 1}},
    };
    for (const PageCase& page : pages) {
        WindowRig made = page.make();
        ASSERT_NE(made.window, nullptr) << page.board;
        TBoardWindow& window = *made.window;
        const Wire& wire = made.rig->Packets();
        const std::string set = std::string(page.frame) + "/ConfigButton";
        const auto sentBySet = [&]() -> std::vector<int64_t> {
            const size_t from = wire.Count();
            ClickOn(window, set.c_str());
            const std::optional<Bytes> sent = wire.WaitFor(from, page.packet);
            return sent ? page.fields(*sent) : std::vector<int64_t>{};
        };
        EXPECT_EQ(page.controls(window), page.atStart) << page.board;
        if (page.change) TypeKeys(window, page.change->edit, QString::fromLatin1(page.change->text), Qt::Key_Tab);
        EXPECT_EQ(sentBySet(), page.sentAfterChange) << page.board;

        // The controls follow at the page's next update; a Set then sends
        // the script's settings.
        ASSERT_EQ(kHwOk, page.script(made.rig->Driver())) << page.board;
        auto* frame = Control<TTerminalFrameBase>(window, page.frame);
        ASSERT_NE(frame, nullptr) << page.board;
        frame->UpdateScreen();
        EXPECT_EQ(page.controls(window), page.afterScript) << page.board;
        EXPECT_EQ(sentBySet(), page.sentAfterScript) << page.board;
    }
}

}  // namespace
}  // namespace calvex::test
