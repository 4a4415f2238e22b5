/*
 * Builds the script dialog set from the three Qt window classes, each owned by its unique_ptr.
 */
#include "dialogs/ScriptDialogWindows.h"

#include "dialogs/AskDialogWindow.h"
#include "dialogs/CalibrationWindow.h"
#include "dialogs/MessageBoxWindow.h"

namespace calvex {

TScriptDialogs MakeScriptDialogWindows() {
    TScriptDialogs dialogs;
    dialogs.calibration = std::make_unique<TCalibrationWindow>();
    dialogs.ask = std::make_unique<TAskDialogWindow>();
    dialogs.message = std::make_unique<TMsgBoxWindow>();
    return dialogs;
}

}  // namespace calvex
