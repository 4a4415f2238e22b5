// The script's side of a template match: captures go into the script's
// variables, the match's messages into the statement's log.
#pragma once

#include "channels/PatternMatch.h"

namespace calvex {

class TCmd;

class TScriptCaptures final : public MatchServices {
public:
    explicit TScriptCaptures(const TCmd& statement) : statement_(statement) {}

    bool StoreInt(std::u16string_view name, int32_t value) override;
    bool StoreText(std::u16string_view name, std::u16string value) override;
    void LogMessage(std::u16string_view text) override;

private:
    const TCmd& statement_;
};

// MatchReceivedString for `statement`, with its captures and messages.
int32_t MatchForStatement(const TCmd& statement, std::u16string_view pattern, std::span<const uint8_t> received);

}  // namespace calvex
