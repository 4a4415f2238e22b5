// Message boxes of the program. Screens ask through this service so that
// they can run offscreen under test with a recording fake.
#pragma once

#include <QString>

class PromptService {
public:
    enum class Icon { Error, Information, Warning, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~PromptService();
    virtual Answer Show(Icon icon, const QString& title, const QString& text, Buttons buttons) = 0;

    // The service in use; QtPromptService unless a test set another.
    static PromptService& Current();
    // nullptr restores the Qt service.
    static void SetCurrent(PromptService* service);
};

class QtPromptService : public PromptService {
public:
    Answer Show(Icon icon, const QString& title, const QString& text, Buttons buttons) override;
};
