// What the three script dialogs share: where widgets may be made, hiding
// and deleting from any thread, placement, and the look an operator reads
// at arm's length.
#pragma once

#include <QColor>
#include <QPointer>

#include "widgets/Placement.h"

class QLabel;
class QPushButton;
class QString;
class QWidget;

namespace calvex {

// True on the thread of a QApplication: only there may a form be made.
bool OnGuiThread();
// Hides `widget` now on its own thread, else queued to it; a widget gone by
// then is skipped.
void HideOnItsThread(const QPointer<QWidget>& widget);
// Deletes `widget` now on its own thread, else later on it.
void DeleteOnItsThread(QWidget* widget);
// Makes the widget's background the colour.
void Paint(QWidget* widget, const QColor& colour);
// Text and buttons sized for reading at arm's length.
void UseOperatorFont(QWidget* widget, int points);
QPushButton* OperatorButton(const QString& text, const char* name, QWidget* parent);

}  // namespace calvex
