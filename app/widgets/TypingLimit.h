// Limits what the user types into an edit while a longer value that the
// program shows (a value a device sent) stays whole: the edit's limit grows
// to the shown text and shrinks back, to no less than the typing limit, as
// the user shortens it.
#pragma once

#include <QObject>

class QLineEdit;
class QString;

class TTypingLimit : public QObject {
    Q_OBJECT
public:
    TTypingLimit(QLineEdit* edit, int limit);

    // Shows a received value whole in `edit` (which may have a limit).
    static void ShowReceived(QLineEdit* edit, const QString& text);

private:
    void Fit(qsizetype length);

    QLineEdit* edit_;
    int limit_;
};
