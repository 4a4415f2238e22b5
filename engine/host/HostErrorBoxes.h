// The board link's error boxes for the host: while an engine is open the
// link's messages (a port that does not open, a reader thread that failed)
// are queued here and carried to the host's GUI thread by the engine's
// request message, where the host's log shows them as error lines. A
// message shown in a box nobody can reach would leave the user guessing.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "link/ErrorBoxService.h"

namespace calvex {

class THostErrorBoxes final : public ErrorBoxService {
public:
    // `post` asks for the GUI thread's turn: false when the post failed.
    explicit THostErrorBoxes(std::function<bool()> post);
    ~THostErrorBoxes() override;
    THostErrorBoxes(const THostErrorBoxes&) = delete;
    THostErrorBoxes& operator=(const THostErrorBoxes&) = delete;

    // Any thread.
    void ShowErrorBox(int code, const std::string& text) override;
    // GUI thread: the oldest message, or false when none waits.
    bool Take(int& code, std::string& text);

private:
    struct TMessage {
        int code;
        std::string text;
    };

    std::function<bool()> post_;
    ErrorBoxService* previous_;
    std::mutex lock_;
    std::deque<TMessage> messages_;
};

}  // namespace calvex
