// Window messages between threads: registered message ids and windows that
// any thread can post to, delivered in posting order on the owner's thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>

#include "platform/Event.h"

namespace platform {

// Opaque handle of a message window; 0 is no window.
using WindowHandle = uintptr_t;

struct WindowMsg {
    WindowHandle window = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Process-wide id for a message name, from 0xC000 up; names compare without
// case, and the same name gives the same id in every library.
uint32_t RegisterWindowMessage(std::string_view name);

// Queues the message for the window's owner. False when the window no
// longer exists; the message is then dropped and anything lParam points to
// still belongs to the caller.
bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Base of a window that receives posted messages. Derived classes decide
// how a queued message reaches the owner thread; they must not block.
class MessageWindow {
public:
    MessageWindow();
    virtual ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    WindowHandle Handle() const { return handle_; }

protected:
    // Called under the window registry lock, on the posting thread.
    virtual void Enqueue(const WindowMsg& msg) = 0;
    // Derived destructors call this first, so no post reaches a half
    // destroyed object.
    void Unregister();

private:
    friend bool PostMessage(WindowHandle, uint32_t, uintptr_t, intptr_t);
    WindowHandle handle_;
};

// A window without a GUI toolkit: its owner runs Pump() to deliver queued
// messages to the handler. Used by tests and by headless hosts.
class PumpWindow : public MessageWindow {
public:
    using Handler = std::function<void(const WindowMsg&)>;
    explicit PumpWindow(Handler handler);
    ~PumpWindow() override;

    // Delivers every queued message; returns how many.
    int Pump();
    // Waits up to `ms` for at least one message, then pumps. Returns the
    // number delivered (0 on time-out).
    int PumpWait(uint32_t ms);

protected:
    void Enqueue(const WindowMsg& msg) override;

private:
    Handler handler_;
    std::mutex lock_;
    std::deque<WindowMsg> queue_;
    Event pending_;
};

}  // namespace platform
