/*
 * Sets the edit's maximum length to the larger of the typing limit and the current length on each
 * user edit; ShowReceived raises it first.
 */
#include "widgets/TypingLimit.h"

#include <QLineEdit>
#include <algorithm>

TTypingLimit::TTypingLimit(QLineEdit* edit, int limit) : QObject(edit), edit_(edit), limit_(limit) {
    edit_->setMaxLength(limit_);
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) { Fit(text.size()); });
}

void TTypingLimit::Fit(qsizetype length) { edit_->setMaxLength(std::max(limit_, static_cast<int>(length))); }

void TTypingLimit::ShowReceived(QLineEdit* edit, const QString& text) {
    // setText truncates to the maximum length, so the limit grows before the text is set.
    if (auto* limit = edit->findChild<TTypingLimit*>(QString(), Qt::FindDirectChildrenOnly)) limit->Fit(text.size());
    edit->setText(text);
}
