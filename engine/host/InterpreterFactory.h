// How an engine gets its interpreter: the executer calls the factory once
// the tester hardware exists and hands it itself and the hardware, which
// the interpreter sees only as IScriptHost and IScriptHardware.
#pragma once

#include <functional>
#include <memory>

#include "interpreter/ScriptInterpreter.h"

namespace calvex {

class TTestExecuter;
class TTesterHardware;

using InterpreterFactory =
    std::function<std::unique_ptr<IScriptInterpreter>(TTestExecuter& executer, TTesterHardware& hardware)>;

// The factory the exports open engines with; empty until the interpreter is
// linked in, and an engine without an interpreter does not open.
InterpreterFactory& DefaultInterpreterFactory();

}  // namespace calvex
