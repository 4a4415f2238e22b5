// Answers the program's real message boxes as a person does: while a box's
// own event loop runs, a timer finds it once it is the active window, notes
// its text and whether its text fits, and clicks the button of the next
// answer. It also notes how many boxes were open at once. The Qt prompt
// service is in use while it lives.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <vector>

#include "base/PromptService.h"

class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(std::deque<QMessageBox::StandardButton> answers = {})
        : answers_(std::move(answers)), previous_(&PromptService::Current()) {
        PromptService::SetCurrent(&service_);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    ~MessageBoxAnswerer() { PromptService::SetCurrent(previous_); }
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    void Answer(std::deque<QMessageBox::StandardButton> answers) { answers_ = std::move(answers); }
    // The text of every box shown, in order.
    const std::vector<QString>& Texts() const { return texts_; }
    int MostOpenAtOnce() const { return mostOpen_; }
    // Boxes whose text was taller or wider than its label.
    int CutOff() const { return cutOff_; }
    void Clear() {
        texts_.clear();
        mostOpen_ = 0;
        cutOff_ = 0;
    }

private:
    void Look() {
        // The window manager's part: the window a box came from is active again once it is gone.
        if (returnTo_ && !QApplication::activeModalWidget() && !returnTo_->isActiveWindow()) {
            returnTo_->activateWindow();
            returnTo_ = nullptr;
        }
        int open = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++open;
        mostOpen_ = std::max(mostOpen_, open);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == answered_) return;
        if (!box->isActiveWindow()) {
            box->activateWindow();  // the window manager's part again: the top box has the focus
            return;
        }
        answered_ = box;
        if (box->parentWidget()) returnTo_ = box->parentWidget()->window();
        texts_.push_back(box->text());
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            const QSize needed = label->sizeHint();
            const int height = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : needed.height();
            if (label->height() < height || (!label->wordWrap() && label->width() < needed.width())) ++cutOff_;
        }
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        }
        QAbstractButton* button = box->button(answer);
        if (!button) button = box->buttons().value(0);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::deque<QMessageBox::StandardButton> answers_;
    PromptService* previous_;
    QtPromptService service_;
    QTimer timer_;
    QPointer<QMessageBox> answered_;
    QPointer<QWidget> returnTo_;
    std::vector<QString> texts_;
    int mostOpen_ = 0;
    int cutOff_ = 0;
};
