// Closing a boot loader session from another thread while its call waits on
// a target that reads nothing (a write blocked on a full output) or answers
// nothing (a long reply time-out): the call ends at once, over every
// transport kind.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "ScopedSeam.h"
#include "SilentPeer.h"
#include "bootloader/Bootloader.h"

namespace {

using testsupport::SilentKind;
using Clock = std::chrono::steady_clock;

constexpr int kReplyTimeoutMs = 60000;
constexpr int kWriteStartMs = 5000;
constexpr auto kCloseBound = std::chrono::seconds(2);
constexpr int32_t kFamily = 24;
constexpr int32_t kFailed = 0;  // no id, or the handle is unknown

const char* PortOf(SilentKind kind) {
    switch (kind) {
    case SilentKind::Serial: return "COM7";
    case SilentKind::Tcp: return "127.0.0.1";
    case SilentKind::Usb: return "VEL0001";
    }
    return "";
}

struct Row {
    SilentKind kind;
    bool targetReads;  // the write goes out and the call waits for the reply
};

class SilentTargetClose : public ::testing::TestWithParam<Row> {};

TEST_P(SilentTargetClose, EndsTheRunningCall) {
    const Row row = GetParam();
    SCOPED_TRACE(testsupport::KindName(row.kind));
    testsupport::SilentPeer peer(row.kind);
    if (row.targetReads) peer.Drain();
    testsupport::ScopedSeam<calvex::TransportFactory> factory(calvex::Transports(), calvex::Transports());
    peer.Serve(calvex::Transports());

    const int32_t handle = bootOpen(kFamily, PortOf(row.kind), 2001, kReplyTimeoutMs);
    ASSERT_GT(handle, 0);
    auto call = std::async(std::launch::async, [handle] { return bootGetDeviceId(handle); });
    ASSERT_TRUE(peer.WaitWriteStarted(kWriteStartMs));

    const Clock::time_point start = Clock::now();
    bootClose(handle);
    const bool ended = call.wait_for(kCloseBound) == std::future_status::ready;
    while (call.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout) peer.Drain();
    EXPECT_TRUE(ended);
    EXPECT_LT(Clock::now() - start, kCloseBound);
    EXPECT_LE(call.get(), kFailed);
    // The closed handle is gone.
    EXPECT_EQ(bootGetDeviceId(handle), kFailed);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SilentTargetClose,
                         ::testing::Values(Row{SilentKind::Serial, false}, Row{SilentKind::Serial, true},
                                           Row{SilentKind::Tcp, false}, Row{SilentKind::Tcp, true},
                                           Row{SilentKind::Usb, false}, Row{SilentKind::Usb, true}));

}  // namespace
