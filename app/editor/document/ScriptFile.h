// The .tdl file form of a script: one line per row, each ended by CR LF on
// disk. Reading keeps at most kMaxLineBytes bytes of a line and turns CR LF
// into a line end; writing goes through a temporary file and a rename, so a
// crash or a full disk never leaves a truncated script behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace editor {

inline constexpr std::size_t kMaxLineBytes = 2000;

// The rows a file's bytes give: a final line without a line break stays, an
// empty file gives one empty row.
struct ScriptRows {
    std::vector<std::string> texts;
    bool finalLineBreak = false;  // the last line was ended by a line break
};
ScriptRows ParseScriptBytes(std::string_view bytes);
std::string FormatScriptBytes(const std::vector<std::string>& texts);

struct FileResult {
    bool ok = false;
    std::string error;  // why it failed, for the message to the user
};

FileResult ReadScriptFile(const std::string& path, ScriptRows& rows);
FileResult WriteScriptFile(const std::string& path, const std::vector<std::string>& texts);

}  // namespace editor
