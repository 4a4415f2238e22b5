// Answers the program's real message boxes as a person does: every box that
// shows is counted, and once its own event loop runs the next answer's
// button is clicked. An answer may first do something while the box is
// open (a session that ends behind it).
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include "base/PromptService.h"

class MessageBoxClicker : public QObject {
public:
    struct Answer {
        QMessageBox::StandardButton button;
        std::function<void()> whileOpen = {};
    };

    // The real boxes take over from any recording service until the end of
    // the test.
    MessageBoxClicker() {
        PromptService::SetCurrent(nullptr);
        qApp->installEventFilter(this);
    }
    ~MessageBoxClicker() override { qApp->removeEventFilter(this); }

    // A box with no answer left is counted and closed with Escape, so that
    // a question nobody expected fails the test instead of holding it up.
    std::deque<Answer> answers;
    std::vector<QString> texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box == nullptr || event->type() != QEvent::Show) return false;
        texts.push_back(box->text());
        if (answers.empty()) {
            QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Escape); });
            return false;
        }
        Answer answer = answers.front();
        answers.pop_front();
        // Posted now, run by the box's own loop once it is executing.
        QTimer::singleShot(0, box, [box, answer] {
            if (answer.whileOpen) answer.whileOpen();
            if (QAbstractButton* button = box->button(answer.button)) QTest::mouseClick(button, Qt::LeftButton);
        });
        return false;
    }
};
