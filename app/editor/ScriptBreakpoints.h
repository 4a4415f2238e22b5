// Breakpoints of the script in the editor: the editor's marker column is
// the master copy, and the engine is told by file and line. Line numbers
// move with every line operation, so after each one the whole set is sent
// again; a reload of the same file keeps the markers on their line numbers.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/ScriptDebugger.h"
#include "editor/document/ScriptDocument.h"

class TScriptBreakpoints {
public:
    // The engine's debugger while one is open, else null (markers still change).
    using EngineSource = std::function<IScriptDebugger*()>;

    explicit TScriptBreakpoints(editor::ScriptDocument& document) : document_(document) {}
    void SetEngineSource(EngineSource source) { engine_ = std::move(source); }

    static bool HasBreakpoint(const editor::ScriptLine& line);
    // Lines the engine never stops at: empty, comments, MAP and VAR lines.
    static bool CanStopAt(const std::string& text);

    // Sets or removes the breakpoint of a line and tells the engine.
    void Toggle(int line);
    // Clear, then every breakpoint from the top.
    void Resend();
    void ClearEngine();
    void Continue();

    // Around a reload of the same file.
    void Remember();
    void Restore();

private:
    void Send(VelDebugCommand command, const QString& text, int value);
    QString File() const;

    editor::ScriptDocument& document_;
    EngineSource engine_;
    std::vector<std::pair<int, std::string>> savedMarks_;
};
