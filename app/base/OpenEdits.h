// What the person typed into an editor that stores its value only when its
// editing ends (a grid's cell, a tree's rename, a page's line edit) is
// stored before the program ends, as when the focus leaves the editor.
#pragma once

// Takes the focus from the focused widget of the active window: an item
// view's open editor is stored by its delegate (a refused value is told by
// the delegate's own box) and closed, a line edit reports its editing done.
// False when an edit was refused and its editor took the focus back, open
// for the person to correct.
bool CommitOpenEdits();
