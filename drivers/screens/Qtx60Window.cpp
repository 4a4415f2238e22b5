/*
 * Builds the QTX60 window from four tabs (I/O, supplies, group configuration and a UART terminal)
 * and keeps them in step with the TQtx60 driver. Most controls are bound to the driver's I/O
 * objects through views that Keep stores in views_. ScreenUpdate calls each object's Update, which
 * pushes values into those views, and writes the supply, group-voltage and status labels directly.
 * User actions call the driver without waiting; Set buttons check the typed text first and then
 * rewrite the edit from the driver. OnShown turns UART logging on and off with the window.
 */
#include "screens/Qtx60Window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <limits>
#include <utility>

#include "qtx60/Qtx60.h"
#include "screens/IoControls.h"
#include "screens/StatusPanels.h"
#include "screens/TerminalFrames.h"
#include "screens/WindowParts.h"

namespace calvex {
namespace {

using P = TStatusPanel;
// The status panels in display order. Their count sizes the window's status bar, and ScreenUpdate
// fills panel i from kPanels[i].
const TStatusPanel kPanels[] = {P::Firmware, P::ModuleId, P::BoardDetect, P::BoardSupply, P::Replies};
// Bounds for the current limit, which is taken without a range of its own; the supply applies its
// limits afterwards.
constexpr int32_t kAnyInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kNoLow = std::numeric_limits<int32_t>::min();
// The end-of-line mode the UART page's "Set" configures.
constexpr int32_t kUartPageEolMode = 0x33;

// Thousandths in units, as short as the value allows ("15", "3.3").
QString UnitsText(int32_t thousandths) { return QString::number(thousandths / 1000.0); }

}  // namespace

TQtx60Window::TQtx60Window(TQtx60& driver)
    : TBoardWindow(ToQString(driver.GetBoardName()), static_cast<int>(std::size(kPanels)), driver), driver_(driver) {
    setObjectName(QStringLiteral("QTX60"));
    resize(900, 640);
    Pages()->addTab(BuildIoPage(), QStringLiteral("I/O"));
    Pages()->addTab(BuildSupplyPage(), QStringLiteral("Power Supplies"));
    Pages()->addTab(BuildConfigPage(), QStringLiteral("Dig I/O Configuration"));
    // Made before the ScreenUpdate call below, which uses terminal_.
    terminal_ = new TUartTerminalFrame(driver.Uart(), ToQString(driver.Uart().InterfaceName()), kUartPageEolMode);
    Pages()->addTab(terminal_, QStringLiteral("UART"));
    // The second supply exists on the board-type code 4 only.
    supplies_[1].box->setVisible(driver.GetBoardType(0) != TQtx60::kType3Board);
    ScreenUpdate();
    // The UART page's labels written now, so that the window is as wide as
    // that page from the start rather than when the page is first shown.
    terminal_->UpdateScreen();
}

TQtx60Window::~TQtx60Window() = default;

template <class View, class... Args>
View* TQtx60Window::Keep(Args&&... args) {
    auto view = std::make_unique<View>(std::forward<Args>(args)...);
    View* kept = view.get();
    views_.push_back(std::move(view));
    return kept;
}

QWidget* TQtx60Window::BuildIoPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* analog = new QGroupBox(QStringLiteral("Analog inputs"), page);
    auto* analogGrid = new QGridLayout(analog);
    for (int n = 1; n <= TQtx60::kAnalogInputs; ++n) {
        TQtxAnalogInput& input = driver_.AnalogInput(n);
        QLabel* caption = MakeLabel({}, ToQString(input.DisplayName()), analog);
        QLineEdit* value = MakeReadOnly(Named("AnaIn%d", n), analog);
        analogGrid->addWidget(caption, n - 1, 0);
        analogGrid->addWidget(value, n - 1, 1);
        input.AttachView(Keep<TValueView>(caption, value));
    }
    layout->addWidget(analog);
    auto* digital = new QGroupBox(QStringLiteral("Digital inputs"), page);
    auto* digitalGrid = new QGridLayout(digital);
    for (int n = 1; n <= TQtx60::kDigitalInputs; ++n) {
        TQtxDigitalInput& input = driver_.DigitalInput(n);
        auto* box = new QCheckBox(ToQString(input.DisplayName()), digital);
        box->setObjectName(Named("DigIn%d", n));
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        // Filled column by column, ten per column: input 13 sits in row 2, column 1.
        digitalGrid->addWidget(box, (n - 1) % 10, (n - 1) / 10);
        input.AttachView(Keep<TCheckView>(box));
    }
    layout->addWidget(digital);
    auto* outputs = new QGroupBox(QStringLiteral("Outputs"), page);
    auto* outputsLayout = new QVBoxLayout(outputs);
    for (int g = 1; g <= TQtx60::kGroups; ++g) {
        TQtxDigitalOutputGroup& group = driver_.Group(g);
        auto* line = new QHBoxLayout;
        line->addWidget(MakeLabel({}, Named("Group %d", g), outputs));
        for (int bit = 1; bit <= group.BitCount(); ++bit) {
            auto* box = new QCheckBox(QStringLiteral("G%1_%2").arg(g).arg(bit), outputs);
            box->setObjectName(box->text());
            line->addWidget(box);
            group.BindBit(bit, Keep<TCheckView>(box));
            // clicked fires only on a user click, so a state set by the bound view is not sent
            // back.
            connect(box, &QCheckBox::clicked, this,
                    [this, g, bit](bool on) { driver_.SetDigital(g, bit, bit, on ? 1 : 0, false); });
        }
        line->addStretch(1);
        outputsLayout->addLayout(line);
    }
    auto* analogOut = new QGridLayout;
    for (int n = 1; n <= TQtx60::kAnalogOutputs; ++n) {
        QLabel* caption = MakeLabel({}, Named("Output %d", n), outputs);
        auto* bar = new QSlider(Qt::Horizontal, outputs);
        bar->setObjectName(Named("AnaOut%d", n));
        bar->setRange(0, TQtx60::kMaxAnalogMv);
        QLabel* value = MakeLabel(Named("V_out%d", n), QStringLiteral("0.000"), outputs);
        analogOut->addWidget(caption, n - 1, 0);
        analogOut->addWidget(bar, n - 1, 1);
        analogOut->addWidget(value, n - 1, 2);
        driver_.AnalogOutput(n).AttachView(Keep<TTrackView>(caption, bar, value));
        // Every step of a drag is sent. TTrackView blocks this signal when it moves the bar
        // itself.
        connect(bar, &QSlider::valueChanged, this, [this, n](int mv) { driver_.SetAnalog(n, mv, false); });
    }
    outputsLayout->addLayout(analogOut);
    outputsLayout->addStretch(1);
    layout->addWidget(outputs, 1);
    return page;
}

QWidget* TQtx60Window::BuildSupplyBox(int supply) {
    SupplyControls& s = supplies_[static_cast<size_t>(supply - 1)];
    auto* box = new QGroupBox(Named("Power Supply %d", supply));
    box->setObjectName(Named("PowerSupplyBox_%d", supply));
    s.box = box;
    s.voltage = new QLineEdit(QStringLiteral("0"), box);
    s.voltage->setObjectName(Named("SetVoltageSupply%d", supply));
    s.current = new QLineEdit(QStringLiteral("0"), box);
    s.current->setObjectName(Named("SetCurrentSupply%d", supply));
    s.set = MakeButton(Named("SetSupply%dButton", supply), QStringLiteral("Set"), box);
    auto* onOff = MakeButton(Named("Supply%dOnOffButton", supply), QStringLiteral("On/Off"), box);
    s.state = MakeLabel(Named("StateLabel%d", supply), QStringLiteral("Off"), box);
    s.voltageValue = MakeLabel(Named("VoltageLabel%d", supply), QString(), box);
    s.currentValue = MakeLabel(Named("CurrentLabel%d", supply), QString(), box);
    s.limitValue = MakeLabel(Named("CurrentLimitLabel%d", supply), QString(), box);
    s.power = MakeLabel(Named("PowerLabel%d", supply), QStringLiteral("---"), box);
    // setButtons_ collects every Set button from both supply boxes and the configuration page, and
    // MakeDefault gets that whole list.
    setButtons_.push_back(s.set);
    // What is set on the left, what the board reports on the right, each
    // value beside its caption.
    auto* grid = new QGridLayout(box);
    grid->addWidget(MakeLabel({}, QStringLiteral("Set Voltage [V]"), box), 0, 0);
    grid->addWidget(s.voltage, 0, 1);
    grid->addWidget(MakeLabel({}, QStringLiteral("Set Current Limit [A]"), box), 1, 0);
    grid->addWidget(s.current, 1, 1);
    grid->addWidget(s.set, 2, 0);
    grid->addWidget(onOff, 2, 1);
    const std::pair<const char*, QLabel*> readings[] = {
        {"State", s.state}, {"Voltage", s.voltageValue}, {"Current", s.currentValue}, {"Current Limit", s.limitValue}};
    for (int row = 0; row < static_cast<int>(std::size(readings)); ++row) {
        const auto& [caption, value] = readings[row];
        grid->addWidget(MakeLabel({}, QString::fromLatin1(caption), box), row, 2);
        grid->addWidget(value, row, 3);
    }
    // The power line takes row 4 across all four columns.
    grid->addWidget(s.power, 4, 0, 1, 4);
    connect(s.set, &QPushButton::clicked, this, [this, supply] { SetSupply(supply); });
    connect(onOff, &QPushButton::clicked, this, [this, supply] {
        // Toggles from the supply's reported state: kOff asks for on, and any other state asks for
        // off.
        driver_.SetSupply(supply, driver_.Supply(supply).GetState() == TQtxPowerSupply::kOff, false);
    });
    const auto makeDefault = [this, supply] {
        MakeDefault(supplies_[static_cast<size_t>(supply - 1)].set, setButtons_);
    };
    for (QLineEdit* edit : {s.voltage, s.current}) {
        connect(edit, &QLineEdit::textEdited, this, makeDefault);
        ReturnPresses(edit, s.set);
    }
    return box;
}

QWidget* TQtx60Window::BuildSupplyPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    // Both boxes are always built; the constructor hides the second one depending on the board
    // type.
    layout->addWidget(BuildSupplyBox(1), 0, Qt::AlignTop);
    layout->addWidget(BuildSupplyBox(2), 0, Qt::AlignTop);
    return page;
}

QWidget* TQtx60Window::BuildConfigPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* groups = new QGroupBox(QStringLiteral("Digital Outputs"), page);
    auto* grid = new QGridLayout(groups);
    // Four groups are fixed here, and groupVoltageValue_ sets how many labels ScreenUpdate fills.
    for (int g = 1; g <= 4; ++g) {
        const size_t i = static_cast<size_t>(g - 1);
        groupVoltageValue_[i] = MakeLabel(Named("GroupVoltageLabel%d", g), QString(), groups);
        groupVoltage_[i] = new QLineEdit(groups);
        groupVoltage_[i]->setObjectName(Named("SetGroupVoltage%d", g));
        auto* set = MakeButton(Named("ConfigGroupButton%d", g), QStringLiteral("Set"), groups);
        setButtons_.push_back(set);
        grid->addWidget(MakeLabel({}, Named("Group %d", g), groups), g - 1, 0);
        grid->addWidget(groupVoltageValue_[i], g - 1, 1);
        grid->addWidget(groupVoltage_[i], g - 1, 2);
        grid->addWidget(set, g - 1, 3);
        connect(set, &QPushButton::clicked, this, [this, g] { SetGroupVoltage(g); });
        connect(groupVoltage_[i], &QLineEdit::textEdited, this, [this, set] { MakeDefault(set, setButtons_); });
        ReturnPresses(groupVoltage_[i], set);
    }
    layout->addWidget(groups);
    layout->addStretch(1);
    return page;
}

// Held to the board's range, as a 16-bit field would wrap a value outside
// it; the edit shows what was sent, or what the group holds when the text
// is refused.
void TQtx60Window::SetGroupVoltage(int group) {
    QLineEdit* edit = groupVoltage_[static_cast<size_t>(group - 1)];
    const std::optional<int32_t> mv = TakeThousandths(edit, 0, TQtx60::kMaxGroupMv, "volts");
    if (Discarded()) return;
    // Rewritten before sending, as in UnitsText: 3300 shows "3.3". A refused text shows the
    // group's current voltage, and nothing is sent.
    edit->setText(UnitsText(mv.value_or(driver_.Group(group).GetVoltage())));
    if (mv) driver_.ConfigDigitalGroup(group, *mv, false);
}

// The edits show what went out: the voltage held to the board's range,
// the current limit as the supply took it (held to its maximum and to the
// supply's power). A text that is not a number sends nothing.
void TQtx60Window::SetSupply(int supply) {
    const SupplyControls& s = supplies_[static_cast<size_t>(supply - 1)];
    const std::optional<int32_t> mv = TakeThousandths(s.voltage, TQtx60::kMinSupplyMv, TQtx60::kMaxSupplyMv, "volts");
    // The current is read only once the voltage is accepted. A refused voltage leaves ma empty, so
    // nothing is sent.
    const std::optional<int32_t> ma = mv ? TakeThousandths(s.current, kNoLow, kAnyInt, "amperes") : std::nullopt;
    if (Discarded()) return;
    if (ma) driver_.HandSupplyConfig(supply, *mv, *ma);
    const TQtxPowerSupply& object = driver_.Supply(supply);
    // Both edits are rewritten from the supply object even when nothing was sent, so they show
    // what the supply holds.
    s.voltage->setText(UnitsText(object.Voltage()));
    s.current->setText(UnitsText(object.CurrentLimit()));
}

void TQtx60Window::UpdateSupply(int supply) {
    const SupplyControls& s = supplies_[static_cast<size_t>(supply - 1)];
    TQtxPowerSupply& object = driver_.Supply(supply);
    ShowSupplyState(s.state, object.GetState());
    SetLabelText(s.voltageValue, ThousandthsWithUnit(object.Voltage(), "V"));
    // The measured current is read with load(). The limit on the next line is the one the supply
    // holds.
    SetLabelText(s.currentValue, ThousandthsWithUnit(object.currentMa.load(), "A"));
    SetLabelText(s.limitValue, ThousandthsWithUnit(object.CurrentLimit(), "A"));
    SetLabelText(s.power, PowerLimitText(driver_.PowerLimited(supply), TQtx60::kLimitedWatts));
}

void TQtx60Window::ScreenUpdate() {
    // Each Update hands its values to the views bound in BuildIoPage.
    for (int n = 1; n <= TQtx60::kAnalogInputs; ++n) driver_.AnalogInput(n).Update();
    for (int n = 1; n <= TQtx60::kDigitalInputs; ++n) driver_.DigitalInput(n).Update();
    for (int g = 1; g <= TQtx60::kGroups; ++g) driver_.Group(g).Update();
    for (int n = 1; n <= TQtx60::kAnalogOutputs; ++n) driver_.AnalogOutput(n).Update();
    UpdateSupply(1);
    UpdateSupply(2);
    for (size_t i = 0; i < groupVoltageValue_.size(); ++i)
        SetLabelText(groupVoltageValue_[i],
                     ThousandthsWithUnit(driver_.Group(static_cast<int>(i) + 1).GetVoltage(), "V"));
    // The frame drains the log on its own timer while its page shows.
    if (driver_.TakeClearLog()) terminal_->RequestClear();
    // Buffer sizes are written on every update, whether or not the UART page is showing.
    terminal_->ShowBufferSizes(driver_.UartRxBufferBytes(), driver_.UartTxBufferBytes());
    const TStatusSnapshot snapshot = SnapshotOf(driver_);
    for (size_t i = 0; i < std::size(kPanels); ++i)
        SetStatusText(static_cast<int>(i), StatusPanelText(kPanels[i], snapshot));
}

// UART logging runs only while the window is shown.
void TQtx60Window::OnShown(bool shown) { driver_.Uart().SetLogging(shown); }

}  // namespace calvex
