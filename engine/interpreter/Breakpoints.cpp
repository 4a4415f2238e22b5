/*
 * Only the lower-cased file name of a path is kept, so Has needs a lower-cased name. Adding a line
 * in another file moves every existing line to that file.
 */
#include "interpreter/Breakpoints.h"

#include "platform/Path.h"
#include "values/CaseMapping.h"

namespace calvex {

void TBreakpoints::Command(int32_t command, std::u16string_view path, int32_t line) {
    std::lock_guard guard(lock_);
    switch (command) {
    case 2:
        file_ = ToLowerText(platform::FileNameOf(path));
        // Adding a line already set changes nothing but the file.
        lines_.insert(line);
        break;
    case 3:
        // Removing a line that is not set does nothing.
        lines_.erase(line);
        break;
    case 4:
        lines_.clear();
        file_.clear();
        break;
    default:
        break;
    }
}

bool TBreakpoints::Has(std::u16string_view lowerName, int32_t line) const {
    std::lock_guard guard(lock_);
    return lowerName == file_ && lines_.count(line) != 0;
}

}  // namespace calvex
