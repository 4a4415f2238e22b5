/*
 * Holds the process's error-box service in an atomic pointer, so installs and shows may come from
 * different threads. While none is installed, nothing is shown.
 */
#include "link/ErrorBoxService.h"

#include <atomic>
#include <exception>

#include "link/LinkStrings.h"

namespace calvex {

namespace {
std::atomic<ErrorBoxService*> g_service{nullptr};
}

ErrorBoxService* SetErrorBoxService(ErrorBoxService* service) { return g_service.exchange(service); }

void ShowErrorBox(LinkText code, const std::string& text) {
    if (ErrorBoxService* service = g_service.load())
        service->ShowErrorBox(static_cast<int>(code), text.empty() ? LinkStrings().Text(code) : text);
}

void ShowEndingException(const std::string& thread) {
    std::string what;
    try {
        // Rethrows the exception being handled to read its text, so this must run inside a catch
        // block.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown exception";
    }
    ShowErrorBox(LinkText::kNone, thread + ": " + what);
}

}  // namespace calvex
