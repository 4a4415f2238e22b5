// The script editor on any file: its bytes split into rows, the rows
// re-indented by their blocks, the file loaded into a document and one
// undone and redone edit over all of it. The re-indentation may change only
// the leading blanks, to four spaces a level, and a second pass changes
// nothing; rows survive a save and a load unchanged; an undo restores the
// loaded rows and a redo the edited ones.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "editor/document/BlockIndentation.h"
#include "editor/document/ScriptDocument.h"
#include "editor/document/ScriptFile.h"

namespace {

using editor::ScriptLines;

void CheckRows(std::string_view bytes) {
    const editor::ScriptRows rows = editor::ParseScriptBytes(bytes);
    if (rows.texts.empty()) std::abort();
    for (const std::string& text : rows.texts) {
        if (text.size() > editor::kMaxLineBytes || text.find('\n') != std::string::npos) std::abort();
    }
    if (editor::ParseScriptBytes(editor::FormatScriptBytes(rows.texts)).texts != rows.texts) std::abort();
}

void CheckIndentation(std::string_view bytes) {
    ScriptLines lines;
    for (std::string& text : editor::ParseScriptBytes(bytes).texts) lines.push_back({std::move(text), {}});
    ScriptLines indented = lines;
    editor::RefreshIndentation(indented);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = indented[i].text;
        const std::string_view statement = editor::WithoutLeadingBlanks(text);
        if (statement != editor::WithoutLeadingBlanks(lines[i].text)) std::abort();
        const size_t indent = text.size() - statement.size();
        if (indent % 4 != 0 || text.substr(0, indent).find('\t') != std::string_view::npos) std::abort();
    }
    ScriptLines again = indented;
    editor::RefreshIndentation(again);
    if (again != indented) std::abort();
}

void CheckDocument(std::string_view bytes) {
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/editor_script_fuzz." + std::to_string(getpid()) + ".tdl";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    editor::ScriptDocument document;
    if (!document.LoadScript(path).ok) std::abort();
    const ScriptLines loaded = document.Lines();
    if (loaded.empty()) std::abort();
    document.ToggleComment(1, document.LineCount(), editor::Recording::User);
    const ScriptLines edited = document.Lines();
    document.Undo();
    if (document.Lines() != loaded) std::abort();
    document.Redo();
    if (document.Lines() != edited) std::abort();
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckRows(bytes);
    CheckIndentation(bytes);
    CheckDocument(bytes);
    return 0;
}
