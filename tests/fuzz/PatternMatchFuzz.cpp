// Feeds arbitrary templates and received bytes to the pattern matcher: the
// input up to the first zero byte is the template (one character per byte),
// the rest what was received. Checks the result codes and that a result
// other than "logged" logs nothing; any overrun or crash aborts the run.
#include <cstdlib>
#include <string>

#include "channels/ChannelResults.h"
#include "channels/PatternMatch.h"

namespace {

class Services final : public calvex::MatchServices {
public:
    bool StoreInt(std::u16string_view name, int32_t) override { return Known(name); }
    bool StoreText(std::u16string_view name, std::u16string) override { return Known(name); }
    void LogMessage(std::u16string_view) override { ++lines; }
    int lines = 0;

private:
    static bool Known(std::u16string_view name) { return name.size() == 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t split = 0;
    while (split < size && data[split] != 0) ++split;
    const std::u16string pattern(data, data + split);
    const std::span<const uint8_t> received(data + std::min(split + 1, size), data + size);
    Services services;
    const int32_t result = calvex::MatchReceivedString(pattern, received, services);
    const bool logged = result == calvex::channel::kMessageLogged;
    if (!logged && result != calvex::channel::kOk && result != calvex::channel::kStringMismatch) std::abort();
    if (logged != (services.lines > 0)) std::abort();
    return 0;
}
