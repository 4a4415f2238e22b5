/*
 * Keeps breakpoints as markers on the document's lines and mirrors them to the engine's debugger.
 * Toggle and Restore change a line's marker and send the matching add or remove. Resend clears the
 * engine and re-adds each marked line by its current number, so it must follow anything that moves
 * lines. Remember copies every non-empty marker with its line number before a reload, and Restore
 * puts them back on the same numbers. Every send goes through Send, which does nothing while no
 * engine source is set or the source returns null.
 */
#include "editor/ScriptBreakpoints.h"

#include "editor/document/BlockIndentation.h"

namespace {

// A line has a breakpoint only when its marker equals this text exactly; other markers are kept
// but never sent.
const std::string kBreakpoint(editor::ScriptDocument::kBreakpointMarker);

// Starts of lines that declare rather than run.
constexpr std::string_view kNoStopStarts[] = {"//", "map ", "var "};

}  // namespace

bool TScriptBreakpoints::HasBreakpoint(const editor::ScriptLine& line) { return line.marker == kBreakpoint; }

bool TScriptBreakpoints::CanStopAt(const std::string& text) {
    // Leading blanks are dropped and case is folded before matching, so "  MAP x" is refused like
    // "map x".
    const std::string statement = editor::AsciiLower(editor::WithoutLeadingBlanks(text));
    if (statement.empty()) return false;
    for (std::string_view start : kNoStopStarts)
        if (statement.starts_with(start)) return false;
    return true;
}

void TScriptBreakpoints::Toggle(int line) {
    // Lines are 1-based; 0 or a number past the end does nothing.
    if (line < 1 || line > document_.LineCount()) return;
    const editor::ScriptLine& row = document_.Lines()[static_cast<std::size_t>(line - 1)];
    if (HasBreakpoint(row)) {
        document_.SetMarker(line, {});
        Send(VelDebugRemoveBreakpoint, File(), line);
    } else if (CanStopAt(row.text)) {
        document_.SetMarker(line, kBreakpoint);
        Send(VelDebugAddBreakpoint, File(), line);
    }
}

void TScriptBreakpoints::Resend() {
    ClearEngine();
    const auto& lines = document_.Lines();
    for (std::size_t row = 0; row < lines.size(); ++row)
        if (HasBreakpoint(lines[row])) Send(VelDebugAddBreakpoint, File(), static_cast<int>(row) + 1);
}

void TScriptBreakpoints::ClearEngine() { Send(VelDebugClear, QStringLiteral(""), 0); }

void TScriptBreakpoints::Continue() { Send(VelDebugContinue, QStringLiteral(""), 0); }

void TScriptBreakpoints::Remember() {
    savedMarks_.clear();
    const auto& lines = document_.Lines();
    for (std::size_t row = 0; row < lines.size(); ++row)
        if (!lines[row].marker.empty()) savedMarks_.emplace_back(static_cast<int>(row) + 1, lines[row].marker);
}

// By line number: a line that is gone since is skipped.
void TScriptBreakpoints::Restore() {
    for (const auto& [line, marker] : savedMarks_) {
        if (line > document_.LineCount()) continue;
        document_.SetMarker(line, marker);
        if (marker == kBreakpoint) Send(VelDebugAddBreakpoint, File(), line);
    }
    // Emptied, so a later Restore without a new Remember puts nothing back.
    savedMarks_.clear();
}

void TScriptBreakpoints::Send(VelDebugCommand command, const QString& text, int value) {
    if (!engine_) return;
    // The source is asked on each send, so an engine opened or closed later is followed.
    if (IScriptDebugger* debugger = engine_()) debugger->Debugger(command, text, value);
}

QString TScriptBreakpoints::File() const {
    return QString::fromUtf8(document_.FileName().data(), static_cast<qsizetype>(document_.FileName().size()));
}
