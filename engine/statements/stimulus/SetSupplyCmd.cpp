/*
 * Turns a supply channel on or off through the tester hardware; any nonzero script value means on.
 */
#include "statements/stimulus/SetSupplyCmd.h"

#include "host/TesterHardware.h"

namespace calvex {

ThwError_t TSetSupplyCmd::Apply(TTesterHardware& hardware, int32_t channel, int32_t value) {
    return hardware.SetSupply(channel, value != 0);
}

}  // namespace calvex
