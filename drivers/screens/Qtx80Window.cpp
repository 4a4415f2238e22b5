/*
 * Builds and drives the window for the QTX80, QTX80E and QTX80U boards from one class: a row table
 * picks each board's caption, status panels, optional tabs and small behaviour switches. The
 * constructor builds the I/O, supply and configuration pages, a UART terminal, an optional CAN
 * terminal and USB page, and a service page. Views kept in views_ are attached to the driver's I/O
 * objects, and hand input goes straight to driver_ calls. ScreenUpdate polls the driver and
 * refreshes labels, refreshing counters only every kCounterEvery ticks. Counter controls are
 * filled by two page builders before BuildConfigPage makes counterViews_, so the constructor must
 * build pages before attaching them.
 */
#include "screens/Qtx80Window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <limits>

#include "io/IoTexts.h"
#include "link/ReceiveRing.h"
#include "platform/Text.h"
#include "qtx80/Qtx80Family.h"
#include "screens/AccessBox.h"
#include "screens/HandInput.h"
#include "screens/IoControls.h"
#include "screens/TerminalFrames.h"
#include "screens/WindowParts.h"

namespace calvex {
namespace {

using P = TStatusPanel;

// Serves as an upper bound that only the int32 range limits, and sizes the frequency label for
// "2147483647 Hz".
constexpr int32_t kAnyInt = std::numeric_limits<int32_t>::max();
// Serves as the low bound for the current limit, so only the int32 range limits it from below.
constexpr int32_t kNoLow = std::numeric_limits<int32_t>::min();
// Page step and tick spacing of the analog output sliders, whose range is in millivolts: one tick
// per volt.
constexpr int kAnalogTickMv = 1000;
// The duty of a PWM output in percent, one byte on the wire.
constexpr int32_t kMaxPwmDuty = 100;
// The three digits of 100, the largest duty.
constexpr int kPwmDutyDigits = 3;
// Pixels added to a Set button's text width so its frame and padding still fit.
constexpr int kNarrowButtonFrame = 24;
// The digits of the largest number a 32-bit field takes.
constexpr int kLongFieldDigits = 10;
// What the host's receive ring holds for the scripts (one slot stays free).
constexpr int32_t kUartRxRingBytes = static_cast<int32_t>(TReceiveRing::kStorage) - 1;
// Digital inputs fill columns of this height, ceil(count / 4) rows: 20 inputs give 5 rows of 4
// columns.
constexpr int kDigitalInputColumns = 4;

// The pages fit the window's 1016 x 741 pixels with their layouts kept
// close together.
constexpr int kPageMargin = 4;
// Spacing and margins that Tighten applies to group box layouts.
constexpr int kTightSpacing = 2;
constexpr int kBoxMarginX = 6;
constexpr int kBoxMarginY = 2;

// Spacing applies both ways in a box layout, and the margins are narrower than Qt's defaults.
void Tighten(QBoxLayout* layout) {
    layout->setSpacing(kTightSpacing);
    layout->setContentsMargins(kBoxMarginX, kBoxMarginY, kBoxMarginX, kBoxMarginY);
}

// Only vertical spacing is tightened, so grid columns keep their default horizontal gap.
void Tighten(QGridLayout* layout) {
    layout->setVerticalSpacing(kTightSpacing);
    layout->setContentsMargins(kBoxMarginX, kBoxMarginY, kBoxMarginX, kBoxMarginY);
}

// Converts to std::string for HeldInteger and ParseInteger.
std::string TextOf(const QLineEdit* edit) { return edit->text().toStdString(); }

// Wide enough for `digits` digits, whatever room the page leaves.
void FitDigits(QLineEdit* edit, int digits) {
    // The width is the advance of `digits` zeros plus this frame allowance for border and padding.
    constexpr int kFrame = 12;
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + kFrame);
}

// A held number goes back into its edit, which then shows what was sent.
void ShowNumber(QLineEdit* edit, int32_t value) {
    // Setting the text only when it differs spares an unneeded textChanged signal and cursor
    // reset.
    const QString text = QString::number(value);
    if (edit->text() != text) edit->setText(text);
}

// Joins the group, which makes its radios exclusive; the parent widget owns the button.
QRadioButton* Radio(const QString& name, const QString& text, QButtonGroup* group, QWidget* parent) {
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(name);
    group->addButton(radio);
    return radio;
}

}  // namespace

// The QTX80U's name labels as the board's makers wrote them.
const char* const kQtx80uOutputCaptions[TQtx80Family::kAnalogOutputs] = {
    "Output 1", "Ouput 2",  "Ouput 3",  "Ouput 4",  "Output 5",  "Ouput 6",  "Ouput 7",  "Ouput 8",
    "Output 9", "Ouput 10", "Ouput 11", "Ouput 12", "Output 13", "Ouput 14", "Ouput 15", "Ouput 16"};

// The QTX80 row: nine status panels, the voltage edit rewritten after Set, a shared PWM frequency,
// no CAN or USB tab, and the description field on the service page.
const TQtx80WindowRow kQtx80WindowRow = {
    .caption = "QTX80",
    .status = {P::FirmwareLine, P::SerialNumber, P::ModuleId, P::BoardDetect, P::BoardSupply, P::Replies,
               P::ExtensionId, P::Cover, P::Empty},
    .rewritesVoltage = true,
    .pwmFrequencyPerChannel = false,
    .calibrationPanel = false,
    .canPage = false,
    .usbCaptions = {nullptr, nullptr},
    .description = true,
    .serialWriteMode = 4,
    .vrefMasked = true,
    .lostCountClears = false,
    .outputCaptions = nullptr,
};

// The QTX80E row: ten status panels, per-channel PWM frequencies, CAN and USB tabs, and status bar
// double clicks that clear sequence gaps.
const TQtx80WindowRow kQtx80eWindowRow = {
    .caption = "QTX80E",
    .status = {P::FirmwareLine, P::SerialNumber, P::ModuleId, P::ExpansionBoard, P::BoardDetect, P::BoardSupply,
               P::Temperature, P::Replies, P::ExtensionId, P::Cover},
    .rewritesVoltage = false,
    .pwmFrequencyPerChannel = true,
    .calibrationPanel = false,
    .canPage = true,
    .usbCaptions = {"Marnox Module", "Expansion Board"},
    .description = false,
    .serialWriteMode = 0,
    .vrefMasked = false,
    .lostCountClears = true,
    .outputCaptions = nullptr,
};

// The QTX80U row: like the QTX80 but with the supply calibration panel, a USB tab and its own
// analog output captions.
const TQtx80WindowRow kQtx80uWindowRow = {
    .caption = "QTX80U",
    .status = {P::FirmwareLine, P::SerialNumber, P::ModuleId, P::BoardDetect, P::BoardSupply, P::Replies,
               P::ExtensionId, P::Cover, P::ExpansionBoard},
    .rewritesVoltage = false,
    .pwmFrequencyPerChannel = false,
    .calibrationPanel = true,
    .canPage = false,
    .usbCaptions = {"UUT", "Expansion Board"},
    .description = true,
    .serialWriteMode = 4,
    .vrefMasked = true,
    .lostCountClears = false,
    .outputCaptions = kQtx80uOutputCaptions,
};

// The base window gets one status panel per entry of row.status, which ScreenUpdate fills by the
// same index.
TQtx80Window::TQtx80Window(TQtx80Family& driver, const TQtx80WindowRow& row)
    : TBoardWindow(QString::fromLatin1(row.caption), static_cast<int>(row.status.size()), driver),
      driver_(driver),
      row_(row) {
    // The object name repeats the caption, so each board's window is found by its name.
    setObjectName(QString::fromLatin1(row.caption));
    resize(1016, 741);
    Pages()->addTab(BuildIoPage(), QStringLiteral("I/O"));
    Pages()->addTab(BuildSupplyPage(), QStringLiteral("Power Supplies"));
    Pages()->addTab(BuildConfigPage(), QStringLiteral("Dig I/O Configuration"));
    // The terminal wraps the driver's UART channel, captioned with that channel's interface name.
    uartTerminal_ = new TUartTerminalFrame(driver.Uart(), ToQString(driver.Uart().InterfaceName()));
    // Shows the script ring's usable size beside the board's UART buffer size.
    uartTerminal_->ShowBufferSizes(kUartRxRingBytes, driver.GetUartBufferSize());
    Pages()->addTab(uartTerminal_, QStringLiteral("UART"));
    // Only rows with canPage get a CAN terminal; elsewhere canTerminal_ stays null, which OnShown
    // checks.
    if (row.canPage) {
        canTerminal_ = new TCanTerminalFrame(*driver.CanChannel(), ToQString(driver.CanChannel()->InterfaceName()));
        Pages()->addTab(canTerminal_, QStringLiteral("CAN"));
    }
    // The USB tab is built only when the row names its first port; BuildUsbPage then reads both
    // captions.
    if (row.usbCaptions[0] != nullptr) Pages()->addTab(BuildUsbPage(), QStringLiteral("USB"));
    servicePage_ = BuildServicePage();
    Pages()->addTab(servicePage_, QStringLiteral("Service"));
    // Shown by its tab or with the window: either way it locks again.
    servicePage_->installEventFilter(this);
    // Only rows with lostCountClears watch the status bar, so only they clear sequence gaps on a
    // double click.
    if (row.lostCountClears) statusBar_->installEventFilter(this);

    // Calibration mode ends by itself one period after its last start; CalibrationClick and
    // CalibrationButton restart the timer.
    calTimer_.setInterval(kCalibrationPeriodMs);
    calTimer_.setSingleShot(true);
    connect(&calTimer_, &QTimer::timeout, this, &TQtx80Window::EndCalibration);
    // counterViews_ exist by now because BuildConfigPage made them; each is attached and updated
    // at once so the counters show their state from the first paint.
    for (int n = 1; n <= TQtx80Family::kCounters; ++n) {
        TQtxCounter& counter = driver_.Counter(n);
        counter.AttachView(counterViews_[static_cast<size_t>(n - 1)].get());
        counter.Update();
    }
    // Fills every label from the driver so the pages do not first show their placeholder texts.
    ScreenUpdate();
}

// The core frees its window before its I/O objects go: nothing of the core
// is touched here.
TQtx80Window::~TQtx80Window() = default;

// The views are owned through unique_ptr in views_, so the returned pointer stays valid as the
// vector grows and lives as long as the window.
template <class View, class... Args>
View* TQtx80Window::Keep(Args&&... args) {
    auto view = std::make_unique<View>(std::forward<Args>(args)...);
    View* kept = view.get();
    views_.push_back(std::move(view));
    return kept;
}

// Left side shows inputs, counters and status; right side shows digital and analog outputs. Each
// control is bound to its driver object through a kept view.
QWidget* TQtx80Window::BuildIoPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);

    auto* inputs = new QGroupBox(QStringLiteral("Inputs and board status"), page);
    auto* inputsLayout = new QVBoxLayout(inputs);
    Tighten(inputsLayout);
    auto* analog = new QGroupBox(QStringLiteral("Analog inputs"), inputs);
    auto* analogGrid = new QGridLayout(analog);
    Tighten(analogGrid);
    for (int n = 1; n <= TQtx80Family::kAnalogInputs; ++n) {
        TQtxAnalogInput& input = driver_.AnalogInput(n);
        QLabel* caption = MakeLabel({}, ToQString(input.DisplayName()), analog);
        QLineEdit* value = MakeReadOnly(Named("AnaIn%d", n), analog);
        // Eight rows per column pair of caption and value: input 11 lands in row 2, columns 2 and
        // 3.
        analogGrid->addWidget(caption, (n - 1) % 8, (n - 1) / 8 * 2);
        analogGrid->addWidget(value, (n - 1) % 8, (n - 1) / 8 * 2 + 1);
        input.AttachView(Keep<TValueView>(caption, value));
    }
    inputsLayout->addWidget(analog);
    auto* digital = new QGroupBox(QStringLiteral("Digital inputs"), inputs);
    auto* digitalGrid = new QGridLayout(digital);
    Tighten(digitalGrid);
    // Rows are rounded up, so a last partial column still fits.
    const int digitalRows = (driver_.GetDigitalInputCount() + kDigitalInputColumns - 1) / kDigitalInputColumns;
    for (int n = 1; n <= driver_.GetDigitalInputCount(); ++n) {
        TQtxDigitalInput& input = driver_.DigitalInput(n);
        auto* box = new QCheckBox(ToQString(input.DisplayName()), digital);
        box->setObjectName(Named("DigIn%d", n));
        // Shows the board's input; a click changes nothing.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        // Fills column by column: with 10 inputs and 3 rows, input 4 goes to row 0, column 1.
        digitalGrid->addWidget(box, (n - 1) % digitalRows, (n - 1) / digitalRows);
        input.AttachView(Keep<TCheckView>(box));
    }
    inputsLayout->addWidget(digital);
    auto* counters = new QGroupBox(QStringLiteral("Counters"), inputs);
    auto* counterGrid = new QGridLayout(counters);
    Tighten(counterGrid);
    for (int n = 1; n <= TQtx80Family::kCounters; ++n) {
        // The I/O page fills caption, value and reset here; BuildCounterBox fills mode and edge of
        // the same entry later.
        TCounterView::Controls& c = counterControls_[static_cast<size_t>(n - 1)];
        c.caption = MakeLabel({}, ToQString(driver_.Counter(n).DisplayName()), counters);
        c.value = MakeReadOnly(Named("Counter%d", n), counters);
        // The unit stays whatever the counter's mode: it is not the view's to
        // change. The reset button stays in place, enabled while the counter
        // counts: a frequency or a pulse width has nothing to reset.
        QLabel* unit =
            MakeLabel(Named("Counter%dUnit", n), n == 1 ? QStringLiteral("Hz") : QStringLiteral("\u00b5s"), counters);
        auto* reset = MakeButton(Named("Cnt%dResetButton", n), QStringLiteral("0"), counters);
        c.reset = reset;
        reset->setMaximumWidth(30);
        // Captures n by value so each button resets its own counter.
        connect(reset, &QPushButton::clicked, this, [this, n] { driver_.ResetCounter(n, false); });
        counterGrid->addWidget(c.caption, n - 1, 0);
        counterGrid->addWidget(c.value, n - 1, 1);
        counterGrid->addWidget(unit, n - 1, 2);
        counterGrid->addWidget(reset, n - 1, 3);
    }
    inputsLayout->addWidget(counters);
    inputsLayout->addStretch(1);
    layout->addWidget(inputs);

    auto* outputs = new QGroupBox(QStringLiteral("Outputs"), page);
    auto* outputsLayout = new QVBoxLayout(outputs);
    Tighten(outputsLayout);
    auto* groups = new QGroupBox(QStringLiteral("Digital Outputs"), outputs);
    auto* groupsLayout = new QVBoxLayout(groups);
    Tighten(groupsLayout);
    for (int g = 1; g <= TQtx80Family::kGroups; ++g) {
        TQtxDigitalOutputGroup& group = driver_.Group(g);
        auto* line = new QHBoxLayout;
        line->addWidget(MakeLabel({}, Named("Group %d", g), groups));
        auto* bits = new QGridLayout;
        for (int bit = 1; bit <= group.BitCount(); ++bit) {
            auto* box = new QCheckBox(QStringLiteral("G%1_%2").arg(g).arg(bit), groups);
            box->setObjectName(box->text());
            // Eight bits per row: bit 9 goes to row 1, column 0.
            bits->addWidget(box, (bit - 1) / 8, (bit - 1) % 8);
            group.BindBit(bit, Keep<TCheckView>(box));
            connect(box, &QCheckBox::clicked, this,
                    [this, g, bit](bool checked) { driver_.SetDigital(g, bit, bit, checked ? 1 : 0, false); });
        }
        line->addLayout(bits, 1);
        groupsLayout->addLayout(line);
    }
    outputsLayout->addWidget(groups);
    auto* analogOut = new QGroupBox(QStringLiteral("Analog Outputs"), outputs);
    auto* analogOutGrid = new QGridLayout(analogOut);
    Tighten(analogOutGrid);
    for (int n = 1; n <= TQtx80Family::kAnalogOutputs; ++n) {
        QLabel* caption = MakeLabel({}, OutputCaption(n), analogOut);
        auto* bar = new QSlider(Qt::Horizontal, analogOut);
        bar->setObjectName(Named("AnaOut%d", n));
        // Range and steps are in millivolts; an arrow key moves 3 mV and a page step one volt.
        bar->setRange(0, TQtx80Family::kMaxAnalogMv);
        bar->setSingleStep(3);
        bar->setPageStep(kAnalogTickMv);
        bar->setTickInterval(kAnalogTickMv);
        bar->setTickPosition(QSlider::TicksBelow);
        QLabel* value = MakeLabel(Named("V_out%d", n), QStringLiteral("0.000"), analogOut);
        value->setMinimumWidth(48);
        // Three columns per block of eight outputs: output 9 takes row 0, columns 3 to 5.
        analogOutGrid->addWidget(caption, (n - 1) % 8, (n - 1) / 8 * 3);
        analogOutGrid->addWidget(bar, (n - 1) % 8, (n - 1) / 8 * 3 + 1);
        analogOutGrid->addWidget(value, (n - 1) % 8, (n - 1) / 8 * 3 + 2);
        driver_.AnalogOutput(n).AttachView(Keep<TTrackView>(caption, bar, value));
        // With Qt's default tracking a drag sends each value it passes, not only the last one.
        connect(bar, &QSlider::valueChanged, this, [this, n](int mv) { driver_.SetAnalog(n, mv, false); });
    }
    outputsLayout->addWidget(analogOut);
    outputsLayout->addStretch(1);
    layout->addWidget(outputs, 1);
    return page;
}

// Fills supplies_[supply - 1] for supply 1 or 2; the box has no parent until BuildSupplyPage adds
// it to a layout.
QWidget* TQtx80Window::BuildSupplyBox(int supply) {
    SupplyControls& s = supplies_[static_cast<size_t>(supply - 1)];
    s.box = new QGroupBox(Named("Power Supply %d", supply));
    auto* grid = new QGridLayout(s.box);
    s.voltage = new QLineEdit(QStringLiteral("0"), s.box);
    s.voltage->setObjectName(Named("SetVoltageSupply%d", supply));
    s.current = new QLineEdit(QStringLiteral("0"), s.box);
    s.current->setObjectName(Named("SetCurrentSupply%d", supply));
    s.set = MakeButton(Named("SetSupply%dButton", supply), QStringLiteral("Set"), s.box);
    auto* onOff = MakeButton(Named("Supply%dOnOffButton", supply), QStringLiteral("On/Off"), s.box);
    s.state = MakeLabel(Named("StateLabel%d", supply), QStringLiteral("Off"), s.box);
    s.voltageValue = MakeLabel(Named("VoltageLabel%d", supply), QString(), s.box);
    s.currentValue = MakeLabel(Named("CurrentLabel%d", supply), QString(), s.box);
    s.limitValue = MakeLabel(Named("CurrentLimitLabel%d", supply), QString(), s.box);
    s.power = MakeLabel(Named("PowerLabel%d", supply), QStringLiteral("---"), s.box);
    grid->addWidget(MakeLabel({}, QStringLiteral("Voltage"), s.box), 0, 0);
    grid->addWidget(s.voltage, 0, 1);
    grid->addWidget(MakeLabel({}, QStringLiteral("Current Limit"), s.box), 1, 0);
    grid->addWidget(s.current, 1, 1);
    grid->addWidget(s.set, 2, 0);
    grid->addWidget(onOff, 2, 1);
    auto* status = new QGroupBox(s.box);
    auto* statusGrid = new QGridLayout(status);
    statusGrid->addWidget(s.state, 0, 0);
    statusGrid->addWidget(s.voltageValue, 0, 1);
    statusGrid->addWidget(s.currentValue, 0, 2);
    statusGrid->addWidget(MakeLabel({}, QStringLiteral("Current Limit:"), status), 1, 0);
    statusGrid->addWidget(s.limitValue, 1, 1);
    grid->addWidget(status, 0, 2, 3, 1);
    grid->addWidget(s.power, 3, 0, 1, 3);

    // The calibration panel stays hidden until CalibrationClick enters calibration mode.
    s.calPanel = new QWidget(s.box);
    s.calPanel->setObjectName(Named("PS%dCalPanel", supply));
    auto* cal = new QHBoxLayout(s.calPanel);
    auto* cal0 = MakeButton(Named("Curr%dCal0Btn", supply), QStringLiteral("Cal 0A"), s.calPanel);
    auto* cal3 = MakeButton(Named("Curr%dCal3Btn", supply), QStringLiteral("Cal 3A"), s.calPanel);
    s.calValue = MakeDigitsEdit(Named("Curr%dCalValue", supply), QStringLiteral("3000"), s.calPanel);
    s.calValue->setMaxLength(kLongFieldDigits);
    cal->addWidget(cal0);
    cal->addWidget(cal3);
    cal->addWidget(s.calValue);
    cal->addWidget(MakeLabel({}, QStringLiteral("[mA]"), s.calPanel));
    s.calPanel->hide();
    grid->addWidget(s.calPanel, 4, 0, 1, 3);

    // Tags: bit 0 the supply, bit 1 the full-scale step.
    const int tag = supply - 1;
    // Supply 2's Cal 3A sends tag 1 | 2 = 3, so CalibrationButton uses index 1 and the full-scale
    // branch.
    connect(cal0, &QPushButton::clicked, this, [this, tag] { CalibrationButton(tag); });
    connect(cal3, &QPushButton::clicked, this, [this, tag] { CalibrationButton(tag | 2); });
    connect(s.set, &QPushButton::clicked, this, [this, supply] { SetSupply(supply); });
    connect(onOff, &QPushButton::clicked, this, [this, supply] { SwitchSupply(supply); });
    // Typing in either edit makes this supply's Set the default of the two supply Set buttons.
    const auto makeDefault = [this, supply] {
        MakeDefault(supplies_[static_cast<size_t>(supply - 1)].set, {supplies_[0].set, supplies_[1].set});
    };
    for (QLineEdit* edit : {s.voltage, s.current}) {
        connect(edit, &QLineEdit::textEdited, this, makeDefault);
        ReturnPresses(edit, s.set);
    }
    return s.box;
}

// Supplies 1 and 2 sit side by side with voltage and limit edits; supply 3 only switches on and
// off, and ScreenUpdate decides whether its box shows.
QWidget* TQtx80Window::BuildSupplyPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* pair = new QHBoxLayout;
    pair->addWidget(BuildSupplyBox(1));
    pair->addWidget(BuildSupplyBox(2));
    layout->addLayout(pair);

    SupplyControls& third = supplies_[2];
    third.box = new QGroupBox(QStringLiteral("Power Supply 3"), page);
    third.box->setObjectName(QStringLiteral("PowerSupply3_Box"));
    auto* thirdLayout = new QHBoxLayout(third.box);
    third.state = MakeLabel(QStringLiteral("StateLabel3"), QStringLiteral("Off"), third.box);
    auto* onOff = MakeButton(QStringLiteral("Supply3OnOffButton"), QStringLiteral("On/Off"), third.box);
    thirdLayout->addWidget(third.state);
    thirdLayout->addWidget(MakeLabel({}, QStringLiteral("2 x 24V AC"), third.box));
    thirdLayout->addWidget(onOff);
    connect(onOff, &QPushButton::clicked, this, [this] { SwitchSupply(3); });
    layout->addWidget(third.box);

    auto* calibration = new QWidget(page);
    calibration->setObjectName(QStringLiteral("CurrentCalibrationPanel"));
    auto* calLayout = new QHBoxLayout(calibration);
    supplyCalibration_ = new QCheckBox(QStringLiteral("Calibrate supply currents"), calibration);
    supplyCalibration_->setObjectName(QStringLiteral("SupplyCalibration"));
    calLayout->addWidget(supplyCalibration_);
    // Only rows with calibrationPanel show the calibration switch; the QTX80U row is the only
    // shown row that sets it.
    calibration->setVisible(row_.calibrationPanel);
    connect(supplyCalibration_, &QCheckBox::clicked, this, &TQtx80Window::CalibrationClick);
    layout->addWidget(calibration);
    layout->addStretch(1);
    return page;
}

// Counter 1 chooses between count and frequency; other counters choose an edge and a count or
// pulse-width mode. The radios start from the counter's current atomic mode and edge.
QWidget* TQtx80Window::BuildCounterBox(int n) {
    TCounterView::Controls& c = counterControls_[static_cast<size_t>(n - 1)];
    auto* box = new QGroupBox(Named("Counter %d", n));
    auto* layout = new QHBoxLayout(box);
    c.mode = MakeLabel(Named("Counter%dModeLabel", n), QString(), box);
    c.edge = MakeLabel(Named("Counter%dEdgeLabel", n), QString(), box);
    layout->addWidget(c.mode);
    layout->addWidget(c.edge);
    // The I/O page's controls follow the new mode at once.
    const auto configure = [this, n](int mode, int edge) {
        driver_.ConfigCounter(n, mode, edge, false);
        driver_.Counter(n).Update();
    };
    TQtxCounter& counter = driver_.Counter(n);
    if (n == 1) {
        auto* group = new QButtonGroup(box);
        auto* count = Radio(QStringLiteral("Counter1Count"), QStringLiteral("Count"), group, box);
        auto* freq = Radio(QStringLiteral("Counter1Freq"), QStringLiteral("Freq"), group, box);
        (counter.mode.load() == TQtxCounter::kCount ? count : freq)->setChecked(true);
        connect(count, &QRadioButton::clicked, this, [configure] { configure(TQtxCounter::kCount, 0); });
        connect(freq, &QRadioButton::clicked, this, [configure] { configure(TQtxCounter::kFrequency, 0); });
        layout->addWidget(count);
        layout->addWidget(freq);
        return box;
    }
    // Edge and mode are two choices of their own.
    auto* edgeBox = new QGroupBox(QStringLiteral("Edge"), box);
    auto* edgeLayout = new QHBoxLayout(edgeBox);
    auto* edges = new QButtonGroup(edgeBox);
    auto* pos = Radio(Named("Counter%dPos", n), QStringLiteral("Pos"), edges, edgeBox);
    auto* neg = Radio(Named("Counter%dNeg", n), QStringLiteral("Neg"), edges, edgeBox);
    (counter.edge.load() == 1 ? pos : neg)->setChecked(true);
    edgeLayout->addWidget(pos);
    edgeLayout->addWidget(neg);
    auto* modeBox = new QGroupBox(QStringLiteral("Mode"), box);
    auto* modeLayout = new QHBoxLayout(modeBox);
    auto* modes = new QButtonGroup(modeBox);
    auto* count = Radio(Named("Counter%dCounter", n), QStringLiteral("Counter"), modes, modeBox);
    auto* pulse = Radio(Named("Counter%dPulse", n), QStringLiteral("Pulse"), modes, modeBox);
    (counter.mode.load() == TQtxCounter::kCount ? count : pulse)->setChecked(true);
    modeLayout->addWidget(count);
    modeLayout->addWidget(pulse);
    TQtxCounter* c2 = &counter;
    // Edge radios keep the mode and mode radios keep the edge, both read from the counter when
    // clicked, not when built.
    connect(pos, &QRadioButton::clicked, this, [configure, c2] { configure(c2->mode.load(), 1); });
    connect(neg, &QRadioButton::clicked, this, [configure, c2] { configure(c2->mode.load(), 0); });
    connect(count, &QRadioButton::clicked, this, [configure, c2] { configure(TQtxCounter::kCount, c2->edge.load()); });
    connect(pulse, &QRadioButton::clicked, this,
            [configure, c2] { configure(TQtxCounter::kPulseWidth, c2->edge.load()); });
    layout->addWidget(edgeBox);
    layout->addWidget(modeBox);
    return box;
}

// The frequency labels keep the width of the largest frequency, so that
// the edits beside them stay where they are.
QLabel* TQtx80Window::MakeFrequencyLabel(const QString& name, QWidget* parent) {
    QLabel* label = MakeLabel(name, QString(), parent);
    // Reserves room for the widest int32 frequency so a changing value does not shift the
    // neighbouring edits.
    ReserveWidth(label, QStringLiteral("%1 Hz").arg(kAnyInt));
    return label;
}

// Starts at 3000 and takes at most ten digits, the widest int32.
QLineEdit* TQtx80Window::MakeFrequencyEdit(const QString& name, QWidget* parent) {
    QLineEdit* edit = MakeDigitsEdit(name, QStringLiteral("3000"), parent);
    edit->setMaxLength(kLongFieldDigits);
    FitDigits(edit, kLongFieldDigits);
    return edit;
}

// With a shared frequency, pwm_[0].frequency holds the one frequency label, the other channels'
// frequency labels and every frequencyEdit stay null, and UpdatePwm and the edit loop below skip
// the nulls.
QWidget* TQtx80Window::BuildPwmBox() {
    auto* box = new QGroupBox(QStringLiteral("PWM Outputs"));
    auto* grid = new QGridLayout(box);
    int row = 0;
    if (!row_.pwmFrequencyPerChannel) {
        pwm_[0].frequency = MakeFrequencyLabel(QStringLiteral("PwmFreq"), box);
        sharedFrequency_ = MakeFrequencyEdit(QStringLiteral("SetPwmFrequency"), box);
        sharedFrequencySet_ = MakeButton(QStringLiteral("SetPwmFrequencyButton"), QStringLiteral("Set"), box);
        configButtons_.push_back(sharedFrequencySet_);
        grid->addWidget(pwm_[0].frequency, row, 0);
        grid->addWidget(MakeLabel({}, QStringLiteral("Frequency"), box), row, 1);
        grid->addWidget(sharedFrequency_, row, 2);
        grid->addWidget(sharedFrequencySet_, row, 3);
        // The shared Set configures channel 1 with its own duty and the shared frequency.
        connect(sharedFrequencySet_, &QPushButton::clicked, this, [this] { ConfigPwmClick(1); });
        connect(sharedFrequency_, &QLineEdit::textEdited, this,
                [this] { MakeDefault(sharedFrequencySet_, configButtons_); });
        ReturnPresses(sharedFrequency_, sharedFrequencySet_);
        ++row;
    }
    for (int n = 1; n <= TQtx80Family::kPwmOutputs; ++n, ++row) {
        PwmControls& p = pwm_[static_cast<size_t>(n - 1)];
        grid->addWidget(MakeLabel({}, Named("PWM_%d", n), box), row, 0);
        int column = 1;
        if (row_.pwmFrequencyPerChannel) {
            p.frequency = MakeFrequencyLabel(Named("PwmFreq%d", n), box);
            p.frequencyEdit = MakeFrequencyEdit(Named("SetPwmFrequency%d", n), box);
            grid->addWidget(p.frequency, row, column++);
            grid->addWidget(MakeLabel({}, QStringLiteral("Frequency"), box), row, column++);
            grid->addWidget(p.frequencyEdit, row, column++);
        }
        p.duty = MakeLabel(Named("PwmDuty%d", n), QString(), box);
        ReserveWidth(p.duty, QStringLiteral("%1 %").arg(kMaxPwmDuty));
        p.dutyEdit = MakeDigitsEdit(Named("SetPwmDuty%d", n), QStringLiteral("50"), box);
        p.dutyEdit->setMaxLength(kPwmDutyDigits);
        FitDigits(p.dutyEdit, kPwmDutyDigits);
        // The object name depends on the row, so shared-frequency and per-channel boards name
        // their buttons differently.
        p.set = MakeButton(Named(row_.pwmFrequencyPerChannel ? "SetPwmButton%d" : "ConfigPwmButton%d", n),
                           QStringLiteral("Set"), box);
        // Narrow, so that the row keeps room for its reserved labels.
        p.set->setMaximumWidth(p.set->fontMetrics().horizontalAdvance(p.set->text()) + kNarrowButtonFrame);
        p.on = new QCheckBox(QStringLiteral("On"), box);
        p.on->setObjectName(Named("Pwm%d", n));
        // configButtons_ gathers every Set button of the configuration page, and MakeDefault picks
        // among them.
        configButtons_.push_back(p.set);
        grid->addWidget(p.duty, row, column++);
        grid->addWidget(MakeLabel({}, QStringLiteral("Duty cycle"), box), row, column++);
        grid->addWidget(p.dutyEdit, row, column++);
        grid->addWidget(p.set, row, column++);
        grid->addWidget(p.on, row, column++);
        connect(p.set, &QPushButton::clicked, this, [this, n] { ConfigPwmClick(n); });
        connect(p.on, &QCheckBox::clicked, this, [this, n](bool on) { driver_.SetPwm(n, on, false); });
        const auto makeDefault = [this, n] { MakeDefault(pwm_[static_cast<size_t>(n - 1)].set, configButtons_); };
        for (QLineEdit* edit : {p.dutyEdit, p.frequencyEdit}) {
            if (edit == nullptr) continue;
            connect(edit, &QLineEdit::textEdited, this, makeDefault);
            ReturnPresses(edit, p.set);
        }
    }
    return box;
}

// Four digital groups with voltage edits and the PWM box on the left, counter configuration on the
// right. Counter views are made last, once both pages have filled the controls.
QWidget* TQtx80Window::BuildConfigPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    auto* left = new QVBoxLayout;
    auto* groups = new QGroupBox(QStringLiteral("Digital Outputs"), page);
    auto* groupGrid = new QGridLayout(groups);
    for (int g = 1; g <= 4; ++g) {
        const size_t i = static_cast<size_t>(g - 1);
        groupGrid->addWidget(MakeLabel({}, Named("Group %d", g), groups), g - 1, 0);
        groupVoltageValue_[i] = MakeLabel(Named("GroupVoltageLabel%d", g), QString(), groups);
        groupVoltage_[i] = new QLineEdit(groups);
        groupVoltage_[i]->setObjectName(Named("SetGroupVoltage%d", g));
        groupSet_[i] = MakeButton(Named("ConfigGroupButton%d", g), QStringLiteral("Set"), groups);
        configButtons_.push_back(groupSet_[i]);
        groupGrid->addWidget(groupVoltageValue_[i], g - 1, 1);
        groupGrid->addWidget(groupVoltage_[i], g - 1, 2);
        groupGrid->addWidget(MakeLabel({}, QStringLiteral("V"), groups), g - 1, 3);
        groupGrid->addWidget(groupSet_[i], g - 1, 4);
        connect(groupSet_[i], &QPushButton::clicked, this, [this, g] { SetGroupVoltage(g); });
        connect(groupVoltage_[i], &QLineEdit::textEdited, this,
                [this, i] { MakeDefault(groupSet_[i], configButtons_); });
        ReturnPresses(groupVoltage_[i], groupSet_[i]);
    }
    left->addWidget(groups);
    left->addWidget(BuildPwmBox());
    left->addStretch(1);
    layout->addLayout(left, 1);
    auto* counters = new QGroupBox(QStringLiteral("Counters"), page);
    auto* counterLayout = new QVBoxLayout(counters);
    Tighten(counterLayout);
    for (int n = 1; n <= TQtx80Family::kCounters; ++n) counterLayout->addWidget(BuildCounterBox(n));
    counterLayout->addStretch(1);
    layout->addWidget(counters, 1);
    // Each view is made from controls that BuildIoPage and BuildCounterBox have filled by now.
    for (size_t i = 0; i < counterControls_.size(); ++i)
        counterViews_[i] = std::make_unique<TCounterView>(counterControls_[i]);
    return page;
}

// Each port's checkbox sends its switch when clicked; the page never reads the board's port state
// back.
QWidget* TQtx80Window::BuildUsbPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* box = new QGroupBox(QStringLiteral("USB"), page);
    auto* boxLayout = new QVBoxLayout(box);
    for (int port = 1; port <= 2; ++port) {
        auto* check = new QCheckBox(QString::fromLatin1(row_.usbCaptions[static_cast<size_t>(port - 1)]), box);
        check->setObjectName(Named("USB_%d", port));
        // They show what the user chose last, both on at the start.
        check->setChecked(true);
        connect(check, &QCheckBox::clicked, this, [this, port](bool on) { driver_.SendUsbSwitch(port, on, false); });
        boxLayout->addWidget(check);
    }
    layout->addWidget(box);
    layout->addStretch(1);
    return page;
}

// Both access boxes take a field title, object names, a code key and a digit limit; on a confirmed
// write they call the given function with the number.
QWidget* TQtx80Window::BuildServicePage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ProtectedSheet"));
    auto* layout = new QVBoxLayout(page);
    serialBox_ = new TAccessBox(
        {QStringLiteral("Change Serial Number"), QStringLiteral("SerialNrPanel"), QStringLiteral("SerNrLabel"),
         QStringLiteral("SerialNumber"), QStringLiteral("WriteSerialNumBtn"), kSerialNumberCodeKey, kLongFieldDigits,
         true},
        [this](uint32_t number) { driver_.QueueFactoryPacket(2, 0, row_.serialWriteMode, number); }, page);
    vrefBox_ = new TAccessBox(
        {QStringLiteral("Vref on analog input ADCs"), QStringLiteral("VrefPanel"), QStringLiteral("VrefLabel"),
         QStringLiteral("Vref"), QStringLiteral("WriteVrefBtn"), kVrefCodeKey, 4, row_.vrefMasked},
        [this](uint32_t mv) { driver_.WriteVref(mv, 0); }, page);
    layout->addWidget(serialBox_);
    layout->addWidget(vrefBox_);
    if (row_.description) {
        auto* box = new QGroupBox(QStringLiteral("Location / Description"), page);
        auto* boxLayout = new QHBoxLayout(box);
        description_ = new QLineEdit(box);
        description_->setObjectName(QStringLiteral("Description"));
        // At most 31 characters go to the board.
        description_->setMaxLength(31);
        auto* write = MakeButton(QStringLiteral("WrDescBtn"), QStringLiteral("OK"), box);
        boxLayout->addWidget(description_, 1);
        boxLayout->addWidget(write);
        connect(write, &QPushButton::clicked, this,
                [this] { driver_.WriteDescription(description_->text().toStdU16String()); });
        layout->addWidget(box);
    }
    layout->addStretch(1);
    return page;
}

// A text that is not a number is refused and sends nothing; its edit shows
// again what the supply holds.
void TQtx80Window::SetSupply(int supply) {
    // The voltage is checked first; a refused voltage returns before the current is read at all.
    SupplyControls& s = supplies_[static_cast<size_t>(supply - 1)];
    const TQtxPowerSupply& held = driver_.Supply(supply);
    const std::optional<int32_t> mv =
        TakeThousandths(s.voltage, TQtx80Family::kMinSupplyMv, TQtx80Family::kMaxSupplyMv, "volts");
    if (Discarded()) return;
    if (!mv) return ShowSent(s.voltage, held.Voltage());
    const std::optional<int32_t> ma = TakeThousandths(s.current, kNoLow, kAnyInt, "amperes");
    if (Discarded()) return;
    if (!ma) return ShowSent(s.current, held.CurrentLimit());
    // Only rows with rewritesVoltage put the parsed voltage back before sending.
    if (row_.rewritesVoltage) ShowSent(s.voltage, *mv);
    driver_.HandSupplyConfig(supply, *mv, *ma);
    // The limit as the supply took it: held to its maximum and to its power.
    ShowSent(s.current, held.CurrentLimit());
}

// Thousandths are shown as units with QString::number's default format: 12500 shows "12.5", 3000
// shows "3".
void TQtx80Window::ShowSent(QLineEdit* edit, int32_t thousandths) {
    edit->setText(QString::number(thousandths / 1000.0));
}

// n is 1-based; a row's caption table needs one entry per analog output.
QString TQtx80Window::OutputCaption(int n) const {
    if (row_.outputCaptions == nullptr) return Named("Output %d", n);
    return QString::fromLatin1(row_.outputCaptions[n - 1]);
}

// Sends on only when the supply is kOff; any other state sends off.
void TQtx80Window::SwitchSupply(int supply) {
    driver_.SetSupply(supply, driver_.Supply(supply).GetState() == TQtxPowerSupply::kOff, false);
}

// Held to the board's range, as a 16-bit field would wrap a value outside
// it; the edit shows what was sent, or what the group holds when the text
// is refused.
void TQtx80Window::SetGroupVoltage(int group) {
    // A refused text refills the edit with the group's held voltage and sends nothing.
    QLineEdit* edit = groupVoltage_[static_cast<size_t>(group - 1)];
    const std::optional<int32_t> mv = TakeThousandths(edit, 0, TQtx80Family::kMaxGroupMv, "volts");
    if (Discarded()) return;
    ShowSent(edit, mv.value_or(driver_.Group(group).GetVoltage()));
    if (mv) driver_.ConfigDigitalGroup(group, *mv, false);
}

// A duty that is not a number sends frequency 0 as well. Numbers are held
// to their fields (a duty of 0..100 %), and the edits show what was sent.
void TQtx80Window::ConfigPwmClick(int channel) {
    // Duty "abc" sends frequency 0 and duty 0; a valid duty with a refused frequency sends
    // frequency 0 and leaves the frequency edit as typed.
    const PwmControls& p = pwm_[static_cast<size_t>(channel - 1)];
    QLineEdit* frequency = row_.pwmFrequencyPerChannel ? p.frequencyEdit : sharedFrequency_;
    const std::optional<int32_t> duty = HeldInteger(TextOf(p.dutyEdit), 0, kMaxPwmDuty);
    std::optional<int32_t> hz;
    if (duty) {
        ShowNumber(p.dutyEdit, *duty);
        hz = HeldInteger(TextOf(frequency), 0, kAnyInt);
        if (hz) ShowNumber(frequency, *hz);
    }
    driver_.ConfigPwm(channel, hz.value_or(0), duty.value_or(0), false);
}

void TQtx80Window::CalibrationClick(bool checked) {
    // Declining the warning unchecks the box and leaves calibration mode off.
    if (checked && !WarningQuestion()(this, QStringLiteral("WARNING:\nAre you sure to enter calibration mode?\n"
                                                           "Doing so may result in permanently incorrect "
                                                           "measurement values."))) {
        supplyCalibration_->setChecked(false);
        return;
    }
    if (!checked) {
        EndCalibration();
        return;
    }
    // Entering the mode starts the timeout and shows both supplies' calibration panels.
    calTimer_.start();
    supplies_[0].calPanel->show();
    supplies_[1].calPanel->show();
}

void TQtx80Window::CalibrationButton(int tag) {
    // Every press restarts the timeout, even one that then sends nothing.
    calTimer_.start();
    const int index = tag & 1;
    const QLineEdit* value = supplies_[static_cast<size_t>(index)].calValue;
    // An empty field stops both buttons, Cal 0A included.
    if (value->text().isEmpty()) return;
    if ((tag & 2) != 0) {
        // The calibration is permanent: a value the field cannot hold is
        // refused, never sent as something else.
        const std::optional<int32_t> ma = ParseInteger(TextOf(value));
        // Unparsable or negative values are refused with a message.
        if (!ma || *ma < 0) {
            ShowRefusal(this, FullScaleRefusal(value->text()));
            return;
        }
        driver_.CalibrateSupplyFullScale(index, *ma, 0);
    } else {
        driver_.CalibrateSupplyNull(index, 0);
    }
}

// Called by the timeout and by unchecking; it also unchecks the box when the timer ends the mode.
void TQtx80Window::EndCalibration() {
    calTimer_.stop();
    supplyCalibration_->setChecked(false);
    supplies_[0].calPanel->hide();
    supplies_[1].calPanel->hide();
}

// Runs on every show of the service page, so both boxes lock again each time, and description rows
// ask the board for their text.
void TQtx80Window::ServiceShown() {
    serialBox_->Lock();
    vrefBox_->Lock();
    if (row_.description) driver_.RequestDescription();
}

// A Show event still goes on to the base filter; a status bar double click is consumed after
// clearing the gaps.
bool TQtx80Window::eventFilter(QObject* watched, QEvent* event) {
    if (watched == servicePage_ && event->type() == QEvent::Show) ServiceShown();
    if (watched == statusBar_ && event->type() == QEvent::MouseButtonDblClick) {
        driver_.ClearSequenceGaps();
        return true;
    }
    return TBoardWindow::eventFilter(watched, event);
}

// Supply 3 only shows its state; supplies 1 and 2 also show voltage, current, limit and power
// limit.
void TQtx80Window::UpdateSupply(int supply) {
    SupplyControls& s = supplies_[static_cast<size_t>(supply - 1)];
    TQtxPowerSupply& object = driver_.Supply(supply);
    ShowSupplyState(s.state, object.GetState());
    if (supply == 3) return;
    SetLabelText(s.voltageValue, ThousandthsWithUnit(object.Voltage(), "V"));
    SetLabelText(s.currentValue, ThousandthsWithUnit(object.currentMa.load(), "A"));
    SetLabelText(s.limitValue, ThousandthsWithUnit(object.CurrentLimit(), "A"));
    SetLabelText(s.power, PowerLimitText(driver_.PowerLimited(supply), TQtx80Family::kMaxSupplyWatts));
}

// setChecked does not emit clicked, so matching the box to the board sends no SetPwm back.
void TQtx80Window::UpdatePwm() {
    for (int n = 1; n <= TQtx80Family::kPwmOutputs; ++n) {
        const PwmControls& p = pwm_[static_cast<size_t>(n - 1)];
        TQtxPwmOutput& pwm = driver_.Pwm(n);
        if (p.frequency != nullptr) SetLabelText(p.frequency, QStringLiteral("%1 Hz").arg(pwm.Frequency()));
        SetLabelText(p.duty, QStringLiteral("%1 %").arg(pwm.Duty()));
        if (p.on->isChecked() != pwm.Enabled()) p.on->setChecked(pwm.Enabled());
    }
}

// Groups, inputs, outputs and PWM are refreshed every call; counters only when ticks_ is a
// multiple of kCounterEvery, starting with the first call.
void TQtx80Window::ScreenUpdate() {
    for (int g = 1; g <= TQtx80Family::kGroups; ++g) driver_.Group(g).Update();
    for (int n = 1; n <= driver_.GetDigitalInputCount(); ++n) driver_.DigitalInput(n).Update();
    for (int n = 1; n <= TQtx80Family::kAnalogOutputs; ++n) driver_.AnalogOutput(n).Update();
    for (int n = 1; n <= TQtx80Family::kAnalogInputs; ++n) driver_.AnalogInput(n).Update();
    UpdatePwm();
    if (ticks_++ % kCounterEvery == 0)
        for (int n = 1; n <= TQtx80Family::kCounters; ++n) driver_.Counter(n).Update();
    for (size_t i = 0; i < groupVoltageValue_.size(); ++i)
        SetLabelText(groupVoltageValue_[i],
                     ThousandthsWithUnit(driver_.Group(static_cast<int>(i) + 1).GetVoltage(), "V"));
    UpdateSupply(1);
    UpdateSupply(2);
    // The third supply's box shows only while expansion field 0 equals 1; its state is updated
    // either way.
    supplies_[2].box->setVisible(driver_.GetExpansionField(0) == 1);
    UpdateSupply(3);
    // The edit is rewritten only when the driver's text changes, so a text being typed stays until
    // the board's description changes.
    if (row_.description && description_ != nullptr) {
        const QString text = ToQString(driver_.Description());
        if (text != shownDescription_) description_->setText(shownDescription_ = text);
    }
    // One snapshot serves every panel, so all panels show the same moment in the row's order.
    const TStatusSnapshot snapshot = SnapshotOf(driver_);
    for (size_t i = 0; i < row_.status.size(); ++i)
        SetStatusText(static_cast<int>(i), StatusPanelText(row_.status[i], snapshot));
}

// The channels log while the window shows; their frames drain the logs.
void TQtx80Window::OnShown(bool shown) {
    // Logging follows visibility: on when shown, off when hidden, for the UART and, where present,
    // the CAN channel.
    driver_.Uart().SetLogging(shown);
    if (canTerminal_ != nullptr) driver_.CanChannel()->SetLogging(shown);
}

}  // namespace calvex
