/*
 * A label that emits clicked on a left-button release, with a tooltip and a pointing-hand cursor.
 */
#include "widgets/ClickLabel.h"

#include <QMouseEvent>

TClickLabel::TClickLabel(const QString& text, const QString& hint, QWidget* parent) : QLabel(text, parent) {
    setToolTip(hint);
    setCursor(Qt::PointingHandCursor);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the label, after dragging away, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}
