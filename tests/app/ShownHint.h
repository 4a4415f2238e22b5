// The hint a person sees when the mouse rests on a widget: the pointer is
// moved onto it and the desktop's tool tip comes up after its delay.
#pragma once

#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include "PumpEvents.h"

// "" when no tip came up within `ms`.
inline QString HintShownOver(QWidget* widget, int ms = 3000) {
    // A tip still fading out is not the widget's.
    QToolTip::hideText();
    PumpUntil([] { return !QToolTip::isVisible(); }, ms);
    widget->window()->activateWindow();
    QTest::mouseMove(widget->window(), widget->window()->rect().topLeft() + QPoint(1, 1));
    QTest::mouseMove(widget);
    const QString shown = PumpUntil([] { return QToolTip::isVisible(); }, ms) ? QToolTip::text() : QString();
    QToolTip::hideText();
    PumpUntil([] { return !QToolTip::isVisible(); }, ms);
    return shown;
}
