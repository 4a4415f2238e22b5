// The program's message box: Return takes the default button a question
// names, never the box's first button; a box shown over a window that goes
// while the box's loop runs ends as cancelled, and the program goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "MessageBoxAnswerer.h"
#include "base/PromptService.h"

namespace {

using Answer = PromptService::Answer;
using Buttons = PromptService::Buttons;

// Presses Return in the message box once it shows.
PromptService::Answer AnswerWithReturn(Buttons buttons, std::optional<Answer> defaultButton) {
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                QTest::keyClick(box, Qt::Key_Return);
    });
    QtPromptService service;
    return service.Show(PromptService::Icon::Question, QString(), QStringLiteral("Go on?"), buttons, defaultButton);
}

TEST(PromptService, ReturnTakesTheNamedDefaultButton) {
    struct Case {
        Buttons buttons;
        Answer defaultButton;
    };
    for (const Case& c : {Case{Buttons::YesNo, Answer::No}, Case{Buttons::YesNo, Answer::Yes},
                          Case{Buttons::OkCancel, Answer::Cancel}, Case{Buttons::OkCancel, Answer::Ok}})
        EXPECT_EQ(AnswerWithReturn(c.buttons, c.defaultButton), c.defaultButton) << static_cast<int>(c.defaultButton);
}

// The window the person works in (a board window) is active when the box
// shows, and is deleted while the box waits for its answer: the box goes
// with it, its loop ends, and the question counts as cancelled. Beside
// each, the window stays and the box is answered by its button.
TEST(PromptService, ABoxWhoseWindowGoesUnderItEndsCancelled) {
    const struct {
        Buttons buttons;
        QMessageBox::StandardButton pressed;
        Answer answered;
        Answer cancelled;
    } cases[] = {
        {Buttons::Ok, QMessageBox::Ok, Answer::Ok, Answer::Ok},
        {Buttons::OkCancel, QMessageBox::Ok, Answer::Ok, Answer::Cancel},
        {Buttons::YesNo, QMessageBox::Yes, Answer::Yes, Answer::No},
        {Buttons::YesNoCancel, QMessageBox::Yes, Answer::Yes, Answer::Cancel},
    };
    for (const auto& c : cases) {
        for (const bool windowGoes : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.buttons)) +
                         (windowGoes ? ", window deleted" : ", answered"));
            auto window = std::make_unique<QWidget>();
            window->setWindowTitle(QStringLiteral("QTX80"));
            window->show();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            QPointer<QMessageBox> shown;
            MessageBoxAnswerer boxes;
            boxes.Answer({{c.pressed, [&window, &shown, windowGoes] {
                               shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                               if (windowGoes) window.reset();
                           }}});
            QtPromptService service;
            const Answer answer =
                service.Show(PromptService::Icon::Warning, QString(), QStringLiteral("Go on?"), c.buttons);
            EXPECT_EQ(answer, windowGoes ? c.cancelled : c.answered);
            EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Go on?")});
            EXPECT_TRUE(shown.isNull()) << "the box is gone once answered";
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_EQ(window == nullptr, windowGoes);
        }
    }
}

}  // namespace
