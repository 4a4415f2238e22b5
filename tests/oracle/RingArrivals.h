// What the receive rings' writers put in, for a test that must know when a
// peer's bytes have reached a ring (stored or dropped) before it lets the
// script read: it waits for that event instead of a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "Recorder.h"
#include "ScopedSeam.h"
#include "link/ReceiveRing.h"

namespace calvex::test {

class RingArrivals {
public:
    // Forgets what came before a run.
    void Begin() {
        ended_.store(false);
        arrivals_.Take();
    }
    // The run is over: every wait ends.
    void End() {
        ended_.store(true);
        arrivals_.Add({});
    }
    // True once one ring has taken `bytes` in a row since Begin; false when
    // the run ended first or `ms` passed.
    bool WaitFor(const std::string& bytes, int ms) {
        bool found = false;
        arrivals_.WaitUntil(
            [&](const std::vector<Arrival>& items) {
                std::map<const TReceiveRing*, std::string> rings;
                for (const Arrival& a : items)
                    if (a.ring) rings[a.ring] += a.bytes;
                for (const auto& [ring, taken] : rings) found = found || taken.find(bytes) != std::string::npos;
                return found || ended_.load();
            },
            ms);
        return found;
    }

private:
    struct Arrival {
        const TReceiveRing* ring = nullptr;
        std::string bytes;
    };
    std::atomic<bool> ended_{false};
    testsupport::Recorder<Arrival> arrivals_;
    // Set last, put back first: no writer calls into a recorder that is gone.
    testsupport::ScopedSeam<TReceiveRing::TPutHook> seam_{
        TReceiveRing::PutHook(), [this](const TReceiveRing& ring, std::span<const uint8_t> bytes) {
            arrivals_.Add({&ring, std::string(bytes.begin(), bytes.end())});
        }};
};

}  // namespace calvex::test
