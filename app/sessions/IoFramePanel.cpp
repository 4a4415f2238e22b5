/*
 * Tracks whether any widget besides its own caption label sits in the panel. Every child added or
 * removed makes childEvent show the caption only while no such widget is left, and emit
 * controlsChanged.
 */
#include "sessions/IoFramePanel.h"

#include <QChildEvent>
#include <QLabel>
#include <QVBoxLayout>

TIoFramePanel::TIoFramePanel(const QString& caption, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IoFramePanel"));
    caption_ = new QLabel(caption, this);
    caption_->setObjectName(QStringLiteral("IoFrameCaption"));
    caption_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption_);
}

// A driver's controls come and go as widgets placed in the panel.
void TIoFramePanel::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // caption_ is still null while the caption label itself is being attached in the constructor,
    // so that first event is skipped; polish events change nothing and are ignored too.
    if (caption_ == nullptr || !(event->added() || event->removed())) return;
    caption_->setVisible(!HoldsControls());
    emit controlsChanged();
}

bool TIoFramePanel::HoldsControls() const {
    for (QObject* child : children())
        if (child != caption_ && child->isWidgetType()) return true;
    return false;
}
