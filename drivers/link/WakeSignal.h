// A level-triggered wake-up that poll() can watch beside a device: the
// reader and a blocked writer of a link return as soon as it is set.
#pragma once

namespace calvex {

class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Readable while set.
    int Fd() const { return fd_; }
    // Waits up to `ms` (negative: no limit); true when set.
    bool Wait(int ms) const;

private:
    int fd_;
};

}  // namespace calvex
