#include "screens/QtxDummyWindow.h"

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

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
    if (QThread::currentThread() == thread()) {
        show();
    } else {
        QMetaObject::invokeMethod(this, &QWidget::show, Qt::QueuedConnection);
    }
}

void TQtxDummyWindow::Button1Click() { hide(); }

}  // namespace calvex
