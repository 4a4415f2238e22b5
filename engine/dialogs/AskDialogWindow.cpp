/*
 * Qt side of the ASK dialog. The engine object TAskDialogWindow stores the sink and set-up under
 * the shared lock in Setup(). Show() builds one TAskForm on the GUI thread at first use and then
 * reuses it. Each Open() copies the set-up, sets the result to -1 and lays out the panels for the
 * kind. The buttons and the count-down timer all end in Answer(), which writes the typed text,
 * then the result, hides the form and calls the sink. The form pointer sits under its own lock
 * because Hide() and the destructor may run on other threads.
 */
#include "dialogs/AskDialogWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/DialogSupport.h"
#include "widgets/CaptionDrag.h"

namespace calvex {
namespace {

// Converts by explicit length, so the source string needs no terminator.
QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QWidget* Panel(const char* name, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

}  // namespace

// ---- The form (GUI thread) ----

TAskForm::TAskForm(std::shared_ptr<TAskShared> shared) : shared_(std::move(shared)) {
    setObjectName(QStringLiteral("AskDialog"));
    // Frameless and above other windows. It is not modal, so Open() must raise and activate it
    // itself.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    Paint(this, Qt::red);
    setMinimumSize(356, 397);

    auto* base = new QVBoxLayout(this);
    base->setContentsMargins(16, 16, 16, 16);

    messagePanel_ = Panel("MessagePanel", this);
    auto* messageLayout = new QVBoxLayout(messagePanel_);
    message_ = new QLabel(messagePanel_);
    message_->setObjectName(QStringLiteral("Message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    UseOperatorFont(message_, 18);
    downCount_ = new QLabel(messagePanel_);
    downCount_->setObjectName(QStringLiteral("DownCount"));
    downCount_->setAlignment(Qt::AlignRight);
    UseOperatorFont(downCount_, 14);
    messageLayout->addWidget(message_, 1);
    messageLayout->addWidget(downCount_);
    base->addWidget(messagePanel_, 1);

    imagePanel_ = Panel("ImagePanel", this);
    auto* imageLayout = new QHBoxLayout(imagePanel_);
    image_ = new QLabel(imagePanel_);
    image_->setObjectName(QStringLiteral("Image"));
    image_->setAlignment(Qt::AlignCenter);
    imageLayout->addWidget(image_);
    base->addWidget(imagePanel_);

    inputPanel_ = Panel("InputPanel", this);
    auto* inputLayout = new QHBoxLayout(inputPanel_);
    input_ = new QLineEdit(inputPanel_);
    input_->setObjectName(QStringLiteral("Input"));
    UseOperatorFont(input_, 16);
    // Every key in the input passes through eventFilter(). A press restarts the count-down, and a
    // release updates whether OK is enabled.
    input_->installEventFilter(this);
    inputLayout->addWidget(input_);
    base->addWidget(inputPanel_);

    okPanel_ = Panel("OkPanel", this);
    auto* okLayout = new QHBoxLayout(okPanel_);
    ok_ = OperatorButton(QStringLiteral("OK"), "OkButton", okPanel_);
    okLayout->addWidget(ok_, 0, Qt::AlignCenter);
    base->addWidget(okPanel_);

    yesNoPanel_ = Panel("YesNoPanel", this);
    auto* yesNoLayout = new QHBoxLayout(yesNoPanel_);
    yes_ = OperatorButton(QStringLiteral("Yes"), "YesButton", yesNoPanel_);
    no_ = OperatorButton(QStringLiteral("No"), "NoButton", yesNoPanel_);
    yesNoLayout->addWidget(yes_);
    yesNoLayout->addWidget(no_);
    base->addWidget(yesNoPanel_);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    timer_->setSingleShot(true);
    // The timer is single-shot. ShowCountdown() arms it again after each tick with the next
    // Interval().
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    // OK and Yes both report result 1, No reports 0, and a time-out reports -1.
    connect(ok_, &QPushButton::clicked, this, [this] { Answer(1, kAnswerOkYes); });
    connect(yes_, &QPushButton::clicked, this, [this] { Answer(1, kAnswerOkYes); });
    connect(no_, &QPushButton::clicked, this, [this] { Answer(0, kAnswerNoCancel); });
    // The operator drags the form by its message.
    new TCaptionDrag(this, {messagePanel_, message_});
}

void TAskForm::Open() {
    TAskSetup setup;
    {
        std::lock_guard guard(shared_->lock);
        setup = shared_->setup;
    }
    // A result of -1 marks the question as still open until Answer() stores a value.
    shared_->result.store(-1);
    kind_ = setup.kind;
    okPanel_->setVisible(kind_ == kAskOk || kind_ == kAskInput);
    yesNoPanel_->setVisible(kind_ == kAskYesNo);
    inputPanel_->setVisible(kind_ == kAskInput);
    input_->clear();
    // For the input kind, OK stays disabled until the field holds text. InputKey() enables it on
    // key release.
    ok_->setEnabled(kind_ != kAskInput);
    ok_->setDefault(kind_ != kAskYesNo);
    yes_->setDefault(kind_ == kAskYesNo);
    message_->setText(ToQString(setup.message));

    // An empty path, or a file that does not load, gives a null pixmap. That hides the picture
    // panel and keeps the label at least 32x32.
    const QPixmap picture = setup.picture.empty() ? QPixmap() : QPixmap(ToQString(setup.picture));
    imagePanel_->setVisible(!picture.isNull());
    image_->setPixmap(picture);
    image_->setMinimumSize(picture.isNull() ? QSize(32, 32) : picture.size());

    // Each showing starts a fresh count-down. A timer left from the previous showing is stopped
    // before ShowCountdown() may arm it again.
    countdown_ = TAskCountdown(setup.timeoutMs);
    timer_->stop();
    ShowCountdown();
    adjustSize();
    CentreOnMainWindow(this);
    show();
    raise();
    activateWindow();
    if (kind_ == kAskInput)
        input_->setFocus();
    else
        (kind_ == kAskYesNo ? yes_ : ok_)->setFocus();
}

// With no time-out, or once expired, the label is hidden and the timer is not armed. Otherwise,
// with 2500 ms left, the label shows 2 and the timer is armed for 1000 ms.
void TAskForm::ShowCountdown() {
    downCount_->setVisible(countdown_.Running());
    if (!countdown_.Running()) return;
    downCount_->setText(QString::number(countdown_.SecondsShown()));
    timer_->start(countdown_.Interval());
}

void TAskForm::OnTimer() {
    // A tick that arrives after the form was hidden is ignored.
    if (!isVisible()) return;
    if (countdown_.Tick())
        Answer(-1, kAnswerTimedOut);
    else
        ShowCountdown();
}

// The typed text is copied before the answer event is set, so the waiting
// worker finds it.
void TAskForm::Answer(int32_t result, int32_t answer) {
    // Once the form is hidden, further clicks or ticks answer nothing, so the sink is called at
    // most once per showing.
    if (!isVisible()) return;
    timer_->stop();
    downCount_->hide();
    TAnswerSink sink;
    {
        std::lock_guard guard(shared_->lock);
        // Open() clears the field, so for OK and Yes/No questions the stored text is empty.
        shared_->answer = input_->text().toStdU16String();
        sink = shared_->sink;
    }
    shared_->result.store(result);
    hide();
    // The sink runs after the form is hidden and outside the lock.
    if (sink) sink(answer);
}

void TAskForm::InputKey(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Any key press gives the operator the full time again, but only while a count-down is
        // running.
        if (countdown_.Running()) {
            countdown_.Restart();
            ShowCountdown();
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Ctrl+Enter submits, but only when the field already holds text.
        if (enter && (key->modifiers() & Qt::ControlModifier) && !input_->text().isEmpty()) ok_->click();
    } else if (event->type() == QEvent::KeyRelease) {
        // On release the field already contains the key, so OK tracks the current text.
        ok_->setEnabled(!input_->text().isEmpty());
    }
}

bool TAskForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_) {
        InputKey(event);
        // Returning false lets the line edit still receive the key.
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- The engine's side ----

TAskDialogWindow::TAskDialogWindow() : shared_(std::make_shared<TAskShared>()) {}

// Deletes the form on its own thread even when the engine object dies elsewhere.
TAskDialogWindow::~TAskDialogWindow() { DeleteOnItsThread(Form()); }

// QPointer gives null once the form has been destroyed, so callers must check.
TAskForm* TAskDialogWindow::Form() const {
    std::lock_guard guard(formLock_);
    return form_.data();
}

void TAskDialogWindow::Setup(TAnswerSink answer, const TAskSetup& setup) {
    std::lock_guard guard(shared_->lock);
    shared_->sink = std::move(answer);
    shared_->setup = setup;
    shared_->answer.clear();
}

void TAskDialogWindow::Show() {
    // Off the GUI thread, the question ends at once as No/Cancel with result 0.
    if (!OnGuiThread()) {
        // No window can be shown here: the question counts as not answered.
        TAnswerSink sink;
        {
            std::lock_guard guard(shared_->lock);
            sink = shared_->sink;
        }
        shared_->result.store(0);
        if (sink) sink(kAnswerNoCancel);
        return;
    }
    TAskForm* form = Form();
    if (!form) {
        // The form is built outside formLock_; only publishing the pointer takes the lock.
        form = new TAskForm(shared_);
        std::lock_guard guard(formLock_);
        form_ = form;
    }
    form->Open();
}

// Safe to call from any thread: the hide is queued to the form's thread when needed.
void TAskDialogWindow::Hide() { HideOnItsThread(QPointer<QWidget>(Form())); }

// Returns a copy taken under the lock, because the form may be writing the text.
std::u16string TAskDialogWindow::Answer() const {
    std::lock_guard guard(shared_->lock);
    return shared_->answer;
}

}  // namespace calvex
