// Prompt service for tests: records every message box and answers from a
// queue (Ok / the first button when the queue is empty).
#pragma once

#include <deque>
#include <vector>

#include "QStringPrinter.h"
#include "base/PromptService.h"

class RecordingPromptService : public PromptService {
public:
    struct Prompt {
        Icon icon;
        QString title;
        QString text;
        Buttons buttons;
        std::optional<Answer> defaultButton;
    };

    RecordingPromptService() { PromptService::SetCurrent(this); }
    ~RecordingPromptService() override { PromptService::SetCurrent(nullptr); }

    Answer Show(Icon icon, const QString& title, const QString& text, Buttons buttons,
                std::optional<Answer> defaultButton = std::nullopt) override {
        prompts.push_back({icon, title, text, buttons, defaultButton});
        if (answers.empty())
            return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }

    std::vector<Prompt> prompts;
    std::deque<Answer> answers;
};
