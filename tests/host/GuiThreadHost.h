// A plain host for the engine: its own "GUI" thread owns the host window,
// pumps it and hands every message to velWndProc, as the program's window
// procedure does. The vel... functions come from a table, so the same host
// drives the engine linked in or loaded from libcalvex.so.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "calvex/Calvex.h"
#include "platform/Event.h"
#include "platform/Thread.h"
#include "platform/WindowMessage.h"

namespace calvex::test {

struct VelApi {
    decltype(&velOpenEx) openEx = nullptr;
    decltype(&velClose) close = nullptr;
    decltype(&velWndProc) wndProc = nullptr;
};

inline VelApi LinkedApi() { return {velOpenEx, velClose, velWndProc}; }

class GuiThreadHost {
public:
    explicit GuiThreadHost(VelApi api) : api_(api), gui_([this] { Run(); }) { ready_.Wait(); }
    ~GuiThreadHost() {
        stop_.store(true);
        platform::PostMessage(window_.load(), kWake, 0, 0);
        gui_.join();
    }

    VelWindow Window() const { return window_.load(); }
    // The handle whose messages go to velWndProc; null stops the hand-over
    // (the host does so before it closes the engine). Once it returns, no
    // hand-over to the previous handle is under way.
    void Attach(VelHandle handle) {
        std::lock_guard<std::mutex> g(handOver_);
        handle_ = handle;
    }

private:
    static constexpr uint32_t kWake = 0x0400;

    void Run() {
        platform::SetThreadName("GUI");
        platform::PumpWindow window([this](const platform::WindowMsg& msg) {
            VelWindowMessage message{msg.message, msg.wParam, msg.lParam, 0};
            std::lock_guard<std::mutex> g(handOver_);
            if (handle_) api_.wndProc(handle_, &message);
        });
        window_.store(window.Handle());
        ready_.Set();
        while (!stop_.load()) window.PumpWait(platform::kInfinite);
    }

    VelApi api_;
    std::atomic<VelWindow> window_{0};
    std::mutex handOver_;
    VelHandle handle_ = nullptr;  // guarded by handOver_
    std::atomic<bool> stop_{false};
    platform::Event ready_{true, false};
    std::thread gui_;
};

}  // namespace calvex::test
