#include "statements/stimulus/SetPwmCmd.h"

#include "host/TesterHardware.h"

namespace calvex {

// Passes the value to the board as on when nonzero, off when zero.
ThwError_t TSetPwmCmd::Apply(TTesterHardware& hardware, int32_t channel, int32_t value) {
    return hardware.SetPwm(channel, value != 0);
}

}  // namespace calvex
