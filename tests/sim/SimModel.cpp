/*
 * Maps model names to factories in one process-wide table guarded by one mutex. Both are
 * function-local statics, so models may register before main runs, and "echo" is present from the
 * first use.
 */
#include "SimModel.h"

#include <map>
#include <mutex>

namespace qtxsim {

namespace {

std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}

std::map<std::string, ModelFactory>& Registry() {
    static std::map<std::string, ModelFactory> models{{"echo", [] { return std::make_unique<EchoModel>(); }}};
    return models;
}

}  // namespace

void RegisterModel(const std::string& name, ModelFactory factory) {
    std::lock_guard<std::mutex> g(RegistryLock());
    // A name registered again replaces its earlier factory.
    Registry()[name] = std::move(factory);
}

std::unique_ptr<SimModel> MakeModel(const std::string& name) {
    std::lock_guard<std::mutex> g(RegistryLock());
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second();
}

std::vector<std::string> ModelNames() {
    std::lock_guard<std::mutex> g(RegistryLock());
    std::vector<std::string> names;
    for (const auto& entry : Registry()) names.push_back(entry.first);
    return names;
}

}  // namespace qtxsim
