// Message boxes of the program. Screens ask through this service so that
// they can run offscreen under test with a recording fake.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>

class PromptService {
public:
    enum class Icon { Error, Information, Warning, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~PromptService();
    // `defaultButton` is the answer Return gives; without one the box's
    // own first button is the default.
    virtual Answer Show(Icon icon, const QString& title, const QString& text, Buttons buttons,
                        std::optional<Answer> defaultButton = std::nullopt) = 0;

    // The service in use; QtPromptService unless a test set another.
    static PromptService& Current();
    // nullptr restores the Qt service.
    static void SetCurrent(PromptService* service);
};

// While one lives, nobody is taken to be there to answer (the program ends
// on a signal): every box is answered at once, unshown, with the answer
// Return would give it.
class UnattendedPrompts {
public:
    UnattendedPrompts();
    ~UnattendedPrompts();
    UnattendedPrompts(const UnattendedPrompts&) = delete;
    UnattendedPrompts& operator=(const UnattendedPrompts&) = delete;
};

// A question asked only while something holds (a test runs) is withdrawn
// once it no longer holds: the first box the Qt service shows while one
// lives is its box, and Withdraw closes that box, unanswered, if it is still
// open. Under another service no box is held and nothing is withdrawn.
class WithdrawableQuestion {
public:
    WithdrawableQuestion();
    ~WithdrawableQuestion();
    WithdrawableQuestion(const WithdrawableQuestion&) = delete;
    WithdrawableQuestion& operator=(const WithdrawableQuestion&) = delete;

    void Withdraw();
    bool Withdrawn() const { return withdrawn_; }
    // The innermost question still without a box takes `box`.
    static void Hold(QDialog* box);

private:
    WithdrawableQuestion* outer_;
    QPointer<QDialog> box_;
    bool held_ = false;
    bool withdrawn_ = false;
};

class QtPromptService : public PromptService {
public:
    Answer Show(Icon icon, const QString& title, const QString& text, Buttons buttons,
                std::optional<Answer> defaultButton = std::nullopt) override;
};
