/*
 * Builds the configuration-and-log pages of serial and CAN channels and a standalone log window.
 * Each page is a TTerminalFrameBase: a group box of settings, counters and editors over a log box,
 * with a 100 ms timer that runs only while the page is shown and calls the subclass's
 * ScreenUpdate. Set reads the editors into a configuration, hands it to the channel, loads it back
 * into the editors and notifies the channel. Each tick compares the channel's configuration with
 * what the editors last showed, reloads them only on a difference, drains the log and refreshes
 * the counters. TTerminal logs one channel at a time and ties its logging to the window's
 * visibility.
 */
#include "screens/TerminalFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <optional>

#include "io/QtxChannels.h"
#include "platform/Text.h"
#include "screens/HandInput.h"
#include "screens/TrafficLog.h"
#include "screens/WindowParts.h"

namespace calvex {
namespace {

// Both rate lists are in ascending order, which ListedRateOr relies on; the last UART rate is also
// the widest one ReserveSettingsRoom measures.
const QStringList kUartRates = {"1200", "2400", "4800", "9600", "19200", "28800", "38400", "56000", "57600", "115200"};
const QStringList kCanRates = {"20000",  "25000",  "50000",  "80000",  "100000", "125000",
                               "200000", "250000", "500000", "625000", "1000000"};
// What a text that is no number sends.
constexpr int32_t kDefaultUartBaud = 9600;
constexpr int32_t kDefaultThreshold = 32;
constexpr int32_t kDefaultTimeout = 10;
constexpr int32_t kDefaultCanBaud = 250000;
// The receive threshold and time-out are one byte each on the board.
constexpr int kRxByteFieldDigits = 3;

// A read-only field starting at "0", which the tick overwrites; being read-only also makes it one
// of the readings ReadingsIn collects.
QLineEdit* Counter(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setMaximumWidth(70);
    return edit;
}

QLabel* Named(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

void TakeDigitsOnly(QLineEdit* edit) {
    // The pattern allows zero digits, so a field may be left empty as well as holding digits.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

// Filled from the channel's configuration by the frame.
QComboBox* RateCombo(const QStringList& rates, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("BaudCombo"));
    combo->setEditable(true);
    combo->addItems(rates);
    // A typed rate stays as typed until Set, never completed to a listed one
    // nor added to the list by Return.
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Only digits reach the combo's text, so a typed rate has no sign, separators or unit.
    TakeDigitsOnly(combo->lineEdit());
    return combo;
}

// A typed rate is held to the listed ones, which the board takes: the
// highest at or below it, the lowest when it lies below them all.
int32_t ListedRateOr(const QString& text, const QStringList& rates, int32_t fallback) {
    // A text that HeldInteger cannot take within 0 to the int32 maximum yields the fallback, e.g.
    // kDefaultUartBaud for the UART page.
    const std::optional<int32_t> typed = HeldInteger(text.toStdString(), 0, std::numeric_limits<int32_t>::max());
    if (!typed) return fallback;
    // Starting from the first rate covers a typed value below the whole list, and the loop keeps
    // the last rate not above it: with kUartRates, 30000 gives 28800, 500 gives 1200 and 999999
    // gives 115200.
    int32_t held = rates.front().toInt();
    for (const QString& rate : rates)
        if (rate.toInt() <= *typed) held = rate.toInt();
    return held;
}

void SetCount(QLineEdit* edit, int32_t value) {
    const QString text = QString::number(value);
    // The text is only set when it differs, so an unchanged count leaves the field, its cursor and
    // any selection alone on each tick.
    if (edit->text() != text) edit->setText(text);
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

using TSerialConfig = TQtxSerialChannel::Config;

// Any non-zero mode reads as Auto, just as ShowConfig maps it to combo index 1.
const char* ModeText(int32_t mode) { return mode != 0 ? "Auto" : "Manual"; }

QString SettingsText(const TSerialConfig& c) {
    static const char* const kParity[] = {"none", "odd", "even"};
    // Parity codes are 0 none, 1 odd and 2 even, the codes ConfigButtonClick writes; any value
    // outside 0 to 2 shows as none.
    const char* parity = c.parity >= 0 && c.parity <= 2 ? kParity[c.parity] : "none";
    return Text(platform::Format("%d Baud, Parity = %s", c.baud, parity));
}

QString TxModeText(const TSerialConfig& c) { return Text(platform::Format("Tx: mode = %s", ModeText(c.txMode))); }

QString RxModeText(const TSerialConfig& c) {
    return Text(platform::Format("Rx: mode = %s, threshold = %d bytes, timeout = %d", ModeText(c.rxMode), c.rxThreshold,
                                 c.rxTimeout));
}

// The settings labels keep the room of their longest texts (the highest
// listed rate, both fields at their largest), so that neither the page nor
// the window it sits in widens when a setting grows.
void ReserveSettingsRoom(QLabel* settings, QLabel* txMode, QLabel* rxMode) {
    TSerialConfig widest;
    widest.baud = kUartRates.back().toInt();
    widest.rxThreshold = kMaxByteField;
    widest.rxTimeout = kMaxByteField;
    // The minimum width only grows, to the larger of its current value and the text's advance, so
    // after the loops each label keeps the width of the widest text tried.
    const auto room = [](QLabel* label, const QString& text) {
        label->setMinimumWidth(std::max(label->minimumWidth(), label->fontMetrics().horizontalAdvance(text)));
    };
    // Both modes and every parity are tried, as their names differ in width and any of them may be
    // shown.
    for (int32_t mode : {0, 1}) {
        widest.txMode = widest.rxMode = mode;
        room(txMode, TxModeText(widest));
        room(rxMode, RxModeText(widest));
    }
    for (int32_t parity : {0, 1, 2}) {
        widest.parity = parity;
        room(settings, SettingsText(widest));
    }
}

}  // namespace

QTextEdit* MakeLogBox(const QString& name, QWidget* parent) {
    auto* box = new QTextEdit(parent);
    box->setObjectName(name);
    // Read-only so the user cannot type into the log; no wrap keeps each logged line on one row.
    box->setReadOnly(true);
    box->setFont(InstalledLogFont());
    box->setLineWrapMode(QTextEdit::NoWrap);
    return box;
}

// ---- TTerminalFrameBase ----

TTerminalFrameBase::TTerminalFrameBase(const QString& caption, QWidget* parent)
    : QWidget(parent), mainBox_(new QGroupBox(caption, this)), log_(MakeLogBox(QStringLiteral("LogWindow"), this)) {
    mainBox_->setObjectName(QStringLiteral("MainBox"));
    // The timer is only started in showEvent and stopped in hideEvent, so a hidden page neither
    // polls its channel nor drains its log.
    screenUpdate_.setInterval(100);
    connect(&screenUpdate_, &QTimer::timeout, this, [this] { ScreenUpdate(); });
}

void TTerminalFrameBase::DrainLog(TQtxComChannel& channel) {
    FlushLog(channel, log_);
    // A requested clear is applied after the flush, so it also drops the lines this flush
    // appended, and the flag is reset so it clears only once.
    if (clearRequested_) {
        log_->clear();
        clearRequested_ = false;
    }
}

void TTerminalFrameBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    screenUpdate_.start();
}

void TTerminalFrameBase::hideEvent(QHideEvent* event) {
    screenUpdate_.stop();
    QWidget::hideEvent(event);
}

// ---- TUartTerminalFrame ----

TUartTerminalFrame::TUartTerminalFrame(TQtxSerialChannel& channel, const QString& caption, int32_t eolMode,
                                       QWidget* parent)
    : TTerminalFrameBase(caption, parent), channel_(channel), eolMode_(eolMode) {
    setObjectName(QStringLiteral("UartTerminalFrame"));
    // The starting text is replaced by ScreenUpdate on its first label tick.
    settings_ = Named(new QLabel(QStringLiteral("38400 Baud, Parity = none"), mainBox_), "Settings");
    txMode_ = Named(new QLabel(mainBox_), "TxMode");
    rxMode_ = Named(new QLabel(mainBox_), "RxMode");
    stxEtx_ = Named(new QLabel(mainBox_), "StxEtxMode");
    bufferSizes_ = Named(new QLabel(mainBox_), "BufferSizeLabel");
    // Called once the three labels exist and before the layout is built, so the grid sizes them
    // with their reserved minimum widths.
    ReserveSettingsRoom(settings_, txMode_, rxMode_);
    packets_ = Counter(QStringLiteral("RxPacketCounter"), mainBox_);
    errors_ = Counter(QStringLiteral("RxPacketErrors"), mainBox_);
    overflows_ = Counter(QStringLiteral("RxPacketOverFlow"), mainBox_);
    auto* reset = new QPushButton(QStringLiteral("Reset"), mainBox_);
    reset->setObjectName(QStringLiteral("RxStatisticsResetButton"));

    auto* manual = new QGroupBox(QStringLiteral("Set manually"), mainBox_);
    manual->setObjectName(QStringLiteral("SettingsBox"));
    baud_ = RateCombo(kUartRates, manual);
    txModeCombo_ = new QComboBox(manual);
    txModeCombo_->setObjectName(QStringLiteral("TxModeCombo"));
    rxModeCombo_ = new QComboBox(manual);
    rxModeCombo_->setObjectName(QStringLiteral("RxModeCombo"));
    // Index 0 is Manual and 1 Automatic; ConfigButtonClick sends the index itself as the mode
    // code.
    for (QComboBox* mode : {txModeCombo_, rxModeCombo_}) mode->addItems({"Manual", "Automatic"});
    parityNone_ = new QRadioButton(QStringLiteral("None"), manual);
    parityNone_->setObjectName(QStringLiteral("ParityNone"));
    parityEven_ = new QRadioButton(QStringLiteral("Even"), manual);
    parityEven_->setObjectName(QStringLiteral("ParityEven"));
    parityOdd_ = new QRadioButton(QStringLiteral("Odd"), manual);
    parityOdd_->setObjectName(QStringLiteral("ParityOdd"));
    threshold_ = new QLineEdit(manual);
    threshold_->setObjectName(QStringLiteral("RxThreshold"));
    timeout_ = new QLineEdit(manual);
    timeout_->setObjectName(QStringLiteral("RxTimeout"));
    for (QLineEdit* edit : {threshold_, timeout_}) {
        TakeDigitsOnly(edit);
        // Three digits are enough for every one-byte value.
        edit->setMaxLength(kRxByteFieldDigits);
    }
    stxMode_ = new QCheckBox(QStringLiteral("STX/ETX"), manual);
    stxMode_->setObjectName(QStringLiteral("StxMode"));
    config_ = new QPushButton(QStringLiteral("Set"), manual);
    config_->setObjectName(QStringLiteral("ConfigButton"));
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("ClearLogButton"));

    auto* manualGrid = new QGridLayout(manual);
    manualGrid->addWidget(new QLabel(QStringLiteral("Baud rate"), manual), 0, 0);
    manualGrid->addWidget(baud_, 0, 1);
    manualGrid->addWidget(new QLabel(QStringLiteral("Tx mode"), manual), 1, 0);
    manualGrid->addWidget(txModeCombo_, 1, 1);
    manualGrid->addWidget(new QLabel(QStringLiteral("Rx mode"), manual), 2, 0);
    manualGrid->addWidget(rxModeCombo_, 2, 1);
    manualGrid->addWidget(parityNone_, 0, 2);
    manualGrid->addWidget(parityEven_, 1, 2);
    manualGrid->addWidget(parityOdd_, 2, 2);
    manualGrid->addWidget(new QLabel(QStringLiteral("Rx threshold"), manual), 0, 3);
    manualGrid->addWidget(threshold_, 0, 4);
    manualGrid->addWidget(new QLabel(QStringLiteral("Rx timeout"), manual), 1, 3);
    manualGrid->addWidget(timeout_, 1, 4);
    manualGrid->addWidget(stxMode_, 2, 3);
    manualGrid->addWidget(config_, 2, 4);

    auto* grid = new QGridLayout(mainBox_);
    grid->addWidget(settings_, 0, 0, 1, 2);
    grid->addWidget(txMode_, 1, 0, 1, 2);
    grid->addWidget(rxMode_, 2, 0, 1, 2);
    grid->addWidget(stxEtx_, 3, 0, 1, 2);
    grid->addWidget(bufferSizes_, 4, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Packet Counter"), mainBox_), 0, 2);
    grid->addWidget(packets_, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Mismatches"), mainBox_), 1, 2);
    grid->addWidget(errors_, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Overflows"), mainBox_), 2, 2);
    grid->addWidget(overflows_, 2, 3);
    grid->addWidget(reset, 3, 3);
    grid->addWidget(manual, 0, 4, 4, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mainBox_);
    layout->addWidget(log_, 1);
    layout->addWidget(clear, 0, Qt::AlignLeft);

    connect(config_, &QPushButton::clicked, this, &TUartTerminalFrame::ConfigButtonClick);
    connect(clear, &QPushButton::clicked, log_, &QTextEdit::clear);
    connect(reset, &QPushButton::clicked, this, [this] {
        channel_.ResetCounters();
        // The fields are zeroed at once rather than waiting for the next tick to read the reset
        // counts.
        SetCount(packets_, 0);
        SetCount(errors_, 0);
        SetCount(overflows_, 0);
    });
    // Typing into a field or choosing a mode makes Set the default button, marking that a change
    // waits to be sent.
    const auto makeDefault = [this] { config_->setDefault(true); };
    for (QLineEdit* edit : {threshold_, timeout_, baud_->lineEdit()}) {
        connect(edit, &QLineEdit::textEdited, this, makeDefault);
        ReturnPresses(edit, config_);
    }
    for (QComboBox* mode : {txModeCombo_, rxModeCombo_}) connect(mode, &QComboBox::activated, this, makeDefault);
    // Loading the channel's configuration also sets shown_, so the first ScreenUpdate finds no
    // difference unless the channel changed in between.
    ShowConfig(channel_.GetConfig());
}

void TUartTerminalFrame::ConfigButtonClick() {
    TQtxSerialChannel::Config c;
    // The typed rate is held to a listed one: 10000 goes out as 9600, and a text with no number as
    // kDefaultUartBaud.
    c.baud = ListedRateOr(baud_->currentText(), kUartRates, kDefaultUartBaud);
    // Neither None nor Even checked means Odd, code 1; Even is code 2.
    c.parity = parityNone_->isChecked() ? 0 : parityEven_->isChecked() ? 2 : 1;
    c.txMode = txModeCombo_->currentIndex();
    c.rxMode = rxModeCombo_->currentIndex();
    c.rxThreshold = TakeByteField(threshold_, kDefaultThreshold);
    c.rxTimeout = TakeByteField(timeout_, kDefaultTimeout);
    c.stxMode = stxMode_->isChecked() ? 1 : 0;
    // The end-of-line mode has no editor here; the value given at construction is sent with every
    // configuration.
    c.eolMode = eolMode_;
    channel_.SetConfig(c);
    // Loading what was sent puts the held values back into the editors, so a typed 10000 reads
    // 9600 after Set, and makes shown_ match so the next tick does not reload.
    ShowConfig(c);
    channel_.NotifyChange(0);
}

void TUartTerminalFrame::ShowConfig(const TQtxSerialChannel::Config& config) {
    // shown_ is what the editors were last loaded with, not what the user has typed since.
    shown_ = config;
    baud_->setCurrentText(QString::number(config.baud));
    (config.parity == 2 ? parityEven_ : config.parity == 1 ? parityOdd_ : parityNone_)->setChecked(true);
    txModeCombo_->setCurrentIndex(config.txMode != 0 ? 1 : 0);
    rxModeCombo_->setCurrentIndex(config.rxMode != 0 ? 1 : 0);
    threshold_->setText(QString::number(config.rxThreshold));
    timeout_->setText(QString::number(config.rxTimeout));
    stxMode_->setChecked(config.stxMode != 0);
}

void TUartTerminalFrame::ScreenUpdate() {
    const TQtxSerialChannel::Config c = channel_.GetConfig();
    // Reloading only on a difference keeps the user's unsent edits while the channel's
    // configuration stays put; a change made elsewhere replaces them with the channel's values.
    if (c != shown_) ShowConfig(c);
    // The labels are rewritten once every kLabelEvery ticks; the log and the counters are
    // refreshed on every tick.
    if (ticks_++ % kLabelEvery == 0) {
        settings_->setText(SettingsText(c));
        txMode_->setText(TxModeText(c));
        rxMode_->setText(RxModeText(c));
        stxEtx_->setText(Text(platform::Format("STX/ETX = %s", c.stxMode != 0 ? "on" : "off")));
    }
    DrainLog(channel_);
    SetCount(packets_, channel_.Packets());
    SetCount(errors_, channel_.PacketErrors());
    SetCount(overflows_, channel_.Overflows());
}

void TUartTerminalFrame::ShowBufferSizes(int32_t rxBytes, int32_t txBytes) {
    SetLabelText(bufferSizes_, Text(platform::Format("Buffers: Rx = %d bytes Tx = %d bytes", rxBytes, txBytes)));
}

// ---- TCanTerminalFrame ----

TCanTerminalFrame::TCanTerminalFrame(TQtxCanChannel& channel, const QString& caption, QWidget* parent)
    : TTerminalFrameBase(caption, parent), channel_(channel) {
    setObjectName(QStringLiteral("CanTerminalFrame"));
    settings_ = Named(new QLabel(mainBox_), "Settings");
    packets_ = Counter(QStringLiteral("RxPacketCounter"), mainBox_);
    overflows_ = Counter(QStringLiteral("RxPacketOverFlow"), mainBox_);
    auto* reset = new QPushButton(QStringLiteral("Reset"), mainBox_);
    reset->setObjectName(QStringLiteral("RxStatisticsResetButton"));
    auto* manual = new QGroupBox(QStringLiteral("Set manually"), mainBox_);
    manual->setObjectName(QStringLiteral("SettingsBox"));
    baud_ = RateCombo(kCanRates, manual);
    extended_ = new QCheckBox(QStringLiteral("Extended IDs"), manual);
    extended_->setObjectName(QStringLiteral("ExtendedIds"));
    config_ = new QPushButton(QStringLiteral("Set"), manual);
    config_->setObjectName(QStringLiteral("ConfigButton"));
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("ClearLogButton"));

    auto* manualLayout = new QHBoxLayout(manual);
    manualLayout->addWidget(baud_);
    manualLayout->addWidget(extended_);
    manualLayout->addWidget(config_);
    auto* grid = new QGridLayout(mainBox_);
    grid->addWidget(settings_, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Packet Counter"), mainBox_), 0, 1);
    grid->addWidget(packets_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Overflows"), mainBox_), 1, 1);
    grid->addWidget(overflows_, 1, 2);
    grid->addWidget(reset, 2, 2);
    grid->addWidget(manual, 0, 3, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mainBox_);
    layout->addWidget(log_, 1);
    layout->addWidget(clear, 0, Qt::AlignLeft);

    connect(config_, &QPushButton::clicked, this, &TCanTerminalFrame::ConfigButtonClick);
    connect(clear, &QPushButton::clicked, log_, &QTextEdit::clear);
    connect(reset, &QPushButton::clicked, this, [this] {
        channel_.ResetCounters();
        SetCount(packets_, 0);
        SetCount(overflows_, 0);
    });
    connect(baud_->lineEdit(), &QLineEdit::textEdited, this, [this] { config_->setDefault(true); });
    ReturnPresses(baud_->lineEdit(), config_);
    ShowConfig(channel_.BitRate(), channel_.ExtendedId());
}

void TCanTerminalFrame::ConfigButtonClick() {
    // A typed 300000 is held to 250000; a text with no number sends kDefaultCanBaud.
    const int32_t rate = ListedRateOr(baud_->currentText(), kCanRates, kDefaultCanBaud);
    channel_.SetConfig(rate, extended_->isChecked());
    ShowConfig(rate, extended_->isChecked());
    channel_.NotifyChange(0);
}

void TCanTerminalFrame::ShowConfig(int32_t bitRate, bool extendedId) {
    shownRate_ = bitRate;
    shownExtended_ = extendedId;
    baud_->setCurrentText(QString::number(bitRate));
    extended_->setChecked(extendedId);
}

void TCanTerminalFrame::ScreenUpdate() {
    // The rate and the extended flag are compared with what the editors last showed, as on the
    // UART page.
    if (channel_.BitRate() != shownRate_ || channel_.ExtendedId() != shownExtended_)
        ShowConfig(channel_.BitRate(), channel_.ExtendedId());
    if (ticks_++ % kLabelEvery == 0) {
        settings_->setText(Text(
            platform::Format("%d Baud, %s IDs", channel_.BitRate(), channel_.ExtendedId() ? "Extended" : "Standard")));
    }
    DrainLog(channel_);
    SetCount(packets_, channel_.RxCount());
    SetCount(overflows_, channel_.Overflows());
}

// ---- TTerminal ----

TTerminal::TTerminal()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      caption_(new QLabel(QStringLiteral("<terminal>"))),
      log_(MakeLogBox(QStringLiteral("LogWindow"), this)),
      clear_(new QPushButton(QStringLiteral("Clear"), this)) {
    const TCaptionBar top = MakeCaptionBar(this, caption_);
    clear_->setObjectName(QStringLiteral("ClearBtn"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top.bar);
    layout->addWidget(log_, 1);
    layout->addWidget(clear_, 0, Qt::AlignLeft);
    resize(560, 360);
    connect(top.close, &QPushButton::clicked, this, &QWidget::close);
    connect(clear_, &QPushButton::clicked, log_, &QTextEdit::clear);
    screenUpdate_.setInterval(100);
    connect(&screenUpdate_, &QTimer::timeout, this, &TTerminal::UpdateScreen);
}

void TTerminal::Execute(TQtxComChannel& channel, const QString& caption) {
    // When the window moves to another channel while shown, hideEvent will not run for the old
    // one, so its logging is switched off here; the new channel's logging is switched on after
    // show(), which covers a window that was already visible.
    if (channel_ != nullptr && channel_ != &channel && isVisible()) channel_->SetLogging(false);
    // channel_ is set before show() so that showEvent, for a hidden window, turns on the new
    // channel's logging.
    channel_ = &channel;
    caption_->setText(caption);
    setWindowTitle(caption);
    clear_->setDefault(false);
    show();
    channel.SetLogging(true);
}

void TTerminal::UpdateScreen() {
    if (channel_ == nullptr) return;
    FlushLog(*channel_, log_);
    // Each tick scrolls to the bottom so the latest lines stay in view.
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void TTerminal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (channel_ != nullptr) channel_->SetLogging(true);
    screenUpdate_.start();
}

void TTerminal::hideEvent(QHideEvent* event) {
    screenUpdate_.stop();
    // Closing through the caption bar hides the window, so it also stops the channel's logging.
    if (channel_ != nullptr) channel_->SetLogging(false);
    QWidget::hideEvent(event);
}

}  // namespace calvex
