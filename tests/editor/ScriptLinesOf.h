// Builds script lines from texts for the editor tests.
#pragma once

#include <initializer_list>
#include <string>

#include "editor/document/ScriptDocument.h"

inline editor::ScriptLines LinesOf(std::initializer_list<const char*> texts) {
    editor::ScriptLines lines;
    for (const char* text : texts) lines.push_back({text, {}});
    return lines;
}

inline std::vector<std::string> TextsOf(const editor::ScriptDocument& document) { return document.Texts(); }
