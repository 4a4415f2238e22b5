// The program's message box: Return takes the default button a question
// names, never the box's first button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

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

}  // namespace
