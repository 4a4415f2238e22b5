// Feeds an arbitrary byte stream to the configuration port's frame reader
// and every completed payload to the reply parser; the payload is copied
// into a buffer of its exact size so that a read past it is caught. What
// the parser gives back is checked against the layouts' bounds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <variant>

#include "controllers/netconfig/ConfigFrame.h"
#include "controllers/netconfig/ConfigReply.h"

namespace {

void Check(std::span<const uint8_t> payload) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[payload.size()]);
    std::copy(payload.begin(), payload.end(), exact.get());
    const ConfigReplyKind reply = ParseConfigReply({exact.get(), payload.size()});
    if (const auto* c = std::get_if<ConfigurationReply>(&reply)) {
        if (payload.size() < kConfigurationReplySize) std::abort();
        if (c->name.size() > 31 || c->location.size() > 63 || c->serverName.size() > 31) std::abort();
        if (FormatIp4(c->address).size() > 15 || FormatIp4(c->mask).size() > 15) std::abort();
    } else if (const auto* m = std::get_if<MacReply>(&reply)) {
        if (payload.size() < kMacReplySize || FormatMac(m->controller).size() != 17) std::abort();
    } else if (std::holds_alternative<Acknowledgement>(reply)) {
        if (payload.size() < kAcknowledgementSize) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConfigFrameReader reader;
    for (size_t i = 0; i < size; ++i) {
        if (!reader.Feed(data[i])) continue;
        if (reader.Payload().size() > kConfigFrameCapacity) std::abort();
        Check(reader.Payload());
    }
    // The stream itself as one payload, so that layouts are reached without
    // a frame around them.
    Check({data, size});
    return 0;
}
