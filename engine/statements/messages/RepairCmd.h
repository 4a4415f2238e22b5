// REPAIR: records a repair item for the board through the host; a recorded
// item counts as an error of the board unless the reaction is IGNORE.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

// The repair classes as the script names them.
enum TRepairClass : int32_t { kRepairVisual = 0, kRepairElectrical = 1, kRepairMixed = 2 };

class TRepairCmd final : public TCmd {
public:
    TRepairCmd(TInterpreter* interpreter, std::u16string text, int32_t repairClass, int32_t mode);

protected:
    bool ExecuteOne(int quiet) override;

private:
    std::u16string text_;
    int32_t class_;
    int32_t mode_;
};

}  // namespace calvex
