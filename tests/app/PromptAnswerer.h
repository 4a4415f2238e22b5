// The program asks through the Qt prompt service while this lives, so that
// its questions are real message boxes, answered as a person does.
#pragma once

#include "MessageBoxAnswerer.h"
#include "base/PromptService.h"

class PromptAnswerer : public MessageBoxAnswerer {
public:
    explicit PromptAnswerer(std::deque<Reply> replies = {})
        : MessageBoxAnswerer(std::move(replies)), previous_(&PromptService::Current()) {
        PromptService::SetCurrent(&service_);
    }
    ~PromptAnswerer() override { PromptService::SetCurrent(previous_); }

private:
    PromptService* previous_;
    QtPromptService service_;
};
