/*
 * Builds the QTX50 window as one page of group boxes and keeps it in step with the TQtx50 driver.
 * Check boxes and bars call the driver on each change. Edits reach the driver only through their
 * Set buttons, which check the typed text and then rewrite the edit with what the driver holds.
 * ScreenUpdate copies the driver's state back into the controls, writing a control only when its
 * value differs and leaving alone a bar the user is dragging. Configuration edits are rewritten
 * only when the driver's configuration count changes, so typing in progress survives updates.
 */
#include "screens/Qtx50Window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <array>
#include <optional>

#include "platform/Text.h"
#include "qtx50/Qtx50.h"
#include "screens/IoControls.h"
#include "screens/StatusPanels.h"
#include "screens/WindowParts.h"

namespace calvex {
namespace {

// The number of group-voltage edits, and of values ConfigGroupVoltages sends together.
constexpr int kGroupVoltages = 4;
constexpr int kSupplies = 2;
constexpr int kAnalogOutputs = 8;
// The bars span what the other boards' analog output bars span.
constexpr int32_t kMaxAnalogMv = 24000;
// The rates offered in the UART list. Each parses with toInt, which ConfigUart relies on.
const QStringList kRates = {"1200", "2400", "4800", "9600", "19200", "38400"};
// Object names and captions of the six counter edits, in the order ScreenUpdate lists the driver's
// counts.
const char* const kCounterNames[] = {"ConfigCounter", "OutputCounter", "InfoReqCounter",
                                     "AckCounter",    "InfoCounter",   "InputCounter"};
const char* const kCounterCaptions[] = {"Config", "Output", "Info req.", "Ack", "Info", "Input"};

void SetEdit(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
}

// Millivolts to volts with three decimals: 12500 gives "12.500" and 0 gives "0.000".
QString VoltsText(int32_t mv) { return QString::fromStdString(platform::Format("%0.3f", mv * 0.001)); }

}  // namespace

// One status panel, which ScreenUpdate fills with the firmware text.
TQtx50Window::TQtx50Window(TQtx50& driver) : TBoardWindow(QStringLiteral("QTX50"), 1, driver), driver_(driver) {
    setObjectName(QStringLiteral("QTX50"));
    resize(900, 600);
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(BuildConfiguration(), 0, 0);
    grid->addWidget(BuildOutputs(), 0, 1, 2, 1);
    grid->addWidget(BuildSupplies(), 1, 0);
    grid->addWidget(BuildInputs(), 2, 0, 1, 2);
    grid->addWidget(BuildCounters(), 3, 0, 1, 2);
    Pages()->addTab(page, QStringLiteral("QTX50"));
    // Fills the controls from the driver before the window is first shown.
    ScreenUpdate();
}

TQtx50Window::~TQtx50Window() = default;

QWidget* TQtx50Window::BuildConfiguration() {
    auto* box = new QGroupBox(QStringLiteral("Configuration"));
    auto* grid = new QGridLayout(box);
    // The four edits go in rows 0 to 3, each with its label in column 0 and the edit in column 1.
    // Set goes below them in row 4.
    for (int g = 1; g <= kGroupVoltages; ++g) {
        QLineEdit*& edit = groupVoltage_[static_cast<size_t>(g - 1)];
        edit = new QLineEdit(QStringLiteral("0.000"), box);
        edit->setObjectName(Named("GroupVoltage%d", g));
        grid->addWidget(MakeLabel({}, Named("Group %d [V]", g), box), g - 1, 0);
        grid->addWidget(edit, g - 1, 1);
    }
    auto* groupSet = MakeButton(QStringLiteral("GroupVoltageConfig"), QStringLiteral("Set"), box);
    grid->addWidget(groupSet, kGroupVoltages, 1);
    connect(groupSet, &QPushButton::clicked, this, &TQtx50Window::ConfigGroupVoltages);
    for (QLineEdit* edit : groupVoltage_) {
        // textEdited fires only when the user types, not on setText, so rewriting the edits from
        // the driver does not make Set the default button.
        connect(edit, &QLineEdit::textEdited, this, [groupSet] { groupSet->setDefault(true); });
        ReturnPresses(edit, groupSet);
    }

    baud_ = new QComboBox(box);
    baud_->setObjectName(QStringLiteral("BaudrateCombo"));
    baud_->addItems(kRates);
    // Shown until the driver reports a UART configuration, which ShowConfiguredUart then writes
    // over.
    baud_->setCurrentText(QStringLiteral("9600"));
    rxThreshold_ = MakeDigitsEdit(QStringLiteral("RxThreshold"), QStringLiteral("32"), box);
    rxTimeout_ = MakeDigitsEdit(QStringLiteral("RxTimeout"), QStringLiteral("10"), box);
    stxMode_ = new QCheckBox(QStringLiteral("STX/ETX"), box);
    stxMode_->setObjectName(QStringLiteral("StxMode"));
    // Parity and "Polling only" stay in the window for the user; the board's
    // settings packet has no room for them.
    auto* parity = new QButtonGroup(box);
    // The parity buttons fill rows 0 to 2 of column 4, with None checked at the start. An
    // exclusive QButtonGroup keeps exactly one of them checked.
    const char* const kParity[][2] = {{"ParityNone", "None"}, {"ParityOdd", "Odd"}, {"ParityEven", "Even"}};
    for (int i = 0; i < static_cast<int>(std::size(kParity)); ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(kParity[i][1]), box);
        button->setObjectName(QString::fromLatin1(kParity[i][0]));
        button->setChecked(i == 0);
        parity->addButton(button);
        grid->addWidget(button, i, 4);
    }
    auto* polling = new QCheckBox(QStringLiteral("Polling only"), box);
    polling->setObjectName(QStringLiteral("Polling"));
    auto* uartSet = MakeButton(QStringLiteral("UartConfigButton"), QStringLiteral("Set"), box);
    grid->addWidget(MakeLabel({}, QStringLiteral("UART"), box), 0, 2);
    grid->addWidget(baud_, 0, 3);
    grid->addWidget(MakeLabel({}, QStringLiteral("Rx threshold"), box), 1, 2);
    grid->addWidget(rxThreshold_, 1, 3);
    grid->addWidget(MakeLabel({}, QStringLiteral("Rx timeout"), box), 2, 2);
    grid->addWidget(rxTimeout_, 2, 3);
    grid->addWidget(stxMode_, 3, 2);
    grid->addWidget(polling, 3, 4);
    grid->addWidget(uartSet, 4, 3);
    connect(uartSet, &QPushButton::clicked, this, &TQtx50Window::ConfigUart);
    for (QLineEdit* edit : {rxThreshold_, rxTimeout_}) ReturnPresses(edit, uartSet);
    return box;
}

QWidget* TQtx50Window::BuildOutputs() {
    auto* box = new QGroupBox(QStringLiteral("Outputs"));
    auto* layout = new QVBoxLayout(box);
    // One line per digital group the driver reports, with one box per bit. Each box is bound to
    // its bit through a TCheckView that views_ keeps alive as long as the window.
    for (int g = 1; g <= driver_.GetDigitalGroupCount(); ++g) {
        TQtxDigitalOutputGroup& group = driver_.Group(g);
        auto* line = new QHBoxLayout;
        line->addWidget(MakeLabel({}, Named("Group %d", g), box));
        for (int bit = 1; bit <= group.BitCount(); ++bit) {
            auto* check = new QCheckBox(QStringLiteral("G%1_%2").arg(g).arg(bit), box);
            check->setObjectName(check->text());
            line->addWidget(check);
            auto view = std::make_unique<TCheckView>(check);
            group.BindBit(bit, view.get());
            views_.push_back(std::move(view));
            // clicked fires only on a user click, not when the bit's view sets the state, so a
            // shown state is not sent back.
            connect(check, &QCheckBox::clicked, this,
                    [this, g, bit](bool on) { driver_.SetDigital(g, bit, bit, on ? 1 : 0, false); });
        }
        line->addStretch(1);
        layout->addLayout(line);
    }
    auto* bars = new QGridLayout;
    for (int n = 1; n <= kAnalogOutputs; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        analogOut_[i] = new QSlider(Qt::Vertical, box);
        analogOut_[i]->setObjectName(Named("AnaOut%d", n));
        // The bar's value is in millivolts, from 0 to 24000. valueChanged sends every step of a
        // drag to the driver.
        analogOut_[i]->setRange(0, kMaxAnalogMv);
        analogOutValue_[i] = MakeLabel(Named("V_out%d", n), QStringLiteral("0.000"), box);
        bars->addWidget(analogOut_[i], 0, n - 1, Qt::AlignHCenter);
        bars->addWidget(analogOutValue_[i], 1, n - 1, Qt::AlignHCenter);
        bars->addWidget(MakeLabel({}, Named("%d", n), box), 2, n - 1, Qt::AlignHCenter);
        connect(analogOut_[i], &QSlider::valueChanged, this, [this, n](int mv) { driver_.SetAnalog(n, mv, false); });
    }
    layout->addLayout(bars);
    return box;
}

QWidget* TQtx50Window::BuildSupplies() {
    auto* box = new QGroupBox(QStringLiteral("Power Supplies"));
    auto* grid = new QGridLayout(box);
    for (int n = 1; n <= kSupplies; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        supplyOn_[i] = new QCheckBox(Named("Supply %d", n), box);
        supplyOn_[i]->setObjectName(Named("PowerSupply%d", n));
        supplyVoltage_[i] = new QLineEdit(QStringLiteral("0.000"), box);
        supplyVoltage_[i]->setObjectName(Named("VoltageSupply%d", n));
        supplyCurrent_[i] = MakeReadOnly(Named("CurrentPS%d", n), box);
        auto* set = MakeButton(Named("SetSupply%d", n), QStringLiteral("Set"), box);
        grid->addWidget(supplyOn_[i], n - 1, 0);
        grid->addWidget(supplyVoltage_[i], n - 1, 1);
        grid->addWidget(MakeLabel({}, QStringLiteral("V"), box), n - 1, 2);
        grid->addWidget(set, n - 1, 3);
        grid->addWidget(supplyCurrent_[i], n - 1, 4);
        grid->addWidget(MakeLabel({}, QStringLiteral("A"), box), n - 1, 5);
        // Switching a supply on or off acts at once; the voltage goes out only through Set.
        connect(supplyOn_[i], &QCheckBox::clicked, this, [this, n](bool on) { driver_.SetSupply(n, on, false); });
        connect(set, &QPushButton::clicked, this, [this, n] { ConfigSupply(n); });
        ReturnPresses(supplyVoltage_[i], set);
    }
    return box;
}

QWidget* TQtx50Window::BuildInputs() {
    auto* box = new QGroupBox(QStringLiteral("Inputs"));
    auto* grid = new QGridLayout(box);
    for (int n = 1; n <= TQtx50::kDigitalInputs; ++n) {
        QCheckBox*& check = digitalIn_[static_cast<size_t>(n - 1)];
        check = new QCheckBox(Named("DigIn%d", n), box);
        check->setObjectName(check->text());
        // These boxes are for display only. They ignore the mouse and take no focus, and
        // ScreenUpdate sets them.
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        check->setFocusPolicy(Qt::NoFocus);
        // Ten per row: input 13 sits in row 1, column 2.
        grid->addWidget(check, (n - 1) / 10, (n - 1) % 10);
    }
    for (int n = 1; n <= TQtx50::kAnalogInputs; ++n) {
        QLineEdit*& edit = analogIn_[static_cast<size_t>(n - 1)];
        edit = MakeReadOnly(Named("AnaIn%d", n), box);
        // Analog inputs start at row 2, four per row, each using a caption column and an edit
        // column. Input 6 goes to row 3, with its caption in column 2 and its edit in column 3.
        grid->addWidget(MakeLabel({}, Named("AnaIn%d", n), box), 2 + (n - 1) / 4, (n - 1) % 4 * 2);
        grid->addWidget(edit, 2 + (n - 1) / 4, (n - 1) % 4 * 2 + 1);
    }
    boardDetect_ = new QCheckBox(QStringLiteral("Board detect"), box);
    boardDetect_->setObjectName(QStringLiteral("BoardDetect"));
    boardDetect_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mainSupply_ = MakeLabel(QStringLiteral("MainSupply"), QString(), box);
    // Row 4 is below the two rows that the eight analog edits fill.
    grid->addWidget(boardDetect_, 4, 0, 1, 2);
    grid->addWidget(MakeLabel({}, QStringLiteral("Main supply [V]"), box), 4, 2);
    grid->addWidget(mainSupply_, 4, 3);
    return box;
}

QWidget* TQtx50Window::BuildCounters() {
    auto* box = new QGroupBox(QStringLiteral("Counters"));
    auto* layout = new QHBoxLayout(box);
    for (size_t i = 0; i < counters_.size(); ++i) {
        counters_[i] = MakeReadOnly(QString::fromLatin1(kCounterNames[i]), box);
        layout->addWidget(MakeLabel({}, QString::fromLatin1(kCounterCaptions[i]), box));
        layout->addWidget(counters_[i]);
    }
    auto* reset = MakeButton(QStringLiteral("ResetButton"), QStringLiteral("Reset"), box);
    layout->addWidget(reset);
    // Updates at once so the cleared counts show without waiting for the next update.
    connect(reset, &QPushButton::clicked, this, [this] {
        driver_.ResetCounts();
        ScreenUpdate();
    });
    return box;
}

// The four voltages travel in one packet: all are sent, each rewritten with
// three decimals, or none when a text is not a number; the edits then show
// what the groups hold.
void TQtx50Window::ConfigGroupVoltages() {
    // Every text is checked before anything is sent, so a bad fourth text stops the first three as
    // well.
    std::array<int32_t, kGroupVoltages> mv{};
    for (size_t i = 0; i < mv.size(); ++i) {
        const std::optional<int32_t> typed = TakeThousandths(groupVoltage_[i], 0, kMaxGroupMv, "volts");
        // When Discarded() reports true, the method returns and the edits keep what was typed.
        if (Discarded()) return;
        // One refused text restores all four edits from the driver.
        if (!typed) return ShowGroupVoltages();
        mv[i] = *typed;
    }
    // Group g gets mv[g - 1], the value from its own edit.
    for (int g = 1; g <= kGroupVoltages; ++g) driver_.ConfigDigitalGroup(g, mv[static_cast<size_t>(g - 1)], false);
    ShowGroupVoltages();
}

void TQtx50Window::ShowGroupVoltages() {
    for (int g = 1; g <= kGroupVoltages; ++g)
        groupVoltage_[static_cast<size_t>(g - 1)]->setText(VoltsText(driver_.GroupVoltage(g)));
}

// Held to the board's range; the box shows the volts sent, or those the
// supply holds when the text is refused.
void TQtx50Window::ConfigSupply(int supply) {
    QLineEdit* edit = supplyVoltage_[static_cast<size_t>(supply - 1)];
    const std::optional<int32_t> mv = TakeThousandths(edit, 0, kMaxSupplyMv, "volts");
    if (Discarded()) return;
    // The box is written before the send, so it shows the volts the driver is given. For a refused
    // text it falls back to the supply's held setting, and nothing is sent.
    edit->setText(VoltsText(mv.value_or(driver_.SupplySettingOf(supply).mv)));
    if (mv) driver_.ConfigSupply(supply, *mv, 0, false);
}

void TQtx50Window::ConfigUart() {
    const int32_t threshold = TakeByteField(rxThreshold_, 0);
    const int32_t timeout = TakeByteField(rxTimeout_, 0);
    // Only the rate, the two Rx fields and the STX/ETX box come from the window; the other
    // arguments are fixed.
    driver_.ConfigSerial(1, baud_->currentText().toInt(), 0, 0, 0, threshold, timeout, stxMode_->isChecked() ? 1 : 0, 0,
                         false);
}

// A configuration from a script (or this window's Set) shows once; what the
// user types in between stays until the next one.
void TQtx50Window::ShowConfiguredSupplies() {
    for (int n = 1; n <= kSupplies; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        const TQtx50::SupplySetting s = driver_.SupplySettingOf(n);
        // The count is compared with the one last shown, so a new configuration replaces the typed
        // text only once. Both start at 0, so before the driver takes any configuration the edits
        // keep their defaults.
        if (s.configured == shownSupplyConfigured_[i]) continue;
        shownSupplyConfigured_[i] = s.configured;
        SetEdit(supplyVoltage_[i], VoltsText(s.mv));
    }
}

// A rate the list lacks becomes its last entry.
void TQtx50Window::ShowConfiguredUart() {
    const TQtx50::SerialSetting s = driver_.SerialSettingOf();
    // Same scheme for the UART controls, using shownSerialConfigured_.
    if (s.configured == shownSerialConfigured_) return;
    shownSerialConfigured_ = s.configured;
    const QString rate = QString::number(s.baud);
    // A rate such as 115200, which is not in kRates, is appended and then selected.
    if (baud_->findText(rate) < 0) baud_->addItem(rate);
    baud_->setCurrentText(rate);
    stxMode_->setChecked(s.stxEtx);
    SetEdit(rxThreshold_, QString::number(s.rxThreshold));
    SetEdit(rxTimeout_, QString::number(s.rxTimeout));
}

void TQtx50Window::ScreenUpdate() {
    // Each group's Update hands its bits to the TCheckViews bound in BuildOutputs.
    for (int g = 1; g <= driver_.GetDigitalGroupCount(); ++g) driver_.Group(g).Update();
    for (int n = 1; n <= TQtx50::kDigitalInputs; ++n) {
        const bool on = driver_.LastDigital(n);
        QCheckBox* check = digitalIn_[static_cast<size_t>(n - 1)];
        if (check->isChecked() != on) check->setChecked(on);
    }
    for (int n = 1; n <= TQtx50::kAnalogInputs; ++n)
        SetEdit(analogIn_[static_cast<size_t>(n - 1)], ThousandthsWithUnit(driver_.LastAnalog(n), "").trimmed());
    for (int n = 1; n <= kSupplies; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        SetEdit(supplyCurrent_[i], ThousandthsWithUnit(driver_.LastSupplyCurrent(n), "").trimmed());
        // setChecked does not emit clicked, so showing the supply's state does not send it to the
        // driver again.
        if (supplyOn_[i]->isChecked() != driver_.SupplyOn(n)) supplyOn_[i]->setChecked(driver_.SupplyOn(n));
    }
    ShowConfiguredSupplies();
    ShowConfiguredUart();
    for (int n = 1; n <= kAnalogOutputs; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        const int32_t mv = driver_.AnalogOutput(n);
        // As in TTrackView, a bar being dragged keeps the user's position. The blocker stops
        // valueChanged from sending the driver's own value back through SetAnalog.
        if (analogOut_[i]->value() != mv && !analogOut_[i]->isSliderDown()) {
            const QSignalBlocker quiet(analogOut_[i]);
            analogOut_[i]->setValue(mv);
        }
        SetLabelText(analogOutValue_[i], ThousandthsWithUnit(mv, "").trimmed());
    }
    if (boardDetect_->isChecked() != driver_.GetBoardDetect(0)) boardDetect_->setChecked(driver_.GetBoardDetect(0));
    const int32_t boardMv = driver_.BoardVoltage();
    // One decimal place: 24100 mV gives "24.1".
    SetLabelText(mainSupply_, QString::fromStdString(platform::Format("%0.1f", boardMv * 0.001)));
    QPalette palette = mainSupply_->palette();
    // The colour comes from the raw millivolts, and both bounds count as inside: 23000 and 25000
    // show normally, 22999 shows red.
    const bool outside = boardMv < kMainSupplyLowMv || boardMv > kMainSupplyHighMv;
    // The default palette's colour brings back normal text once a value returns inside the range.
    palette.setColor(QPalette::WindowText, outside ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
    mainSupply_->setPalette(palette);
    const TQtx50::Counters& c = driver_.Count();
    // Each count is read once with load(), in the order kCounterNames and counters_ use.
    const int32_t counts[] = {c.configSent.load(), c.outputsSent.load(),   c.statusRequests.load(),
                              c.acks.load(),       c.statusReplies.load(), c.inputReplies.load()};
    for (size_t i = 0; i < counters_.size(); ++i) SetEdit(counters_[i], QString::number(counts[i]));
    SetStatusText(0, StatusPanelText(TStatusPanel::Firmware, SnapshotOf(driver_)));
}

}  // namespace calvex
