/*
 * Shows a frameless notice window whose single OK button hides it again. Show() may be called from
 * any thread, and the first showEvent centres the window on the main window.
 */
#include "screens/QtxDummyWindow.h"

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "widgets/Placement.h"

namespace calvex {

TQtxDummyWindow::TQtxDummyWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      message_(new QLabel(QStringLiteral("No tester hardware found!"), this)),
      button1_(new QPushButton(QStringLiteral("OK"), this)) {
    setWindowTitle(QStringLiteral("Marnox"));
    message_->setAlignment(Qt::AlignCenter);
    button1_->setObjectName(QStringLiteral("Button1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(button1_, 0, Qt::AlignCenter);
    connect(button1_, &QPushButton::clicked, this, &TQtxDummyWindow::Button1Click);
}

void TQtxDummyWindow::Show() {
    // Widgets may only be touched on their own thread, so a call from elsewhere posts show() to
    // this object's event loop and returns before the window appears.
    if (QThread::currentThread() == thread()) {
        show();
    } else {
        QMetaObject::invokeMethod(this, &QWidget::show, Qt::QueuedConnection);
    }
}

// Centred on the main window when first shown; where the user puts it after
// that, it stays.
void TQtxDummyWindow::showEvent(QShowEvent* event) {
    if (!placed_) CentreOnMainWindow(this);
    placed_ = true;
    QWidget::showEvent(event);
}

void TQtxDummyWindow::Button1Click() { hide(); }

}  // namespace calvex
