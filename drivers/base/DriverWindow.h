// The window side of a driver. A driver's core (state, protocol, operations)
// holds no widget; a screen library attaches one of these, and the core
// frees it first when it is destroyed. Show() is called from the GUI thread.
#pragma once

namespace calvex {

class TDriverWindow {
public:
    virtual ~TDriverWindow() = default;
    virtual void Show() = 0;
};

}  // namespace calvex
