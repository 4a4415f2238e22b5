/*
 * Runs one job on a worker thread behind a frameless dialog with a caption, a message line, a
 * progress bar and a Cancel button. The worker is built in the constructor but starts only when
 * the dialog is shown, or at once when Run asks for neither modality nor visibility. Setters
 * change a locked Shown copy, and worker updates reach the widgets through at most one pending
 * queued ShowPending. When the job returns, NotifyDone posts a message whose handler closes the
 * dialog, and every close path waits for the worker first.
 */
#include "widgets/ProgressForm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include "widgets/CaptionDrag.h"

namespace {

constexpr int kClientWidth = 360;
constexpr int kClientHeight = 182;
constexpr int kCaptionHeight = 43;
constexpr int kBarWidth = 320;

}  // namespace

TProgress::TProgress(QWidget* owner, Job job)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      closeMessage_(platform::RegisterWindowMessage("Wm_close_progress")),
      closeWindow_([this](const platform::WindowMsg& msg) { OnMessage(msg); }) {
    setObjectName(QStringLiteral("Progress"));
    setWindowTitle(QStringLiteral("Progress"));
    // Every close, including the one posted when the job ends, deletes the dialog.
    setAttribute(Qt::WA_DeleteOnClose);

    CaptionPanel = new QFrame(this);
    CaptionPanel->setObjectName(QStringLiteral("CaptionPanel"));
    CaptionPanel->setFrameShape(QFrame::StyledPanel);
    CaptionPanel->setFixedHeight(kCaptionHeight);
    CaptionPanel->setAutoFillBackground(true);
    CaptionPanel->setBackgroundRole(QPalette::Highlight);
    Title = new QLabel(CaptionPanel);
    Title->setObjectName(QStringLiteral("Title"));
    Title->setForegroundRole(QPalette::HighlightedText);
    QFont bold = Title->font();
    bold.setBold(true);
    Title->setFont(bold);
    auto* caption = new QVBoxLayout(CaptionPanel);
    caption->addWidget(Title);
    // The dialog has no frame: it is dragged by its caption.
    new calvex::TCaptionDrag(this, {CaptionPanel, Title});

    MainPanel = new QFrame(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    Info = new QLabel(MainPanel);
    Info->setObjectName(QStringLiteral("Info"));
    ProgressBar = new QProgressBar(MainPanel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setFixedWidth(kBarWidth);
    ProgressBar->setTextVisible(false);
    // The bar starts at the Shown defaults, 0 to 100, until the job sets its own range.
    ProgressBar->setRange(shown_.minimum, shown_.maximum);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), MainPanel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    auto* body = new QVBoxLayout(MainPanel);
    body->addWidget(Info);
    body->addWidget(ProgressBar, 0, Qt::AlignHCenter);
    body->addStretch();
    body->addWidget(CancelBtn, 0, Qt::AlignHCenter);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->setSizeConstraint(QLayout::SetNoConstraint);
    form->addWidget(CaptionPanel);
    form->addWidget(MainPanel, 1);
    resize(kClientWidth, kClientHeight);
    designedHeight_ = height();
    designedWidth_ = width();

    // The worker is only created here; NotifyDone, given as its second callback, posts the close
    // request.
    worker_ = std::make_unique<TWorkerThread>(
        [this, job = std::move(job)](TWorkerThread& worker) {
            if (job) job(worker, *this);
        },
        [this] { NotifyDone(); });
}

TProgress::~TProgress() { FormCloseQuery(); }

void TProgress::Run(bool modal, bool visible) {
    if (!modal && !visible) {
        if (worker_) worker_->Start();
        return;
    }
    if (visible)
        resize(designedWidth_, designedHeight_);
    else
        resize(1, 1);
    // Centred on its screen's available area, at whichever size was just set.
    if (QScreen* shownOn = screen()) move(shownOn->availableGeometry().center() - rect().center());
    if (modal)
        exec();
    else
        show();
}

template <typename Change>
void TProgress::Update(Change change) {
    // Decided on each call, since the setters may run on the worker or on the GUI thread.
    const bool onGuiThread = QThread::currentThread() == thread();
    bool queue = false;
    {
        std::lock_guard hold(shownLock_);
        change(shown_);
        // refreshQueued_ is set and cleared under the lock, so a burst of worker updates queues
        // one ShowPending, and an update after ShowPending took its copy queues a fresh one.
        queue = !onGuiThread && !refreshQueued_;
        if (queue) refreshQueued_ = true;
    }
    if (onGuiThread)
        ShowPending();
    else if (queue)
        // Dropped by Qt when the dialog is gone first.
        QMetaObject::invokeMethod(
            this, [this] { ShowPending(); }, Qt::QueuedConnection);
}

void TProgress::SetTitle(const QString& text) {
    Update([&](Shown& s) { s.title = text; });
}

void TProgress::SetInfo(const QString& text) {
    Update([&](Shown& s) { s.info = text; });
}

void TProgress::SetRange(int minimum, int maximum) {
    Update([&](Shown& s) {
        s.minimum = minimum;
        s.maximum = maximum;
    });
}

void TProgress::SetPosition(int position) {
    Update([&](Shown& s) { s.position = position; });
}

// GUI thread: shows the latest values; updates made meanwhile are merged.
void TProgress::ShowPending() {
    // Copying under the lock and setting the widgets after it keeps the worker from waiting on
    // widget updates.
    Shown now;
    {
        std::lock_guard hold(shownLock_);
        now = shown_;
        refreshQueued_ = false;
    }
    Title->setText(now.title);
    Info->setText(now.info);
    ProgressBar->setRange(now.minimum, now.maximum);
    ProgressBar->setValue(now.position);
}

void TProgress::NotifyDone() { platform::PostMessage(closeWindow_.Handle(), closeMessage_, 0, 0); }

void TProgress::OnMessage(const platform::WindowMsg& msg) {
    // Other messages reaching this window are ignored.
    if (msg.message == closeMessage_) close();
}

void TProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The job starts only once the dialog is shown, on the visible and the modal Run paths alike.
    if (worker_) worker_->Start();
}

// Closing always succeeds, but waits for the job to return first.
void TProgress::FormCloseQuery() {
    if (!worker_) return;
    // After Terminate and WaitFor the worker is dropped, so the next call from closeEvent, done or
    // the destructor returns at once.
    worker_->Terminate();
    worker_->WaitFor();
    worker_.reset();
}

void TProgress::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    QDialog::closeEvent(event);
}

void TProgress::done(int result) {
    // accept and reject end here, so a dialog run by exec also waits for the job before exec
    // returns.
    FormCloseQuery();
    QDialog::done(result);
}

// The button's result is Cancel: the dialog closes once the job returns.
void TProgress::CancelBtnClick() {
    if (worker_) {
        // Disabled so the button cannot be pressed again while reject waits for the job through
        // done.
        CancelBtn->setEnabled(false);
        worker_->Terminate();
    }
    reject();
}
