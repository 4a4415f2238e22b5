// One row of a script in the editor: the text that is saved and the marker
// column ("B" on a breakpoint, else empty). Texts are the file's bytes, so
// that a script loads and saves byte-identical whatever its code page.
#pragma once

#include <string>
#include <vector>

namespace editor {

struct ScriptLine {
    std::string text;
    std::string marker;

    bool operator==(const ScriptLine&) const = default;
};

using ScriptLines = std::vector<ScriptLine>;

}  // namespace editor
