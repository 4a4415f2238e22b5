// The window side of a driver. A driver's core (state, protocol, operations)
// holds no widget; a screen library attaches one of these, and the core
// frees it first when it is destroyed. Show() is called from the GUI thread.
#pragma once

#include <memory>

namespace calvex {

class TQtxDriver;

class TDriverWindow {
public:
    virtual ~TDriverWindow() = default;
    virtual void Show() = 0;
    // The core lets go of its window as it goes: the window reads the core
    // no more and is deleted, at once or, while one of its boxes runs its
    // loop, once that loop has returned.
    virtual void Discard() { delete this; }
};

// Owns a core's window, which goes by Discard.
struct TDriverWindowDiscard {
    void operator()(TDriverWindow* window) const { window->Discard(); }
};

// Makes the window of a newly made driver, or null. The library that holds
// the screens sets it; without it every driver runs headless. `owner` is
// the host's widget that a window may show its controls in (null: the
// window stands alone).
using TDriverWindowMaker = std::unique_ptr<TDriverWindow> (*)(TQtxDriver& driver, void* owner);
TDriverWindowMaker& DriverWindowMaker();

}  // namespace calvex
