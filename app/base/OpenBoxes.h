// What ends the program without a person to answer first closes what is
// open in front of them: every nested event loop (message box, dialog,
// menu) returns to its caller as if the person had cancelled it, so that
// nothing it runs for is deleted under it.
#pragma once

// Closes the open menus and modal boxes and dialogs, top first: a box by
// its escape button (No, Cancel), a dialog rejected.
void CloseOpenBoxes();
