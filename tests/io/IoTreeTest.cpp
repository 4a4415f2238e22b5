// The tree half of the I/O model: category nodes found or created, each
// object's node and rows with their units, what Update shows there, the
// editor each cell offers and what an edit sends to the driver.
#include <gtest/gtest.h>

#include "RecordingDriver.h"
#include "RecordingTree.h"
#include "io/QtxChannels.h"
#include "io/QtxInputs.h"
#include "io/QtxOutputs.h"
#include "io/QtxPowerSupply.h"

namespace calvex::test {
namespace {

using Kind = TIoEditorKind;
using Col = TIoColumn;
using Calls = std::vector<std::string>;

// Each tree label comes from IoStrings by id, and two ids are pinned to fixed numbers. Format16
// appends its argument after the text, as in "Service settings 4711".
TEST(IoStrings, TheTreesNamesAreTheEnginesTexts) {
    EXPECT_STREQ(IoStrings().Text(IoText::kPowerSupplies), "Power Supplies");
    EXPECT_STREQ(IoStrings().Text(IoText::kStatusInfo), "Status info");
    EXPECT_STREQ(IoStrings().Text(IoText::kCommunicationStatus), "Communication status");
    EXPECT_STREQ(IoStrings().Text(IoText::kNone), "None");
    EXPECT_EQ(static_cast<int>(IoText::kPowerSupplies), 20000);
    EXPECT_EQ(static_cast<int>(IoText::kTerminalCaption), 20046);
    EXPECT_EQ(IoStrings().Format16(IoText::kServiceSettings, 4711), u"Service settings 4711");
}

// Categories are created on first use and found again afterwards: three digital inputs, including
// one numbered 201, share one "Digital Inputs" node in attach order. Only the object nodes carry a
// row record, and kind 0 marks the object's own node.
TEST(IoTree, ASecondObjectOfACategoryReusesItsNode) {
    RecordingNode root(u"Test Head");
    TQtxDigitalInput in1(101, TIoBinding::Tree), in2(102, TIoBinding::Tree);
    TQtxPowerSupply supply(101, TIoBinding::Tree);
    TQtxDigitalInput in3(201, TIoBinding::Tree);
    in1.AttachTree(root);
    in2.AttachTree(root);
    supply.AttachTree(root);
    in3.AttachTree(root);
    EXPECT_EQ(root.ChildTexts(), (std::vector<std::u16string>{u"Digital Inputs", u"Power Supplies"}));
    RecordingNode* inputs = root.Find(u"Digital Inputs");
    ASSERT_NE(inputs, nullptr);
    EXPECT_FALSE(inputs->Row()) << "a category node carries no row record";
    EXPECT_EQ(inputs->ChildTexts(), (std::vector<std::u16string>{u"101", u"102", u"201"}));
    ASSERT_TRUE(inputs->At(2).Row());
    EXPECT_EQ(inputs->At(2).Row()->owner, &in3);
    EXPECT_EQ(inputs->At(2).Row()->kind, 0);
}

struct RowShape {
    std::u16string name, unit;
    int kind;
    bool hidden;
};

// A child without a row record is recorded with kind -1, so a missing record shows up as a
// mismatch and does not crash.
std::vector<RowShape> RowsOf(RecordingNode& node) {
    std::vector<RowShape> rows;
    for (int i = 0; i < node.ChildCount(); ++i) {
        RecordingNode& row = node.At(i);
        rows.push_back({row.Text(), row.unit_, row.Row() ? row.Row()->kind : -1, row.hidden_});
    }
    return rows;
}

// EXPECT_EQ on vectors of RowShape needs this equality.
bool operator==(const RowShape& a, const RowShape& b) {
    return a.name == b.name && a.unit == b.unit && a.kind == b.kind && a.hidden == b.hidden;
}

// gtest calls PrintTo to print a mismatching RowShape in failure messages, shown as name/unit/kind
// with a hidden marker.
void PrintTo(const RowShape& r, std::ostream* os) {
    *os << platform::ToUtf8(r.name) << "/" << platform::ToUtf8(r.unit) << "/" << r.kind << (r.hidden ? "/hidden" : "");
}

// Each object hangs its own fixed rows, numbered from 1 in order, with units on the rows and not
// on the node. The RS485 channel skips kinds 4 to 6 and keeps the kind numbers of the rows that
// remain. Board supply and temperature on the status node start hidden, and the analog input has
// no rows, only a "V" unit on its node.
TEST(IoTree, EachClassHangsItsRowsWithTheirUnits) {
    TQtxPowerSupply supply(101, TIoBinding::Tree);
    TQtxStatus status(nullptr, u"T1");
    TQtxSerialChannel uart(101, TIoBinding::Tree);
    TQtxSerialChannel rs485(201, TIoBinding::Tree, nullptr, true);
    TQtxCanChannel can(201, TIoBinding::Tree);
    TQtxAnalogInput analog(101, TIoBinding::Tree);
    struct Case {
        TQtxIo* object;
        const char16_t* category;
        std::u16string nodeUnit;
        std::vector<RowShape> rows;
    };
    const Case cases[] = {
        {&supply,
         u"Power Supplies",
         u"",
         {{u"Voltage", u"V", 1, false}, {u"Current", u"A", 2, false}, {u"Current limit", u"A", 3, false}}},
        {&status,
         u"Status info",
         u"",
         {{u"Serial number", u"", 1, false},
          {u"Firmware version", u"", 2, false},
          {u"Board supply", u"V", 3, true},
          {u"Temperature", u"\u00b0C", 4, true},
          {u"Board detection", u"", 5, false},
          {u"Communication status", u"", 6, false}}},
        {&uart,
         u"UART",
         u"",
         {{u"Baud rate", u"", 1, false},
          {u"Parity", u"", 2, false},
          {u"Terminal mode", u"", 3, false},
          {u"STX Mode", u"", 4, false},
          {u"Tx Mode", u"", 5, false},
          {u"Rx Mode", u"", 6, false},
          {u"Rx Threshold", u"bytes", 7, false},
          {u"Rx Timeout", u"ms", 8, false}}},
        {&rs485,
         u"RS485",
         u"",
         {{u"Baud rate", u"", 1, false},
          {u"Parity", u"", 2, false},
          {u"Terminal mode", u"", 3, false},
          {u"Rx Threshold", u"bytes", 7, false},
          {u"Rx Timeout", u"ms", 8, false}}},
        {&can, u"CAN", u"", {{u"Baud rate", u"", 1, false}, {u"Extended Id", u"", 2, false}}},
        {&analog, u"Analog Inputs", u"V", {}},
    };
    for (const Case& c : cases) {
        // A fresh root for each case makes the attached object's category the root's only child.
        RecordingNode root;
        TIoTreeNode& node = c.object->AttachTree(root);
        ASSERT_EQ(root.ChildCount(), 1);
        EXPECT_EQ(root.At(0).Text(), c.category);
        EXPECT_EQ(node.Text(), c.object->Label());
        // AttachTree hands back the node it created, which here is a RecordingNode, so the cast
        // can read its recorded cells.
        auto& recorded = static_cast<RecordingNode&>(node);
        EXPECT_EQ(recorded.unit_, c.nodeUnit) << platform::ToUtf8(c.category);
        EXPECT_EQ(RowsOf(recorded), c.rows) << platform::ToUtf8(c.category);
    }
}

// Until the node is expanded, the status node shows only the serial number in its own value cell
// and writes no rows. Once expanded, that cell is cleared and the rows take the values, the serial
// number included.
TEST(IoTree, TheStatusNodeStartsCollapsedAndShowsTheSerialNumberAlone) {
    RecordingNode root;
    TQtxStatus status(nullptr, u"T2");
    auto& node = static_cast<RecordingNode&>(status.AttachTree(root));
    EXPECT_FALSE(node.expanded_);
    status.serialNumber.store(4711);
    status.firmwareVersion.store(0x0102);
    status.Update();
    EXPECT_EQ(node.Text(), u"T2");
    EXPECT_EQ(node.value_, u"4711");
    EXPECT_EQ(node.Find(u"Firmware version")->value_, u"") << "rows are written only when expanded";
    node.expanded_ = true;
    status.Update();
    EXPECT_EQ(node.value_, u"");
    EXPECT_EQ(node.Find(u"Firmware version")->value_, u"V1.2");
    EXPECT_EQ(node.Find(u"Serial number")->value_, u"4711");
}

// The group gets one child node per bit, labelled from 1. Child index 2 therefore belongs to
// Bit(3). Collapsed, the value text puts the highest bit first: 0b0100 gives "0100", which checks
// child 2 (bit 3) and leaves child 1 unchecked.
TEST(IoTree, AGroupHangsANodePerBitThatShowsTheBit) {
    RecordingNode root;
    TQtxDigitalOutputGroup group(101, 4, TIoBinding::Tree, nullptr, true);
    auto& node = static_cast<RecordingNode&>(group.AttachTree(root));
    EXPECT_EQ(node.Text(), u"Group 101");
    EXPECT_EQ(node.ChildTexts(), (std::vector<std::u16string>{u"1", u"2", u"3", u"4"}));
    EXPECT_EQ(node.At(2).Row()->owner, group.Bit(3));
    group.SetAll(0b0100);
    node.expanded_ = false;
    group.Update();
    EXPECT_EQ(node.value_, u"0100");
    EXPECT_TRUE(node.At(2).checked_);
    EXPECT_FALSE(node.At(1).checked_);
}

// Under the Tree binding the alias goes to its own cell while the node text stays the channel
// number. The value goes to both the text and the bar level.
TEST(IoTree, AnAliasIsShownInTheAliasCell) {
    RecordingNode root;
    TQtxAnalogInput analog(102, TIoBinding::Tree);
    auto& node = static_cast<RecordingNode&>(analog.AttachTree(root));
    analog.SetAlias(u"VCC");
    analog.SetValue(3300);
    analog.Update();
    EXPECT_EQ(node.alias_, u"VCC");
    EXPECT_EQ(node.Text(), u"102");
    EXPECT_EQ(node.value_, u"3.300");
    EXPECT_EQ(node.level_, 3300);
}

// ---- Editors ----

struct EditorCase {
    // Label printed with a failing expectation.
    const char* what;
    TQtxIo* object;
    Col column;
    // Row 0 is the object's own node. Other rows use the class's row constants.
    int row;
    // Expanded state passed to Editor; the group and status editors depend on it.
    bool expanded;
    Kind kind;
    // Whether the offered editor lets the user change the value.
    bool editable;
    // Initial text of the editor, such as the current combo choice or a button caption.
    std::u16string text;
};

// Editor depends on the column, the row and the expansion state. A cell with nothing to edit
// returns kNone and is not editable. The service and calibration buttons appear only once
// serviceAllowed or calibrationAllowed is set, and every case is checked against a driver that
// must stay untouched.
TEST(IoEditors, EachCellOffersItsEditor) {
    RecordingDriver driver;
    TQtxStatus status(&driver, u"T1");
    TQtxDigitalInput input(101, TIoBinding::Tree, &driver);
    TQtxAnalogInput analogIn(101, TIoBinding::Tree, &driver);
    TQtxDigitalOutputGroup adjustable(101, 4, TIoBinding::Tree, &driver, true);
    TQtxDigitalOutputGroup fixed(102, 4, TIoBinding::Tree, &driver, false);
    TQtxAnalogOutput analogOut(101, TIoBinding::Tree, &driver);
    TQtxPowerSupply supply(101, TIoBinding::Tree, &driver);
    TQtxSerialChannel uart(101, TIoBinding::Tree, &driver);
    TQtxSerialChannel rs485(201, TIoBinding::Tree, &driver, true);
    TQtxCanChannel can(201, TIoBinding::Tree, &driver);
    // The group setting bar is offered only when it is expanded and was built with a settable
    // voltage. The value cells of channel rows offer nothing, and the RS485 channel has no STX or
    // Rx mode editor.
    const EditorCase cases[] = {
        {"status without service", &status, Col::kSetting, 0, true, Kind::kNone, false, u""},
        {"digital input", &input, Col::kValue, 0, true, Kind::kCheckBox, false, u""},
        {"analog input bar", &analogIn, Col::kSetting, 0, true, Kind::kProgressBar24000, false, u""},
        {"bit", adjustable.Bit(2), Col::kValue, 0, true, Kind::kCheckBox, true, u""},
        {"group expanded", &adjustable, Col::kSetting, 0, true, Kind::kTrackBar24000, true, u""},
        {"group collapsed", &adjustable, Col::kSetting, 0, false, Kind::kNone, false, u""},
        {"group fixed voltage", &fixed, Col::kSetting, 0, true, Kind::kNone, false, u""},
        {"analog output value", &analogOut, Col::kValue, 0, true, Kind::kText, true, u"0.000"},
        {"analog output bar", &analogOut, Col::kSetting, 0, true, Kind::kTrackBar24000, true, u""},
        {"supply switch", &supply, Col::kValue, 0, true, Kind::kCheckBox, true, u""},
        {"supply without calibration", &supply, Col::kSetting, 0, true, Kind::kNone, false, u""},
        {"supply voltage value", &supply, Col::kValue, TQtxPowerSupply::kVoltage, true, Kind::kText, false, u""},
        {"supply voltage bar", &supply, Col::kSetting, TQtxPowerSupply::kVoltage, true, Kind::kTrackBar24000, true,
         u""},
        {"supply current", &supply, Col::kSetting, TQtxPowerSupply::kCurrent, true, Kind::kProgressBar24000, false,
         u""},
        {"supply limit", &supply, Col::kSetting, TQtxPowerSupply::kCurrentLimit, true, Kind::kTrackBar1000, true, u""},
        {"uart terminal", &uart, Col::kValue, 0, true, Kind::kTerminalButton, true, u"Terminal"},
        {"uart baud", &uart, Col::kSetting, TQtxSerialChannel::kBaud, true, Kind::kComboBox, true, u"9600"},
        {"uart parity", &uart, Col::kSetting, TQtxSerialChannel::kParity, true, Kind::kComboBox, true, u"None"},
        {"uart mode", &uart, Col::kSetting, TQtxSerialChannel::kTermMode, true, Kind::kComboBox, true, u"CRLF"},
        {"uart stx", &uart, Col::kSetting, TQtxSerialChannel::kStxMode, true, Kind::kCheckBox, true, u""},
        {"uart tx mode", &uart, Col::kSetting, TQtxSerialChannel::kTxMode, true, Kind::kComboBox, true, u"Auto"},
        {"uart threshold", &uart, Col::kSetting, TQtxSerialChannel::kRxThreshold, true, Kind::kText, true, u"32"},
        {"rs485 has no stx", &rs485, Col::kSetting, TQtxSerialChannel::kStxMode, true, Kind::kNone, false, u""},
        {"rs485 has no rx mode", &rs485, Col::kSetting, TQtxSerialChannel::kRxMode, true, Kind::kNone, false, u""},
        {"rs485 timeout", &rs485, Col::kSetting, TQtxSerialChannel::kRxTimeout, true, Kind::kText, true, u"10"},
        {"can terminal", &can, Col::kValue, 0, true, Kind::kTerminalButton, true, u"Terminal"},
        {"can baud", &can, Col::kSetting, TQtxCanChannel::kBaud, true, Kind::kComboBox, true, u"250000"},
        {"can extended", &can, Col::kSetting, TQtxCanChannel::kExtendedId, true, Kind::kCheckBox, true, u""},
        {"value cells of channel rows", &uart, Col::kValue, TQtxSerialChannel::kBaud, true, Kind::kNone, false, u""},
    };
    for (const EditorCase& c : cases) {
        const TIoEditor editor = c.object->Editor(c.column, c.row, c.expanded);
        EXPECT_EQ(editor.kind, c.kind) << c.what;
        EXPECT_EQ(editor.editable, c.editable) << c.what;
        EXPECT_EQ(editor.text, c.text) << c.what;
    }
    status.serviceAllowed.store(true);
    supply.calibrationAllowed.store(true);
    EXPECT_EQ(status.Editor(Col::kSetting, 0, true).kind, Kind::kServiceButton);
    EXPECT_EQ(status.Editor(Col::kSetting, 0, true).text, u"Service");
    EXPECT_EQ(supply.Editor(Col::kSetting, 0, true).kind, Kind::kCalibrationButton);
    EXPECT_EQ(supply.Editor(Col::kSetting, 0, true).text, u"Calibrate");
    EXPECT_TRUE(driver.calls.empty()) << "asking for an editor sends nothing";
}

// Only the item counts of the baud combos are checked, 10 for UART and 11 for CAN.
TEST(IoEditors, TheCombosListTheirItems) {
    TQtxSerialChannel uart(101, TIoBinding::Tree);
    TQtxCanChannel can(201, TIoBinding::Tree);
    using Items = std::vector<std::u16string>;
    EXPECT_EQ(uart.Editor(Col::kSetting, TQtxSerialChannel::kTermMode, true).items,
              (Items{u"NONE", u"CR", u"CR_RX_ANY", u"LF", u"LF_RX_ANY", u"CRLF"}));
    EXPECT_EQ(uart.Editor(Col::kSetting, TQtxSerialChannel::kParity, true).items, (Items{u"None", u"Odd", u"Even"}));
    EXPECT_EQ(uart.Editor(Col::kSetting, TQtxSerialChannel::kRxMode, true).items, (Items{u"Manual", u"Auto"}));
    EXPECT_EQ(uart.Editor(Col::kSetting, TQtxSerialChannel::kBaud, true).items.size(), 10u);
    EXPECT_EQ(can.Editor(Col::kSetting, TQtxCanChannel::kBaud, true).items.size(), 11u);
}

// One edit and what reaches the driver; every call leaves without waiting.
struct EditCase {
    const char* what;
    std::function<void(RecordingDriver&)> edit;
    Calls sent;
};

// A supply switched on first sends its configuration (voltage and limit) and then the switch;
// switched off it sends only the switch. The bars send one configuration that joins the new value
// with the stored other one, so limit 250 plus voltage 12000 gives "ConfigSupply 201 12000 250". A
// text typed into the analog output value cell sends nothing, since only the bar sends.
TEST(IoEditors, AnEditSendsWithoutWaiting) {
    const EditCase cases[] = {
        {"supply on: configuration, then switch",
         [](RecordingDriver& d) {
             TQtxPowerSupply s(101, TIoBinding::Tree, &d);
             s.SetVoltage(5000);
             s.SetCurrentLimit(300);
             s.Edit(Col::kValue, 0, {.checked = true, .text = {}});
         },
         {"ConfigSupply 101 5000 300", "SetSupply 101 1"}},
        {"supply off: switch only",
         [](RecordingDriver& d) {
             TQtxPowerSupply s(101, TIoBinding::Tree, &d);
             s.Edit(Col::kValue, 0, {.checked = false, .text = {}});
         },
         {"SetSupply 101 0"}},
        {"supply voltage bar",
         [](RecordingDriver& d) {
             TQtxPowerSupply s(201, TIoBinding::Tree, &d);
             s.SetCurrentLimit(250);
             s.Edit(Col::kSetting, TQtxPowerSupply::kVoltage, {.position = 12000, .text = {}});
         },
         {"ConfigSupply 201 12000 250"}},
        {"supply limit bar",
         [](RecordingDriver& d) {
             TQtxPowerSupply s(201, TIoBinding::Tree, &d);
             s.SetVoltage(3300);
             s.Edit(Col::kSetting, TQtxPowerSupply::kCurrentLimit, {.position = 700, .text = {}});
         },
         {"ConfigSupply 201 3300 700"}},
        {"output bit",
         [](RecordingDriver& d) {
             TQtxDigitalOutputGroup g(102, 4, TIoBinding::Tree, &d);
             // Bit 3 of group 102 checked sends the bit number in both middle fields, followed by
             // 1 for on.
             g.Bit(3)->Edit(Col::kValue, 0, {.checked = true, .text = {}});
         },
         {"SetDigital 102 3 3 1"}},
        {"group voltage",
         [](RecordingDriver& d) {
             TQtxDigitalOutputGroup g(301, 7, TIoBinding::Tree, &d, true);
             g.Edit(Col::kSetting, 0, {.position = 3300, .text = {}});
         },
         {"ConfigDigitalGroup 301 3300"}},
        {"analog output bar",
         [](RecordingDriver& d) {
             TQtxAnalogOutput a(104, TIoBinding::Tree, &d);
             a.Edit(Col::kSetting, 0, {.position = 1500, .text = {}});
         },
         {"SetAnalog 104 1500"}},
        {"analog output text sends nothing",
         [](RecordingDriver& d) {
             TQtxAnalogOutput a(104, TIoBinding::Tree, &d);
             a.Edit(Col::kValue, 0, {.text = u"2.5"});
         },
         {}},
        {"uart LF_RX_ANY gives 0x32",
         [](RecordingDriver& d) {
             TQtxSerialChannel u(101, TIoBinding::Tree, &d);
             // A serial edit stores the setting and resends the whole configuration. The last
             // field, 50, is 0x32 written in decimal; cases that leave the mode alone end in 51.
             u.Edit(Col::kSetting, TQtxSerialChannel::kTermMode, {.position = 4, .text = u"LF_RX_ANY"});
         },
         {"ConfigSerial 101 9600 0 1 1 32 10 0 50"}},
        {"uart baud and parity",
         [](RecordingDriver& d) {
             TQtxSerialChannel u(101, TIoBinding::Tree, &d);
             u.Edit(Col::kSetting, TQtxSerialChannel::kBaud, {.position = 9, .text = u"115200"});
             // The fields run channel, baud, parity, tx mode, then a flag, threshold, timeout and
             // STX. So parity Even changes the third field to 2, and the second call keeps the
             // baud of 115200 stored by the first.
             u.Edit(Col::kSetting, TQtxSerialChannel::kParity, {.position = 2, .text = u"Even"});
         },
         {"ConfigSerial 101 115200 0 1 1 32 10 0 51", "ConfigSerial 101 115200 2 1 1 32 10 0 51"}},
        {"uart stx and modes",
         [](RecordingDriver& d) {
             TQtxSerialChannel u(101, TIoBinding::Tree, &d);
             u.Edit(Col::kSetting, TQtxSerialChannel::kStxMode, {.checked = true, .text = {}});
             // STX on sets the eighth field to 1, and tx mode Manual at position 0 sets the fourth
             // field to 0.
             u.Edit(Col::kSetting, TQtxSerialChannel::kTxMode, {.position = 0, .text = u"Manual"});
         },
         {"ConfigSerial 101 9600 0 1 1 32 10 1 51", "ConfigSerial 101 9600 0 0 1 32 10 1 51"}},
        {"uart threshold typed; a non-number changes nothing",
         [](RecordingDriver& d) {
             TQtxSerialChannel u(101, TIoBinding::Tree, &d);
             // The non-number "abc" sends nothing and leaves the threshold at 32, which the
             // timeout edit then carries.
             u.Edit(Col::kSetting, TQtxSerialChannel::kRxThreshold, {.text = u"abc"});
             u.Edit(Col::kSetting, TQtxSerialChannel::kRxTimeout, {.text = u"25"});
         },
         {"ConfigSerial 101 9600 0 1 1 32 25 0 51"}},
        {"rs485: every change sends its own configuration",
         [](RecordingDriver& d) {
             // RS485 has no STX or tx mode rows, so those two edits send nothing. Four edits
             // therefore give two calls, one for the baud and one for the threshold.
             TQtxSerialChannel r(201, TIoBinding::Tree, &d, true);
             r.Edit(Col::kSetting, TQtxSerialChannel::kBaud, {.position = 6, .text = u"38400"});
             r.Edit(Col::kSetting, TQtxSerialChannel::kStxMode, {.checked = true, .text = {}});
             r.Edit(Col::kSetting, TQtxSerialChannel::kTxMode, {.position = 0, .text = u"Manual"});
             r.Edit(Col::kSetting, TQtxSerialChannel::kRxThreshold, {.text = u"16"});
         },
         {"ConfigRs485 201 38400 0 32 10 51", "ConfigRs485 201 38400 0 16 10 51"}},
        {"a combo without a chosen item does nothing",
         [](RecordingDriver& d) {
             TQtxSerialChannel u(101, TIoBinding::Tree, &d);
             // Position -1 means no item is chosen, so neither channel stores or sends anything.
             u.Edit(Col::kSetting, TQtxSerialChannel::kParity, {.position = -1, .text = {}});
             TQtxCanChannel c(201, TIoBinding::Tree, &d);
             c.Edit(Col::kSetting, TQtxCanChannel::kBaud, {.position = -1, .text = {}});
         },
         {}},
        {"can baud and extended ids",
         [](RecordingDriver& d) {
             TQtxCanChannel c(201, TIoBinding::Tree, &d);
             c.Edit(Col::kSetting, TQtxCanChannel::kBaud, {.position = 8, .text = u"500000"});
             c.Edit(Col::kSetting, TQtxCanChannel::kExtendedId, {.checked = true, .text = {}});
         },
         {"ConfigCan 201 500000 0", "ConfigCan 201 500000 1"}},
        {"spi: HIGH and ACT_TO_IDLE store 1, LOW and IDLE_TO_ACT 0",
         [](RecordingDriver& d) {
             // The stored value is the reverse of the combo position: position 1 (LOW or
             // IDLE_TO_ACT) stores 0 and position 0 stores 1. The first call shows the starting
             // edge of 1, and the bit rate, sent second, changes only with the last edit.
             TQtxSpiChannel s(1, TIoBinding::Tree, &d);
             s.Edit(Col::kSetting, TQtxSpiChannel::kClockIdle, {.position = 1, .text = u"LOW"});
             s.Edit(Col::kSetting, TQtxSpiChannel::kTxEdge, {.position = 1, .text = u"IDLE_TO_ACT"});
             s.Edit(Col::kSetting, TQtxSpiChannel::kClockIdle, {.position = 0, .text = u"HIGH"});
             s.Edit(Col::kSetting, TQtxSpiChannel::kTxEdge, {.position = 0, .text = u"ACT_TO_IDLE"});
             s.Edit(Col::kSetting, TQtxSpiChannel::kBitRate, {.position = 4, .text = u"1250000"});
         },
         {"ConfigSpi 1 250000 0 1", "ConfigSpi 1 250000 0 0", "ConfigSpi 1 250000 1 0", "ConfigSpi 1 250000 1 1",
          "ConfigSpi 1 1250000 1 1"}},
    };
    for (const EditCase& c : cases) {
        RecordingDriver driver;
        c.edit(driver);
        EXPECT_EQ(driver.calls, c.sent) << c.what;
    }
}

// The combo text is derived from the stored value, so 1 reads as HIGH and ACT_TO_IDLE and 0 as LOW
// and IDLE_TO_ACT. The items keep HIGH first, which matches the reversed positions.
TEST(IoEditors, TheSpiCombosShowWhatIsStored) {
    TQtxSpiChannel spi(1, TIoBinding::Tree);
    struct Case {
        int32_t idle, edge;
        const char16_t* idleText;
        const char16_t* edgeText;
    };
    for (const Case& c : {Case{1, 1, u"HIGH", u"ACT_TO_IDLE"}, Case{0, 0, u"LOW", u"IDLE_TO_ACT"}}) {
        spi.SetConfig(250000, c.idle, c.edge);
        EXPECT_EQ(spi.Editor(Col::kSetting, TQtxSpiChannel::kClockIdle, true).text, c.idleText);
        EXPECT_EQ(spi.Editor(Col::kSetting, TQtxSpiChannel::kTxEdge, true).text, c.edgeText);
        EXPECT_EQ(spi.Editor(Col::kSetting, TQtxSpiChannel::kClockIdle, true).items,
                  (std::vector<std::u16string>{u"HIGH", u"LOW"}));
    }
}

// With no driver the edit is only stored, but it still takes effect: CR at position 1 makes
// carriage return the only received end-of-line byte.
TEST(IoEditors, ChannelsStoreTheNewSettingBeforeSending) {
    TQtxSerialChannel uart(101, TIoBinding::Tree);  // no driver: stored only
    uart.Edit(Col::kSetting, TQtxSerialChannel::kTermMode, {.position = 1, .text = u"CR"});
    EXPECT_EQ(uart.EolMode(), kEolCr);
    EXPECT_TRUE(uart.IsRxEolByte('\r'));
    EXPECT_FALSE(uart.IsRxEolByte('\n'));
}

// The terminal captions name the channel type and number. The service caption uses the status's
// serial number, not its name.
TEST(IoEditors, WindowCaptions) {
    TQtxSerialChannel uart(101, TIoBinding::Tree), rs485(201, TIoBinding::Tree, nullptr, true);
    TQtxCanChannel can(201, TIoBinding::Tree);
    TQtxPowerSupply supply(301, TIoBinding::Tree);
    TQtxStatus status(nullptr, u"T1");
    status.serialNumber.store(1234);
    EXPECT_EQ(uart.TerminalCaption(), u"UART 101 Terminal");
    EXPECT_EQ(rs485.TerminalCaption(), u"RS485 201 Terminal");
    EXPECT_EQ(can.TerminalCaption(), u"CAN 201 Terminal");
    EXPECT_EQ(supply.CalibrationCaption(), u"Calibration of supply 301");
    EXPECT_EQ(status.ServiceCaption(), u"Service settings 1234");
}

}  // namespace
}  // namespace calvex::test
