/*
 * Opens a link to the board named by a configuration entry, sends the one-byte probe and waits for
 * the link's reader to deliver the answer through OnReply. ProbeReply is the state the calling
 * thread and the reader share: the reader stores the code and then sets the event the caller waits
 * on. The link lives in an inner scope so its reader stops before the reply it writes into is
 * destroyed.
 */
#include "host/BoardProbe.h"

#include <atomic>
#include <iterator>
#include <string_view>

#include "link/PacketCom.h"
#include "platform/Event.h"

namespace calvex {
namespace {

struct ProbeReply {
    platform::Event answered{true, false};
    std::atomic<int32_t> code{0};
};

void OnReply(void* context, const uint8_t* bytes, int count) {
    auto* reply = static_cast<ProbeReply*>(context);
    // Any other packet is ignored, so a board that never sends a matching one leaves the code at 0
    // once the wait times out.
    if (count != 3 || bytes[0] != 0xFF) return;
    reply->code.store(bytes[1]);
    reply->answered.Set();
}

bool OpenByKind(TPacketCom& link, const TesterConfigEntry& entry) {
    // The field need not be terminated when it is full.
    std::u16string_view address(entry.address, std::size(entry.address));
    // With no NUL in the field, find gives npos and substr keeps the whole field.
    address = address.substr(0, address.find(u'\0'));
    switch (entry.connectionKind) {
    case ConnectionComPort: return link.OpenComPort(address, kProbeBaud);
    case ConnectionFtdiUsb: return link.OpenUsb(address, kProbeBaud);
    case ConnectionNetwork: return link.OpenTcp(address, kProbeTcpPort);
    default: return false;
    }
}

}  // namespace

int32_t ProbeBoardType(const TesterConfigEntry& entry, uint32_t timeoutMs) {
    ProbeReply reply;
    {
        TPacketCom link(false, OnReply, &reply);
        if (!OpenByKind(link, entry)) return 0;
        const uint8_t probe = 0xFF;
        if (!link.WritePacket(&probe, 1)) return 0;
        // The wait's result is not checked: on a timeout the code is simply still 0.
        reply.answered.Wait(timeoutMs);
    }  // the link and its reader end here, before `reply` goes away
    return reply.code.load();
}

}  // namespace calvex
