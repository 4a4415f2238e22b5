// The program's message box: Return takes the default button a question
// names, never the box's first button; a box shown over a window that goes
// while the box's loop runs ends as cancelled, and the program goes on; a
// long name or path is shortened in its middle to fit the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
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

// A name or path longer than a line (a refused 300-character entry, a deep
// folder) is shortened in its middle to half the screen's width, and a text
// that would wrap to more than half the screen's height loses the middle of
// its longest paragraph, beside a short text and a sentence of many short
// words that keep their box as they were. Both ends of the text stay, no
// invisible character is added, and the box stays within the screen.
TEST(PromptService, ALongNameOrPathIsShortenedInItsMiddleInsideTheScreen) {
    constexpr QChar kBreak(0x200B);
    const QChar kElision(0x2026);
    const QString longPath = QStringLiteral("/srv/ordwin/data/xxxxxxxxxxxx") + QStringLiteral("/PCBs/") +
                             QString(90, QLatin1Char('D')) + QStringLiteral("/Supplies.tdl");
    QString deepPath;
    for (int i = 0; i < 20; ++i) deepPath += QLatin1Char('/') + QString(200, QLatin1Char('a' + i));
    const struct {
        QString text;
        bool shortened;
    } cases[] = {
        {QStringLiteral("Short."), false},
        {QStringLiteral("The PCB cannot be imported:\nThe file '") + QString(300, QLatin1Char('L')) +
             QStringLiteral(".tts' is too long (more than 255 bytes as UTF-8)."),
         true},
        {QStringLiteral("Cannot create '") + longPath + QStringLiteral("'.\nPlease select another directory"), true},
        {QStringLiteral("word ").repeated(120), false},
        {QStringLiteral("Cannot create '") + deepPath + QStringLiteral("/Supplies.tdl'."), true},
        {QStringLiteral("Cannot create '") + QStringLiteral("/a folder").repeated(800) + QStringLiteral("'."), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString() + " (" + std::to_string(c.text.size()) + " characters)");
        auto window = std::make_unique<QWidget>();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        const QRect area = window->screen()->availableGeometry();
        QRect frame;
        int labelWidth = 0;
        MessageBoxAnswerer boxes;
        boxes.Answer({{QMessageBox::Ok, [&] {
                           const QWidget* box = QApplication::activeModalWidget();
                           frame = box->frameGeometry();
                           labelWidth = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->width();
                       }}});
        QtPromptService service;
        service.Show(PromptService::Icon::Error, QString(), c.text, Buttons::Ok);
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_LE(frame.width(), area.width()) << "the box grows past the screen's width";
        EXPECT_LE(frame.height(), area.height()) << "the box grows past the screen's height";
        EXPECT_LE(labelWidth, area.width() / 2) << "the box grows past half the screen";
        EXPECT_EQ(boxes.CutOff(), 0) << "the text is cut at the box's edge";
        const QString shown = boxes.Texts()[0];
        EXPECT_FALSE(shown.contains(kBreak)) << "an invisible character in the box's text";
        if (!c.shortened) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        EXPECT_TRUE(shown.contains(kElision));
        EXPECT_LT(shown.size(), c.text.size());
        EXPECT_TRUE(shown.startsWith(c.text.left(10))) << shown.left(40).toStdString();
        EXPECT_TRUE(shown.endsWith(c.text.right(2))) << shown.right(40).toStdString();
    }
}

}  // namespace
