// What the shared library puts together: engines opened through the vel...
// functions get the interpreter with the script parser and the Qt script
// dialogs. Tests link the parts on their own and choose their interpreter
// themselves.
#include "dialogs/ScriptDialogWindows.h"
#include "host/InterpreterFactory.h"
#include "host/TestExecuter.h"
#include "interpreter/Interpreter.h"
#include "language/ScriptParserFactory.h"

namespace calvex {
namespace {

const bool kInterpreterRegistered = [] {
    DefaultInterpreterFactory() = [](TTestExecuter& executer, TTesterHardware& hardware) {
        return std::make_unique<TInterpreter>(executer, hardware, MakeScriptParser, MakeScriptDialogWindows);
    };
    return true;
}();

}  // namespace
}  // namespace calvex
