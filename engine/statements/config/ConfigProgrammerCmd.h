// CONFIG_PROGRAMMER: sets up the device programmer of a programmer port.
#pragma once

#include <string>

#include "statements/config/ConfigCmd.h"

namespace calvex {

// A board output named by a MAP: digital group and bit.
struct TOutputPin {
    int32_t group = 0;
    int32_t bit = 0;
};

// The programming order the device needs; without MODE the programmer runs
// its normal sequence, which neither order check refuses.
enum TProgrammingMode : int32_t { kVddFirst = 0, kVppFirst = 1, kNormalSequence = 2 };

// What the statement's options give the driver; words the script leaves out
// are 0 (SPEED NORMAL).
struct TProgrammerSetup {
    int32_t supply = 0;
    int32_t serial = 0;  // the serial channel of a boot-loader programmer
    TOutputPin reset;
    TOutputPin boot;
    int32_t xtal = 0;    // crystal frequency of the target
    int32_t mode = kNormalSequence;
    bool slow = false;
};

class TConfigProgrammerCmd final : public TConfigCmd {
public:
    TConfigProgrammerCmd(TInterpreter* interpreter, int32_t port, std::u16string kind, TProgrammerSetup setup);

protected:
    bool ExecuteOne(int quiet) override;

private:
    void LogStatement(ResultCode code) const;

    int32_t port_;
    std::u16string kind_;
    TProgrammerSetup setup_;
};

}  // namespace calvex
