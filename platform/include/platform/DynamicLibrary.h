// A shared library bound at run time by name, for outside libraries that
// may be missing on a machine.
#pragma once

#include <string>

namespace platform {

class DynamicLibrary {
public:
    // Loads `name` (a file name searched the usual way, or a path).
    explicit DynamicLibrary(const std::string& name);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // The address of `symbol`, or null (also when nothing is loaded).
    void* Symbol(const char* symbol) const;
    // Why loading failed; empty when it did not.
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace platform
