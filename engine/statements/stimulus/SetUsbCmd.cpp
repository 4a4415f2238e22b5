/*
 * Switches the power of a USB port through the tester hardware; any nonzero script value means on
 * and zero means off.
 */
#include "statements/stimulus/SetUsbCmd.h"

#include "host/TesterHardware.h"

namespace calvex {

ThwError_t TSetUsbCmd::Apply(TTesterHardware& hardware, int32_t channel, int32_t value) {
    return hardware.SetUsb(channel, value != 0);
}

}  // namespace calvex
