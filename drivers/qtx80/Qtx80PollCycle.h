// The idle poll cycle of the lettered boards: an even phase polls each
// supply and the status ('j' 1, 'j' 2, 'j' 3, 'h' on a QTX80, and on the
// models with a CAN status the 'm' 7 poll; 'j' 1, 'j' 2, 'h' on a QTX60),
// an odd phase the inputs and the extension bus ('i', 'l'; the Jigbox cards
// have no extension bus); each phase ends with a pause. Every fifth phase
// gives the automatic serial-field packet one chance. The state belongs to
// one driver and is used by its scheduler thread only.
#pragma once

#include <cstdint>

namespace calvex::qtx80 {

enum class TPoll { Pause, SupplyPoll, StatusPoll, CanStatusPoll, InputPoll, ExtensionPoll };

struct TPollStep {
    TPoll poll = TPoll::Pause;
    uint8_t supply = 0;   // SupplyPoll: 1..3
};

class TQtx80PollCycle {
public:
    static constexpr int32_t kPhasesPerSerialFieldChance = 5;

    explicit TQtx80PollCycle(bool canStatusPoll, uint32_t supplies = 3, bool extension = true)
        : canStatusPoll_(canStatusPoll), supplies_(supplies), extension_(extension) {}

    // True when this call is the serial-field chance; the countdown then
    // starts again whether or not a packet goes out.
    bool TakeSerialFieldChance();
    // The next poll of the current phase, or a pause that ends it.
    TPollStep Next();

private:
    const bool canStatusPoll_;
    const uint32_t supplies_;
    const bool extension_;
    uint32_t phase_ = 0;
    uint32_t step_ = 0;
    int32_t countdown_ = kPhasesPerSerialFieldChance;
};

}  // namespace calvex::qtx80
