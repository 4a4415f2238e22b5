// Where the library's own windows appear: centred on the program's main
// window, which is the active one when a script or the user opens them.
#pragma once

class QWidget;

namespace calvex {

// Centres `form` on the program's active window, else on its screen.
void CentreOnMainWindow(QWidget* form);

}  // namespace calvex
