// Small builders and writers the board windows share: named controls, and
// label writes that repaint only what changed.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace calvex {

QString Named(const char* format, int n);
// "%0.3f <unit>" of thousandths (mV, mA).
QString ThousandthsWithUnit(int32_t value, const char* unit);
QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent);
QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent);
// An edit that takes digits only, typed or pasted.
QLineEdit* MakeDigitsEdit(const QString& name, const QString& text, QWidget* parent);
QLineEdit* MakeReadOnly(const QString& name, QWidget* parent);
// Return in `edit` presses `set`, the button of the edit's own row, whichever
// button another edit made the default.
void ReturnPresses(QLineEdit* edit, QAbstractButton* set);

// The caption bar of a borderless screen ("Panel1"): the caption in the
// highlight colours and a flat "X" button ("CloseBtn"); dragging the bar or
// the caption moves `window`. The caller places the bar and connects the
// button.
struct TCaptionBar {
    QWidget* bar;
    QPushButton* close;
};
TCaptionBar MakeCaptionBar(QWidget* window, QLabel* caption);
void SetLabelText(QLabel* label, const QString& text);
// A supply's state: "Off", "On", "OverLoad" (red), "Input voltage too low" (red).
void ShowSupplyState(QLabel* label, int32_t state);
// The power label of a supply: "Power is limited to %d W" while limited.
QString PowerLimitText(bool limited, int32_t watts);
// The receive threshold and time-out each travel in one byte.
inline constexpr int32_t kMaxByteField = 255;
// A one-byte field typed in `edit`, held to 0..255 (`fallback` when it is
// not a number) rather than cut to its low bits; the edit then shows what
// goes out.
int32_t TakeByteField(QLineEdit* edit, int32_t fallback);
// The thousandths of the number of `units` ("volts") typed in `edit`, a
// decimal comma read as the point, held to [lo, hi]. Any other text gives
// none and is refused in a warning box: nothing is to be sent, and the
// caller asks its window whether it was discarded meanwhile.
std::optional<int32_t> TakeThousandths(QLineEdit* edit, int32_t lo, int32_t hi, const char* units);
// A typed value that was refused, and so not sent, told in a warning box.
void ShowRefusal(QWidget* parent, const QString& text);
// The refusal of a supply's full-scale calibration current, as typed.
QString FullScaleRefusal(const QString& typed);
// Keeps `label` as wide as `widest` needs, so that a longer text moves
// nothing beside it.
void ReserveWidth(QLabel* label, const QString& widest);

}  // namespace calvex
