// Answers real message boxes as a person does: every box that shows is
// counted and its text noted; once its own event loop runs and it has the
// focus, the next answer's button is clicked. An answer may first do
// something while the box is open (a session that ends behind it). A box
// with no answer left, or without the answer's button, is closed with
// Escape, so that a question nobody expected fails the test instead of
// holding it up. The window a box came from is made active again once the
// box is gone, as a window manager does.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class MessageBoxAnswerer : public QObject {
public:
    struct Reply {
        Reply(QMessageBox::StandardButton button, std::function<void()> whileOpen = {})
            : button(button), whileOpen(std::move(whileOpen)) {}
        QMessageBox::StandardButton button;
        std::function<void()> whileOpen;
    };

    explicit MessageBoxAnswerer(std::deque<Reply> replies = {}) : replies_(std::move(replies)) {
        returnTimer_.setInterval(0);
        QObject::connect(&returnTimer_, &QTimer::timeout, this, [this] { ReturnFocus(); });
        qApp->installEventFilter(this);
    }
    ~MessageBoxAnswerer() override { qApp->removeEventFilter(this); }
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    // The answers for the next boxes, in order; replaces those not used.
    void Answer(std::deque<Reply> replies) { replies_ = std::move(replies); }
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box == nullptr || event->spontaneous()) return false;
        if (event->type() == QEvent::Show) Shown(box);
        if (event->type() == QEvent::Hide && box->parentWidget()) {
            returnTo_ = box->parentWidget()->window();
            returnTimer_.start();
        }
        return false;
    }

private:
    void Shown(QMessageBox* box) {
        texts_.push_back(box->text());
        int open = 1;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != box && qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++open;
        mostOpen_ = std::max(mostOpen_, open);
        std::optional<Reply> reply;
        if (!replies_.empty()) {
            reply = replies_.front();
            replies_.pop_front();
        }
        // Posted now, run by the box's own loop once it is executing.
        QTimer::singleShot(0, box, [this, box, reply] { Respond(box, reply); });
    }

    void Respond(QMessageBox* box, const std::optional<Reply>& reply) {
        if (!box->isVisible()) return;
        if (!box->isActiveWindow()) {
            box->activateWindow();  // the window manager's part: the top box has the focus
            QTimer::singleShot(0, box, [this, box, reply] { Respond(box, reply); });
            return;
        }
        NoteCutOff(*box);
        if (!reply) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        const QPointer<QMessageBox> alive(box);
        if (reply->whileOpen) reply->whileOpen();
        // What was done while it was open may have closed the box or taken
        // it along.
        if (alive.isNull() || !alive->isVisible()) return;
        // A box without the expected button is another question: it fails
        // the test instead of holding it up.
        if (QAbstractButton* button = box->button(reply->button))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Escape);
    }

    void NoteCutOff(const QMessageBox& box) {
        const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label == nullptr) return;
        const QSize needed = label->sizeHint();
        const int height = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : needed.height();
        if (label->height() < height || (!label->wordWrap() && label->width() < needed.width())) ++cutOff_;
    }

    // Once no box is left, the window the last one came from is active again.
    void ReturnFocus() {
        if (returnTo_.isNull()) {
            returnTimer_.stop();
            return;
        }
        if (QApplication::activeModalWidget() != nullptr || returnTo_->isActiveWindow()) return;
        returnTo_->activateWindow();
        returnTo_ = nullptr;
        returnTimer_.stop();
    }

    std::deque<Reply> replies_;
    QTimer returnTimer_;
    QPointer<QWidget> returnTo_;
    std::vector<QString> texts_;
    int mostOpen_ = 0;
    int cutOff_ = 0;
};
