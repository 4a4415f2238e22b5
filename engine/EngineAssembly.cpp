// What the shared library puts together: engines opened through the vel...
// functions get the interpreter with the script parser, the Qt script
// dialogs and the drivers' windows. Tests link the parts on their own and
// choose their interpreter themselves.
#include "dialogs/ScriptDialogWindows.h"
#include "host/InterpreterFactory.h"
#include "host/TestExecuter.h"
#include "interpreter/Interpreter.h"
#include "language/ScriptParserFactory.h"
#include "screens/DriverWindows.h"

namespace calvex {
namespace {

const bool kInterpreterRegistered = [] {
    DefaultInterpreterFactory() = [](TTestExecuter& executer, TTesterHardware& hardware) {
        return std::make_unique<TInterpreter>(executer, hardware, MakeScriptParser, MakeScriptDialogWindows);
    };
    return true;
}();

// A driver made on the GUI thread of a running Qt program gets its window.
const bool kWindowsRegistered = [] {
    DriverWindowMaker() = MakeDriverWindow;
    return true;
}();

}  // namespace
}  // namespace calvex
