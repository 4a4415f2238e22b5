// The ASK dialog as a Qt window: a borderless red form with the question,
// an optional picture and count-down, and OK, Yes/No or a text input. The
// form is made on the GUI thread when first shown; the worker reads the
// result and the typed text, which the form hands over under a lock.
#pragma once

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <memory>
#include <mutex>

#include "dialogs/AskCountdown.h"
#include "interpreter/ScriptDialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace calvex {

// What the worker and the form share.
struct TAskShared {
    std::mutex lock;
    TAnswerSink sink;
    TAskSetup setup;
    std::u16string answer;
    std::atomic<int32_t> result{-1};
};

class TAskForm final : public QDialog {
public:
    explicit TAskForm(std::shared_ptr<TAskShared> shared);

    // Lays the form out for the set-up and shows it with the focus.
    void Open();
    // The count-down timer's slot; tests fire it in place of waiting.
    void OnTimer();

protected:
    // The operator answers with the buttons only: Escape closes nothing.
    void reject() override {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Answer(int32_t result, int32_t answer);
    void ShowCountdown();
    void InputKey(QEvent* event);

    std::shared_ptr<TAskShared> shared_;
    TAskCountdown countdown_;
    int32_t kind_ = 0;
    QWidget* messagePanel_;
    QLabel* message_;
    QLabel* downCount_;
    QWidget* imagePanel_;
    QLabel* image_;
    QWidget* okPanel_;
    QPushButton* ok_;
    QWidget* inputPanel_;
    QLineEdit* input_;
    QWidget* yesNoPanel_;
    QPushButton* yes_;
    QPushButton* no_;
    QTimer* timer_;
};

class TAskDialogWindow final : public TAskDialog {
public:
    TAskDialogWindow();
    ~TAskDialogWindow() override;

    void Setup(TAnswerSink answer, const TAskSetup& setup) override;
    void Show() override;
    void Hide() override;
    int32_t Result() const override { return shared_->result.load(); }
    std::u16string Answer() const override;

    // The form once shown (GUI thread).
    TAskForm* Form() const;

private:
    std::shared_ptr<TAskShared> shared_;
    mutable std::mutex formLock_;  // an abort hides from the host's thread
    QPointer<TAskForm> form_;
};

}  // namespace calvex
