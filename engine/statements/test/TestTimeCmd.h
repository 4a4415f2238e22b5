// TEST_TIME: judges the system tick count in milliseconds.
#pragma once

#include "statements/test/JudgedTestCmd.h"

namespace calvex {

class TTestTimeCmd final : public TJudgedTestCmd {
public:
    TTestTimeCmd(TInterpreter* interpreter, ExpressionPtr expectation, int32_t mode, const std::string& message,
                 ExpressionPtr kvp);

protected:
    bool ExecuteOne(int quiet) override;
    std::u16string ReportUnit() override { return u"ms"; }
};

}  // namespace calvex
