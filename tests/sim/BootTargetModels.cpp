// The bootloader targets by name for the command-line simulator
// (qtx_sim --checksum --model boot24 ...).
#include "BootTarget.h"

namespace qtxsim {

namespace {

BootTargetSetup Family16Target() {
    BootTargetSetup s;
    s.family = 16;
    s.deviceId = 0x040;
    s.flashBytes = 0x4000;
    s.eepromBytes = 256;
    return s;
}

BootTargetSetup Family32Target() {
    BootTargetSetup s;
    s.family = 32;
    return s;
}

const bool kRegistered = [] {
    const std::pair<const char*, BootTargetSetup (*)()> targets[] = {
        {"boot16", Family16Target},
        {"boot18", Pic18F4520Target},
        {"boot24", Pic24HJ256GP610ATarget},
        {"boot32", Family32Target},
    };
    for (const auto& [name, setup] : targets)
        RegisterModel(name, [setup = setup] { return std::make_unique<BootTarget>(setup()); });
    return true;
}();

}  // namespace

}  // namespace qtxsim
