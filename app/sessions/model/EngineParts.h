// The parts of the run screen an engine binding is made with and reports
// to: the I/O panel (the board driver's host value), the status lights,
// the session controller and the log.
#pragma once

#include <QString>

class IStatusLights;
class TTestExecution;

class IEngineParts {
public:
    virtual ~IEngineParts() = default;
    virtual void* IoPanel() = 0;
    virtual IStatusLights* StatusLights() = 0;
    virtual TTestExecution& Session() = 0;
    virtual void LogLine(const QString& text, int kind, int value) = 0;
};
