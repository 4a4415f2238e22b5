#include "statements/stimulus/SetAnalogCmd.h"

#include "host/TesterHardware.h"

namespace calvex {

// Hands SET_ANALOG's value to the board unchanged, as millivolts.
ThwError_t TSetAnalogCmd::Apply(TTesterHardware& hardware, int32_t channel, int32_t value) {
    return hardware.SetAnalog(channel, value);
}

}  // namespace calvex
