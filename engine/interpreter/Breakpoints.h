// The editor's breakpoints: lines of one script file, named by its
// lower-cased file name. The host's thread changes them while the worker
// checks them, so both hold the lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace calvex {

class TBreakpoints {
public:
    // 2 adds `line` and makes the file of `path` the breakpoint file,
    // 3 removes `line`, 4 removes every line and the file; others nothing.
    void Command(int32_t command, std::u16string_view path, int32_t line);
    // True when `lowerName` is the breakpoint file and `line` is set.
    bool Has(std::u16string_view lowerName, int32_t line) const;

private:
    mutable std::mutex lock_;
    std::set<int32_t> lines_;
    std::u16string file_;
};

}  // namespace calvex
