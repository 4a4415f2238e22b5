// What the test session controller asks of the test suite tree.
#pragma once

#include <QString>
#include <vector>

#include "sessions/model/RunPlan.h"

class ITestSuite {
public:
    virtual ~ITestSuite() = default;

    virtual QString PcbName() const = 0;
    // Enabled scripts of the run list.
    virtual int GetEnabledCount() = 0;
    // Whether every file a run would use is named inside the PCB's folder;
    // when not, the person has been told why and no run starts.
    virtual bool RunNamesStayInFolder() = 0;
    // One entry per enabled script that has a stored row, in run order.
    virtual std::vector<TestScript_t> BuildRunList() = 0;
    // Paths of the enabled preamble and postamble, empty when there is none.
    virtual QString GetPreambleFile() = 0;
    virtual QString GetPostambleFile() = 0;
    // Every script back to its idle mark.
    virtual void ResetStatusImages() = 0;
    // Checked scripts marked as queued, the others idle.
    virtual void MarkRunStart() = 0;
    virtual void SetScriptStatus(int key, int status) = 0;
};
