// A question asked because a test runs ("Abort the currently running
// test?") is about what is true when it is answered: once the run ends on
// its own while the box is open, the box goes and the action goes on as it
// would without a run.
#pragma once

#include <QObject>
#include <QString>

// Told on the GUI thread when a running test has ended, whatever ended it.
class TRunEndNotice : public QObject {
    Q_OBJECT
signals:
    void ended();
};

// Asks `text` with Yes and No, No the default. True when the person says
// Yes, or when `runEnds` tells the run's end while the box is open (the
// question is then withdrawn unanswered); false on No. Without a notice
// the question is asked as any other.
bool AgreedWhileTestRuns(const QString& text, const TRunEndNotice* runEnds);
