// The parser the interpreter is made with.
#pragma once

#include <memory>

#include "interpreter/ScriptParser.h"

namespace calvex {

std::unique_ptr<IScriptParser> MakeScriptParser(TInterpreter& interpreter);

}  // namespace calvex
