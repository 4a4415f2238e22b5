/*
 * Delivers posted messages to windows known by integer handles. A MessageWindow takes the next
 * handle and enters the process-wide registry when it is built, and leaves it in Unregister.
 * PostMessage finds the window under the registry lock and hands the message to Enqueue. A
 * PumpWindow queues what it receives and runs its handler on whichever thread calls Pump or
 * PumpWait.
 */
#include "platform/WindowMessage.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/Clock.h"

namespace platform {

namespace {

struct WindowRegistry {
    std::mutex lock;
    std::unordered_map<WindowHandle, MessageWindow*> windows;
    WindowHandle next = 1;
};

WindowRegistry& Windows() {
    // Never deleted, so a post made during the process's exit still finds the registry.
    static auto* registry = new WindowRegistry;
    return *registry;
}

std::string Folded(std::string_view name) {
    std::string s(name);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

uint32_t RegisterWindowMessage(std::string_view name) {
    static std::mutex lock;
    static auto* ids = new std::map<std::string, uint32_t>;
    std::lock_guard<std::mutex> g(lock);
    auto [it, added] = ids->try_emplace(Folded(name), 0);
    // Names fold to lower case and get ids from 0xC000 in order of first use. "Ready" gets 0xC000,
    // a later "Done" gets 0xC001, and "READY" again gets 0xC000.
    if (added) it->second = 0xC000u + static_cast<uint32_t>(ids->size() - 1);
    return it->second;
}

bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowRegistry& r = Windows();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.windows.find(window);
    if (it == r.windows.end()) return false;
    // Enqueue runs under the registry lock, so once Unregister has returned the window receives
    // nothing more.
    it->second->Enqueue(WindowMsg{window, message, wParam, lParam});
    return true;
}

MessageWindow::MessageWindow() {
    WindowRegistry& r = Windows();
    std::lock_guard<std::mutex> g(r.lock);
    handle_ = r.next++;
    r.windows.emplace(handle_, this);
}

MessageWindow::~MessageWindow() { Unregister(); }

void MessageWindow::Unregister() {
    WindowRegistry& r = Windows();
    std::lock_guard<std::mutex> g(r.lock);
    r.windows.erase(handle_);
}

PumpWindow::PumpWindow(Handler handler) : handler_(std::move(handler)) {}

// Leaves the registry before the members go, since the base destructor's Unregister would run only
// after the queue and handler are destroyed.
PumpWindow::~PumpWindow() { Unregister(); }

void PumpWindow::Enqueue(const WindowMsg& msg) {
    {
        std::lock_guard<std::mutex> g(lock_);
        queue_.push_back(msg);
    }
    pending_.Set();
}

int PumpWindow::Pump() {
    int delivered = 0;
    for (;;) {
        WindowMsg msg;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (queue_.empty()) return delivered;
            msg = queue_.front();
            queue_.pop_front();
        }
        // The handler is called with lock_ released, so it may post to this same window.
        handler_(msg);
        ++delivered;
    }
}

// Returns how many messages were delivered, or 0 when ms passed with none. With ms of 100 and 30
// already waited, the next wait is 70. Unsigned subtraction keeps waited right across a wrap of
// TickCount.
int PumpWindow::PumpWait(uint32_t ms) {
    const uint32_t start = TickCount();
    for (;;) {
        if (int n = Pump()) return n;
        const uint32_t waited = TickCount() - start;
        if (ms != kInfinite && waited >= ms) return 0;
        pending_.Wait(ms == kInfinite ? kInfinite : ms - waited);
    }
}

}  // namespace platform
