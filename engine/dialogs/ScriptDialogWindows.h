// The dialog factory of the engine library: the Qt windows of ASK,
// CALIBRATE and SHOW_MESSAGE.
#pragma once

#include "interpreter/ScriptDialogs.h"

namespace calvex {

TScriptDialogs MakeScriptDialogWindows();

}  // namespace calvex
