// TRunGate: the automatic serial-field packet goes out only while a run is
// open, and the run's end is exclusive with its hand-out. The gate starts
// closed: a packet described before the first run (a map-command run does
// that) belongs to no run. The engine opens it as a test run starts and
// closes it as the run ends, before the board's reset; the scheduler
// thread takes the packet out through the gate and tells it once the
// packet is written. A close waits for a packet taken out before it to be
// written, and no packet is taken out after it: the unit answers no packet
// of an ended run in the next one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace calvex {

class TRunGate {
public:
    using Packet = std::vector<uint8_t>;

    void Open();
    // Returns once a packet taken out before it is written.
    void Close();
    // Scheduler thread: `build` makes the packet while the gate is open,
    // under its lock; a packet it makes is in flight until Written. Empty
    // while the gate is closed.
    Packet TakeOut(const std::function<Packet()>& build);
    // Scheduler thread: the packet taken out last was written (or will not
    // be: the scheduler ended).
    void Written();
    bool IsOpen();

private:
    std::mutex lock_;
    std::condition_variable written_;
    bool open_ = false;
    bool inFlight_ = false;
};

}  // namespace calvex
