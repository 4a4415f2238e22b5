/*
 * The constructor installs the object as the link's error box service and keeps the previous one,
 * which the destructor puts back, so instances must be destroyed in the reverse order of creation.
 */
#include "host/HostErrorBoxes.h"

namespace calvex {

THostErrorBoxes::THostErrorBoxes(std::function<bool()> post)
    : post_(std::move(post)), previous_(SetErrorBoxService(this)) {}

THostErrorBoxes::~THostErrorBoxes() { SetErrorBoxService(previous_); }

void THostErrorBoxes::ShowErrorBox(int code, const std::string& text) {
    std::lock_guard lock(lock_);
    messages_.push_back({code, text});
    // The message is queued before the post, under the lock; a failed post removes it again, so no
    // message waits without a turn announced.
    if (!post_()) messages_.pop_back();
}

bool THostErrorBoxes::Take(int& code, std::string& text) {
    std::lock_guard lock(lock_);
    if (messages_.empty()) return false;
    code = messages_.front().code;
    text = std::move(messages_.front().text);
    messages_.pop_front();
    return true;
}

}  // namespace calvex
