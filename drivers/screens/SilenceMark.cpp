/*
 * Shows and withdraws a board's silence mark. Update asks the board whether its link is up on each
 * screen update and calls Show only when the answer differs from the last one, so the label and
 * the greying change once per change of state. Show greys only the readings that are enabled at
 * that moment and later gives back exactly those, skipping any deleted meanwhile.
 */
#include "screens/SilenceMark.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "base/QtxDriver.h"

namespace calvex {

TSilenceMark::TSilenceMark(TQtxDriver& board, QWidget* labelParent, Readings readings)
    : board_(board),
      label_(new QLabel(QStringLiteral("Board not answering"), labelParent)),
      readings_(std::move(readings)) {
    label_->setObjectName(QStringLiteral("NotAnswering"));
    label_->setTextFormat(Qt::PlainText);
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label_->setPalette(palette);
    label_->hide();
}

void TSilenceMark::Update() {
    // Once the window has deleted the label, the mark does nothing at all.
    if (label_ == nullptr) return;
    const bool silent = !board_.IsConnected(0);
    // silent_ starts empty, so the first Update always either shows or hides the label.
    if (silent_ != silent) Show(silent);
}

void TSilenceMark::Show(bool silent) {
    silent_ = silent;
    label_->setVisible(silent);
    if (!silent) {
        for (const QPointer<QWidget>& widget : greyed_)
            if (widget != nullptr) widget->setEnabled(true);
        greyed_.clear();
        return;
    }
    for (QWidget* widget : readings_()) {
        if (!widget->isEnabled()) continue;
        widget->setEnabled(false);
        greyed_.emplace_back(widget);
    }
}

std::vector<QWidget*> ReadingsIn(const QWidget* root) {
    std::vector<QWidget*> readings;
    for (QLineEdit* edit : root->findChildren<QLineEdit*>())
        if (edit->isReadOnly()) readings.push_back(edit);
    for (QCheckBox* check : root->findChildren<QCheckBox*>())
        if (check->testAttribute(Qt::WA_TransparentForMouseEvents)) readings.push_back(check);
    return readings;
}

}  // namespace calvex
