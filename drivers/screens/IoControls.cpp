/*
 * Turns the board's I/O object updates into widget changes. Each view writes only to the Qt
 * controls it was built with. Most act on row 0 alone; the counter also uses the rows TQtxCounter
 * names. Text goes through the local SetText helpers, which compare before writing, and the track
 * bar is moved with its signals blocked, so showing a value does not feed a change back to the
 * board.
 */
#include "screens/IoControls.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include "io/QtxInputs.h"

namespace calvex {

// The length is passed explicitly because a string_view need not end in a null character.
QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

// Writes only what changed, so an update that changes nothing repaints nothing.
void SetText(QLabel* label, const QString& text) {
    if (label != nullptr && label->text() != text) label->setText(text);
}

void SetText(QLineEdit* edit, const QString& text) {
    if (edit != nullptr && edit->text() != text) edit->setText(text);
}

}  // namespace

void TCheckView::ShowName(std::u16string_view name) { box_->setText(ToQString(name)); }

void TCheckView::ShowChecked(int row, bool checked) {
    // setChecked does not emit clicked, so a state shown here does not reach the windows' clicked
    // handlers, which send to the board.
    if (row == 0 && box_->isChecked() != checked) box_->setChecked(checked);
}

void TValueView::ShowName(std::u16string_view name) { SetText(caption_, ToQString(name)); }

void TValueView::ShowText(int row, std::u16string_view text) {
    if (row == 0) SetText(value_, ToQString(text));
}

void TTrackView::ShowName(std::u16string_view name) { SetText(caption_, ToQString(name)); }

void TTrackView::ShowText(int row, std::u16string_view text) {
    if (row == 0) SetText(value_, ToQString(text));
}

void TTrackView::ShowLevel(int row, int32_t level) {
    // A bar the user is dragging is left alone so the shown level does not jump under the mouse.
    // The blocker stops valueChanged, so the level is not sent back through the window's
    // valueChanged handler.
    if (row != 0 || bar_->value() == level || bar_->isSliderDown()) return;
    const QSignalBlocker quiet(bar_);
    bar_->setValue(level);
}

void TCounterView::ShowName(std::u16string_view name) { SetText(c_.caption, ToQString(name)); }

void TCounterView::ShowText(int row, std::u16string_view text) {
    switch (row) {
    case 0: SetText(c_.value, ToQString(text)); break;
    case TQtxCounter::kModeLabel: SetText(c_.mode, ToQString(text)); break;
    case TQtxCounter::kEdgeLabel: SetText(c_.edge, ToQString(text)); break;
    default: break;
    }
}

void TCounterView::ShowUnit(int row, std::u16string_view unit) {
    if (row == 0) SetText(c_.unit, ToQString(unit));
}

void TCounterView::ShowVisible(int row, bool visible) {
    // The reset button follows the count row's visibility: it is enabled exactly when that row is
    // visible.
    if (row == TQtxCounter::kCountControl && c_.reset != nullptr) c_.reset->setEnabled(visible);
}

}  // namespace calvex
