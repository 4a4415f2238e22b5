/*
 * Implements the shared board window: the caption bar with its close button, the status panels,
 * the silence mark, and the 100 ms screen update that runs between showEvent and hideEvent. Each
 * tick refreshes the silence mark before calling the subclass's ScreenUpdate. Discard and Warn
 * together keep the window alive while any of its warning boxes is in its modal loop: Warn counts
 * the open boxes, Discard ends them unanswered, and the last Warn to return schedules the
 * deletion.
 */
#include "screens/BoardWindow.h"

#include "screens/SilenceMark.h"
#include "widgets/CaptionDrag.h"

#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

namespace calvex {

TWarningQuestion& WarningQuestion() {
    // A function-local static, so tests can replace the question through the returned reference;
    // the default returns true only for Yes.
    static TWarningQuestion ask = [](QWidget* parent, const QString& text) {
        return TBoardWindow::Warn(parent, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    return ask;
}

TBoardWindow::TBoardWindow(const QString& caption, int statusPanels, TQtxDriver& board)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      formCaption_(new QLabel(caption)),
      statusBar_(new QStatusBar(this)),
      captionPanel_(new QWidget(this)),
      pages_(new QTabWidget(this)) {
    setWindowTitle(caption);
    captionPanel_->setObjectName(QStringLiteral("CaptionPanel"));
    formCaption_->setObjectName(QStringLiteral("FormCaption"));
    formCaption_->setTextFormat(Qt::PlainText);
    pages_->setObjectName(QStringLiteral("ControlPage"));
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    captionPanel_->setAutoFillBackground(true);
    captionPanel_->setBackgroundRole(QPalette::Highlight);
    formCaption_->setForegroundRole(QPalette::HighlightedText);
    QFont bold = formCaption_->font();
    bold.setBold(true);
    formCaption_->setFont(bold);

    auto* captionLayout = new QHBoxLayout(captionPanel_);
    captionLayout->setContentsMargins(8, 4, 8, 4);
    captionLayout->addWidget(formCaption_);
    captionLayout->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("X"), captionPanel_);
    close->setObjectName(QStringLiteral("CloseBtn"));
    close->setFlat(true);
    close->setFixedWidth(28);
    captionLayout->addWidget(close);
    // Close only hides the window; the core still owns it and may show it again.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);

    for (int i = 0; i < statusPanels; ++i) {
        auto* panel = new QLabel(statusBar_);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setTextFormat(Qt::PlainText);
        panel->setMinimumWidth(60);
        // One line each: a panel text may end in a line break.
        panel->setFixedHeight(panel->fontMetrics().height());
        panel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        statusBar_->addWidget(panel, 1);
        panels_.push_back(panel);
    }
    // The silence mark greys whatever this lambda returns when it asks: the readings found in the
    // pages plus every status panel.
    silence_ = std::make_unique<TSilenceMark>(board, statusBar_, [this] {
        std::vector<QWidget*> readings = ReadingsIn(pages_);
        readings.insert(readings.end(), panels_.begin(), panels_.end());
        return readings;
    });
    statusBar_->addPermanentWidget(silence_->Label());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(captionPanel_);
    layout->addWidget(pages_, 1);
    layout->addWidget(statusBar_);

    new TCaptionDrag(this, {captionPanel_, formCaption_});
    // The timer is only configured here; showEvent starts it and hideEvent stops it.
    screenUpdate_.setInterval(kScreenUpdateMs);
    connect(&screenUpdate_, &QTimer::timeout, this, &TBoardWindow::UpdateScreen);
}

TBoardWindow::~TBoardWindow() = default;

namespace {

// Walks up the parent chain, so a box asked from any nested widget is counted against its window;
// null for widgets outside a board window.
TBoardWindow* BoardWindowOf(QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget())
        if (auto* window = qobject_cast<TBoardWindow*>(widget)) return window;
    return nullptr;
}

}  // namespace

void TBoardWindow::Discard() {
    discarded_ = true;
    // Nothing reads the core from here on.
    screenUpdate_.stop();
    // Page timers are stopped as well as the screen update, so none of them fires into the
    // released core.
    for (QTimer* timer : findChildren<QTimer*>()) timer->stop();
    // With no box in its loop the window is deleted at once; otherwise the boxes are ended and the
    // last Warn to return deletes it.
    if (openBoxes_ == 0) {
        delete this;
        return;
    }
    // done() with NoButton ends each box's exec, so Warn sees discarded_ and returns NoButton.
    for (QMessageBox* box : findChildren<QMessageBox*>()) box->done(QMessageBox::NoButton);
}

QMessageBox::StandardButton TBoardWindow::Warn(QWidget* parent, const QString& text,
                                               QMessageBox::StandardButtons buttons) {
    TBoardWindow* window = BoardWindowOf(parent);
    // The count rises before exec and drops after it, so Discard knows a nested loop is still
    // running.
    if (window != nullptr) ++window->openBoxes_;
    auto answer = QMessageBox::NoButton;
    {
        // The box is scoped so that it is destroyed before the count drops and the window may go.
        QMessageBox box(QMessageBox::Warning, QString(), text, buttons, parent);
        answer = static_cast<QMessageBox::StandardButton>(box.exec());
    }
    if (window == nullptr) return answer;
    --window->openBoxes_;
    if (!window->discarded_) return answer;
    // What called the box returns through the window's widgets: it goes after.
    if (window->openBoxes_ == 0) window->deleteLater();
    return QMessageBox::NoButton;
}

void TBoardWindow::UpdateScreen() {
    silence_->Update();
    ScreenUpdate();
}

void TBoardWindow::Show() {
    // From another thread the call is queued onto the window's thread and runs again there, where
    // the discarded check is made.
    if (QThread::currentThread() == thread()) {
        if (discarded_) return;
        show();
        raise();
    } else {
        QMetaObject::invokeMethod(
            this, [this] { Show(); }, Qt::QueuedConnection);
    }
}

QString TBoardWindow::Caption() const { return formCaption_->text(); }

QString TBoardWindow::StatusText(int panel) const {
    return panel >= 0 && panel < static_cast<int>(panels_.size()) ? panels_[static_cast<size_t>(panel)]->text()
                                                                  : QString();
}

void TBoardWindow::SetStatusText(int panel, const QString& text) {
    if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
    QLabel* label = panels_[static_cast<size_t>(panel)];
    // The text is set only when it changed, so a tick that repeats the same text causes no
    // repaint.
    if (label->text() != text) label->setText(text);
}

void TBoardWindow::MakeDefault(QWidget* button, const std::vector<QWidget*>& group) {
    for (QWidget* other : group)
        if (auto* push = qobject_cast<QPushButton*>(other)) push->setDefault(other == button);
}

void TBoardWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    OnShown(true);
    // An immediate refresh makes the silence state right before the first tick, which comes 100 ms
    // later.
    silence_->Update();
    screenUpdate_.start();
}

void TBoardWindow::hideEvent(QHideEvent* event) {
    screenUpdate_.stop();
    // A discarded window is hidden without telling the subclass, whose core is gone.
    if (!discarded_) OnShown(false);
    QWidget::hideEvent(event);
}

}  // namespace calvex
