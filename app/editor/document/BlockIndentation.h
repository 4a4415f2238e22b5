// Re-indentation of a script by its blocks: every line's leading blanks are
// replaced by four spaces per open block (FOR, IF, WHILE, CALIBRATE ... VAR
// ... DO up to their END...; WAITWHILE for the one statement it governs).
// Nothing else of a line changes; unbalanced blocks are tolerated.
#pragma once

#include <string>
#include <string_view>

#include "editor/document/ScriptLine.h"

namespace editor {

// Leading spaces and tabs.
bool IsBlank(char c);
std::string_view WithoutLeadingBlanks(std::string_view text);
// Keywords and searches ignore the case of ASCII letters only.
std::string AsciiLower(std::string_view text);

void RefreshIndentation(ScriptLines& lines);

}  // namespace editor
