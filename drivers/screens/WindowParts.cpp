/*
 * Shared builders and writers for the board windows. The Make functions create named widgets owned
 * by the given parent, and the label writers skip updates that would change nothing. The Take
 * functions read a typed value and hold it to range. They then either rewrite the edit or raise a
 * warning box through TBoardWindow::Warn.
 */
#include "screens/WindowParts.h"

#include "screens/BoardWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <limits>

#include "io/QtxPowerSupply.h"
#include "platform/Text.h"
#include "screens/HandInput.h"
#include "widgets/CaptionDrag.h"

namespace calvex {

QString Named(const char* format, int n) { return QString::asprintf(format, n); }

// Thousandths become whole units: 1500 with "V" gives "1.500 V".
QString ThousandthsWithUnit(int32_t value, const char* unit) {
    return QString::fromStdString(platform::Format("%0.3f %s", value * 0.001, unit));
}

QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // An empty name leaves the label unnamed; the other builders always set the name they are
    // given.
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

QLineEdit* MakeDigitsEdit(const QString& name, const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    // The validator is parented to the edit, so it is deleted with it; "[0-9]*" also accepts an
    // empty text.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

void ReturnPresses(QLineEdit* edit, QAbstractButton* set) {
    // Return clicks this particular button directly, so it fires even when another button is the
    // dialog default.
    QObject::connect(edit, &QLineEdit::returnPressed, set, &QAbstractButton::click);
}

TCaptionBar MakeCaptionBar(QWidget* window, QLabel* caption) {
    auto* bar = new QWidget(window);
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Highlight);
    caption->setObjectName(QStringLiteral("ScreenCaption"));
    caption->setForegroundRole(QPalette::HighlightedText);
    auto* close = MakeButton(QStringLiteral("CloseBtn"), QStringLiteral("X"), bar);
    close->setFlat(true);
    close->setAutoDefault(false);
    auto* layout = new QHBoxLayout(bar);
    layout->addWidget(caption, 1);
    layout->addWidget(close);
    // The drag object is owned by the window and watches the window, bar and caption; no pointer
    // to it is kept.
    new TCaptionDrag(window, {window, bar, caption});
    return {bar, close};
}

QLineEdit* MakeReadOnly(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(60);
    edit->setMaximumWidth(80);
    return edit;
}

void SetLabelText(QLabel* label, const QString& text) {
    // An unchanged text is not set again, so a periodic update repaints only the labels whose text
    // differs.
    if (label->text() != text) label->setText(text);
}

void ShowSupplyState(QLabel* label, int32_t state) {
    // Any state other than the three named ones shows "Off" in the normal colour.
    QString text = QStringLiteral("Off");
    bool fault = false;
    switch (state) {
    case TQtxPowerSupply::kOn: text = QStringLiteral("On"); break;
    case TQtxPowerSupply::kOverload: text = QStringLiteral("OverLoad"), fault = true; break;
    case TQtxPowerSupply::kInputTooLow: text = QStringLiteral("Input voltage too low"), fault = true; break;
    default: break;
    }
    SetLabelText(label, text);
    QPalette palette = label->palette();
    // A non-fault state takes the default palette's text colour, so a label that turned red goes
    // back to normal once the fault clears.
    palette.setColor(QPalette::WindowText, fault ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
    label->setPalette(palette);
}

QString PowerLimitText(bool limited, int32_t watts) {
    return limited ? QStringLiteral("Power is limited to %1 W").arg(watts) : QString();
}

void ShowRefusal(QWidget* parent, const QString& text) { TBoardWindow::Warn(parent, text); }

QString FullScaleRefusal(const QString& typed) {
    // The stated upper bound is the int32 maximum, 2147483647 mA.
    return QStringLiteral("A full-scale current of %1 mA cannot be sent: the board takes 0 to %2 mA. Nothing was sent.")
        .arg(typed)
        .arg(std::numeric_limits<int32_t>::max());
}

void ReserveWidth(QLabel* label, const QString& widest) {
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest));
}

int32_t TakeByteField(QLineEdit* edit, int32_t fallback) {
    // The edit is rewritten with the value actually used, so text that is not a number shows the
    // fallback afterwards.
    const int32_t value = HeldInteger(edit->text().toStdString(), 0, kMaxByteField).value_or(fallback);
    edit->setText(QString::number(value));
    return value;
}

std::optional<int32_t> TakeThousandths(QLineEdit* edit, int32_t lo, int32_t hi, const char* units) {
    const std::optional<int32_t> value = ThousandthsOfText(edit->text().toStdString(), lo, hi);
    // On refusal the edit keeps the typed text, and the warning opens over the edit's top-level
    // window.
    if (!value)
        ShowRefusal(edit->window(),
                    QStringLiteral("\"%1\" is not a number of %2. Nothing was sent.").arg(edit->text(), units));
    return value;
}

}  // namespace calvex
