#include "link/ErrorBoxService.h"

#include <atomic>

#include "link/LinkStrings.h"

namespace calvex {

namespace {
std::atomic<ErrorBoxService*> g_service{nullptr};
}

ErrorBoxService* SetErrorBoxService(ErrorBoxService* service) { return g_service.exchange(service); }

void ShowErrorBox(int code, const std::string& text) {
    if (ErrorBoxService* service = g_service.load()) service->ShowErrorBox(code, text.empty() ? LinkStrings().Text(code) : text);
}

}  // namespace calvex
