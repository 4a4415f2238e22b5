// The simulator's record of the replies it wrote, which the truth tests
// judge what reached the host by, holds a reply before the host can act on
// it: a host that looks at the record the moment the reply arrives finds
// it there, even while the board's thread is held right after its write
// (a loaded machine may not run that thread again for a while).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "LinkTestSupport.h"
#include "SimBoard.h"
#include "link/PacketCom.h"
#include "platform/Event.h"

using calvex::TPacketCom;
using linktest::Bytes;

namespace {

constexpr int kGuardMs = 10000;  // against a hang, not the time a reply has

// The host: on each arriving reply it counts the replies the record holds,
// then lets the board's thread go on.
struct LookingHost {
    static void OnPacket(void* self, const uint8_t*, int) {
        auto* host = static_cast<LookingHost*>(self);
        host->recordedOnArrival.store(static_cast<int>(host->board->WrittenReplies().size()));
        host->looked.Set();
    }
    qtxsim::SimBoard* board = nullptr;
    std::atomic<int> recordedOnArrival{-1};
    platform::Event looked{true, false};
};

TEST(WrittenRecord, AReplyIsRecordedBeforeTheHostHasIt) {
    // The host outlives the board: the board's thread may still be leaving
    // the host's event when the test ends.
    LookingHost host;
    qtxsim::SimBoard board;
    host.board = &board;
    board.SetAfterWrite([&host] { host.looked.Wait(kGuardMs); });
    TPacketCom link(false, &LookingHost::OnPacket, &host);
    ASSERT_TRUE(link.OpenTcp(u"127.0.0.1", board.ListenTcp()));
    const Bytes request{0x01, 0x02};
    ASSERT_TRUE(link.WritePacket(request.data(), request.size()));
    ASSERT_TRUE(host.looked.Wait(kGuardMs)) << "no reply arrived";
    EXPECT_EQ(1, host.recordedOnArrival.load()) << "the host had a reply the record did not show";
}

}  // namespace
