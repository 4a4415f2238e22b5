// The pictures of the toolbar actions, drawn by the program itself so that
// they look the same on every desktop, icon theme or not. Each action shows
// its picture; its caption stays as the hint.
#pragma once

#include <QIcon>

class QAction;

enum class ToolbarGlyph {
    Run,
    Abort,
    Info,
    New,
    Open,
    Save,
    SaveAs,
    Copy,
    Paste,
    Cut,
    Up,
    Down,
    InsertLine,
    Delete,
    ToggleComment,
    SyntaxCheck,
    Undo,
    Redo,
    Find,
};

// The glyph's picture, drawn for the normal and the disabled state.
QIcon ToolbarIcon(ToolbarGlyph glyph);

// Gives `action` its picture and makes `hint` its tool tip.
void SetToolbarPicture(QAction* action, ToolbarGlyph glyph, const QString& hint);
