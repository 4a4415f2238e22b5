/*
 * Qt side of CALIBRATE. Setup() resets the shared value, state and done flag, and Show() builds
 * one form on the GUI thread at first use. Open() copies the set-up, samples once and starts a
 * repeating timer. Each sample either reads the sampler, or for the given kind reads the value the
 * worker stored, and then repaints the box, track bar and indicator. OK or Cancel stores the
 * state, calls the sink and hides the form. Every hide, including Hide() from another thread,
 * stops sampling and sets done.
 */
#include "dialogs/CalibrationWindow.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/CalibrationRules.h"
#include "dialogs/DialogSupport.h"

namespace calvex {
namespace {

// Green marks a value inside the limits or moving towards them; red marks outside or moving away.
const QColor kInside(0, 255, 0);
const QColor kOutside(255, 0, 0);

QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* NamedLabel(const char* name, QWidget* parent, int points) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    UseOperatorFont(label, points);
    return label;
}

}  // namespace

TCalibrationForm::TCalibrationForm(std::shared_ptr<TCalibrationShared> shared) : shared_(std::move(shared)) {
    setObjectName(QStringLiteral("CalibrationDialog"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    setMinimumWidth(420);

    auto* base = new QVBoxLayout(this);
    auto* messagePanel = new QFrame(this);
    messagePanel->setObjectName(QStringLiteral("MessagePanel"));
    auto* messageLayout = new QVBoxLayout(messagePanel);
    message_ = NamedLabel("Message", messagePanel, 18);
    message_->setText(QStringLiteral("Calibration"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    messageLayout->addWidget(message_);
    base->addWidget(messagePanel);

    auto* valuePanel = new QFrame(this);
    valuePanel->setObjectName(QStringLiteral("ValuePanel"));
    auto* grid = new QGridLayout(valuePanel);
    minLabel_ = NamedLabel("MinLabel", valuePanel, 14);
    maxLabel_ = NamedLabel("MaxLabel", valuePanel, 14);
    maxLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valueBox_ = new QFrame(valuePanel);
    valueBox_->setObjectName(QStringLiteral("ValueBox"));
    valueBox_->setFrameShape(QFrame::Box);
    auto* boxLayout = new QHBoxLayout(valueBox_);
    valueLabel_ = NamedLabel("ValueLabel", valueBox_, 22);
    valueLabel_->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(valueLabel_);
    direction_ = new QFrame(valuePanel);
    direction_->setObjectName(QStringLiteral("DirectionIndicator"));
    direction_->setFixedSize(24, 24);
    indicator_ = new QSlider(Qt::Horizontal, valuePanel);
    indicator_->setObjectName(QStringLiteral("Indicator"));
    // The slider only displays the reading; the operator cannot drag it.
    indicator_->setEnabled(false);
    indicator_->setTickPosition(QSlider::TicksBelow);
    grid->addWidget(minLabel_, 0, 0);
    grid->addWidget(valueBox_, 0, 1);
    grid->addWidget(direction_, 0, 2);
    grid->addWidget(maxLabel_, 0, 3);
    grid->addWidget(indicator_, 1, 0, 1, 4);
    base->addWidget(valuePanel);

    auto* buttons = new QHBoxLayout;
    ok_ = OperatorButton(QStringLiteral("OK"), "OkButton", this);
    cancel_ = OperatorButton(QStringLiteral("Cancel"), "CancelButton", this);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    base->addLayout(buttons);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("SampleTimer"));
    // Repeats every kSampleMs until Close() or a hide stops it.
    timer_->setInterval(kSampleMs);
    connect(timer_, &QTimer::timeout, this, [this] { OnSample(); });
    // OK is refused by Close() while there is no value; Cancel is always accepted.
    connect(ok_, &QPushButton::clicked, this, [this] { Close(kCalibrationOk, kAnswerOkYes); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Close(kCalibrationCancelled, kAnswerNoCancel); });
}

// Analog readings show in mV, digital readings as a plain integer, and every other kind through
// the decimals and unit.
QString TCalibrationForm::Text(int32_t value) const {
    if (setup_.inputKind == kCalibrateAnalog) return QStringLiteral("%1 mV").arg(value);
    if (setup_.inputKind == kCalibrateDigital) return QString::number(value);
    return ToQString(FormatCalibrationValue(value, setup_.decimals, setup_.unit));
}

void TCalibrationForm::Open() {
    {
        std::lock_guard guard(shared_->lock);
        setup_ = shared_->setup;
    }
    message_->setText(ToQString(setup_.name));
    indicator_->setRange(setup_.lowLimit, setup_.highLimit);
    // Analog limits are shown as bare numbers, without the mV suffix.
    const bool plain = setup_.inputKind == kCalibrateAnalog;
    minLabel_->setText(plain ? QString::number(setup_.lowLimit) : Text(setup_.lowLimit));
    maxLabel_->setText(plain ? QString::number(setup_.highLimit) : Text(setup_.highLimit));
    ok_->setDefault(true);
    // Seeds the direction check from the stored value: 0 after Setup(), unless SetValue() changed
    // it.
    previous_ = shared_->value.load();
    // Samples once before showing, so the box is never blank.
    OnSample();
    adjustSize();
    CentreOnMainWindow(this);
    show();
    raise();
    activateWindow();
    ok_->setFocus();
    timer_->start();
}

void TCalibrationForm::OnSample() {
    // For the given kind the worker supplies the value through SetValue(), and no sampler is
    // called.
    if (setup_.inputKind == kCalibrateGiven) return ShowReading(shared_->value.load());
    TInputSampler sampler;
    {
        std::lock_guard guard(shared_->lock);
        sampler = shared_->sampler;
    }
    // Without a sampler the sample counts as failed, with kHwNotSupported.
    const TReading reading = sampler ? sampler(setup_.inputKind, setup_.channel) : TReading::Failed(kHwNotSupported);
    if (!reading.Ok()) return ShowNoValue();
    // Only a good reading is stored for the worker; a failure keeps the last value.
    shared_->value.store(reading.value);
    ShowReading(reading.value);
}

// A failure code is no reading: nothing is stored, and OK waits for a value.
void TCalibrationForm::ShowNoValue() {
    hasValue_ = false;
    ok_->setEnabled(false);
    valueLabel_->setText(QStringLiteral("no value"));
    Paint(valueBox_, kOutside);
    direction_->setVisible(false);
}

void TCalibrationForm::ShowReading(int32_t value) {
    hasValue_ = true;
    ok_->setEnabled(true);
    valueLabel_->setText(Text(value));
    const TCalibrationLook look = LookOfReading(value, previous_, setup_.lowLimit, setup_.highLimit);
    indicator_->setValue(look.trackPosition);
    Paint(valueBox_, look.inside ? kInside : kOutside);
    direction_->setVisible(look.direction != TIndicator::kHidden);
    if (look.direction == TIndicator::kTowards) Paint(direction_, kInside);
    if (look.direction == TIndicator::kAway) Paint(direction_, kOutside);
    // An unchanged reading paints the indicator in the button colour, so it is visible but
    // neutral.
    if (look.direction == TIndicator::kUnchanged) Paint(direction_, palette().color(QPalette::Button));
    // Not updated by ShowNoValue(), so the next good reading is compared with the last good one.
    previous_ = value;
}

// The answer event comes before the done flag, so that a worker that
// sees the flag also finds the state.
void TCalibrationForm::Close(int32_t state, int32_t answer) {
    // Refused after the form is hidden, or for OK while no value is shown.
    if (!isVisible() || (state == kCalibrationOk && !hasValue_)) return;
    timer_->stop();
    TAnswerSink sink;
    {
        std::lock_guard guard(shared_->lock);
        sink = shared_->sink;
    }
    shared_->state.store(state);
    if (sink) sink(answer);
    hide();
}

// Runs on every hide, whether it came from Close() or from Hide(). After Hide() alone the state
// stays kCalibrationOpen from Setup() while done becomes true.
void TCalibrationForm::hideEvent(QHideEvent* event) {
    timer_->stop();
    shared_->done.store(true);
    QDialog::hideEvent(event);
}

TCalibrationWindow::TCalibrationWindow() : shared_(std::make_shared<TCalibrationShared>()) {}

TCalibrationWindow::~TCalibrationWindow() { DeleteOnItsThread(Form()); }

TCalibrationForm* TCalibrationWindow::Form() const {
    std::lock_guard guard(formLock_);
    return form_.data();
}

// Prepares a new run: value 0, state open and not done. It must come before Show().
void TCalibrationWindow::Setup(TAnswerSink answer, TInputSampler sampler, const TCalibrationSetup& setup) {
    std::lock_guard guard(shared_->lock);
    shared_->sink = std::move(answer);
    shared_->sampler = std::move(sampler);
    shared_->setup = setup;
    shared_->value.store(0);
    shared_->state.store(kCalibrationOpen);
    shared_->done.store(false);
}

void TCalibrationWindow::Show() {
    // Off the GUI thread, the run ends at once as cancelled. The sink is called before done is
    // set.
    if (!OnGuiThread()) {
        // No window can be shown here: the calibration counts as cancelled.
        TAnswerSink sink;
        {
            std::lock_guard guard(shared_->lock);
            sink = shared_->sink;
        }
        shared_->state.store(kCalibrationCancelled);
        if (sink) sink(kAnswerNoCancel);
        shared_->done.store(true);
        return;
    }
    TCalibrationForm* form = Form();
    if (!form) {
        form = new TCalibrationForm(shared_);
        std::lock_guard guard(formLock_);
        form_ = form;
    }
    // Reuses the form, which Open() refreshes from the new set-up.
    form->Open();
}

void TCalibrationWindow::Hide() { HideOnItsThread(QPointer<QWidget>(Form())); }

}  // namespace calvex
