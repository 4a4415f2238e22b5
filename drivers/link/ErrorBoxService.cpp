#include "link/ErrorBoxService.h"

#include <atomic>
#include <exception>

#include "link/LinkStrings.h"

namespace calvex {

namespace {
std::atomic<ErrorBoxService*> g_service{nullptr};
// An exception has no message number of its own.
constexpr int kExceptionBox = 0;
}

ErrorBoxService* SetErrorBoxService(ErrorBoxService* service) { return g_service.exchange(service); }

void ShowErrorBox(int code, const std::string& text) {
    if (ErrorBoxService* service = g_service.load()) service->ShowErrorBox(code, text.empty() ? LinkStrings().Text(code) : text);
}

void ShowEndingException(const std::string& thread) {
    std::string what;
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown exception";
    }
    ShowErrorBox(kExceptionBox, thread + ": " + what);
}

}  // namespace calvex
