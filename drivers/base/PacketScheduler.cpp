#include "base/PacketScheduler.h"

#include <string>
#include <utility>

#include "base/QtxDriver.h"
#include "link/ErrorBoxService.h"
#include "link/PacketCom.h"
#include "platform/Clock.h"
#include "platform/StallAwareDeadline.h"
#include "platform/Text.h"
#include "platform/Thread.h"

namespace calvex {

TPacketScheduler::TPacketScheduler(TQtxDriver& driver, TPacketCom& link) : driver_(driver), link_(link) {}

TPacketScheduler::~TPacketScheduler() { Stop(); }

void TPacketScheduler::Start() {
    if (thread_.joinable()) return;
    running_.store(true);
    thread_ = std::thread(&TPacketScheduler::Run, this);
}

void TPacketScheduler::Stop() {
    stopFlag_.store(true);
    stop_.Set();
    if (thread_.joinable()) thread_.join();
}

void TPacketScheduler::Run() {
    platform::SetThreadName(platform::ToUtf8(driver_.GetBoardName()) + " Packet Scheduler");
    driver_.linkAlive_.store(false);
    driver_.replyCredit_.store(0);
    bool reportedAlive = false;
    try {
        // Polls keep their interval; a queued command is written as soon as
        // it is queued, so its latency is the wire time, not a poll tick.
        uint32_t nextTick = platform::TickCount() + static_cast<uint32_t>(driver_.GetPollInterval());
        for (;;) {
            const int32_t remaining = static_cast<int32_t>(nextTick - platform::TickCount());
            const int woken = platform::Event::WaitAny({&stop_, &driver_.queued_}, remaining > 0 ? remaining : 0);
            if (woken == 0 || stopFlag_.load()) break;
            if (woken == 1) {
                if (!driver_.programmingBusy_.load()) SendQueued();
                continue;
            }
            Tick(reportedAlive);
            nextTick = platform::TickCount() + static_cast<uint32_t>(driver_.GetPollInterval());
        }
    } catch (...) {
        // A model's fault must not take the process down; the board then
        // reads as not connected, and the user is told why.
        driver_.linkAlive_.store(false);
        // A serial-field packet taken out will not be written: the run's
        // end must not wait for it.
        driver_.runGate_.Written();
        ShowEndingException(platform::ToUtf8(driver_.GetBoardName()) + " Packet Scheduler");
    }
    running_.store(false);
}

void TPacketScheduler::Tick(bool& reportedAlive) {
    const bool alive = driver_.linkAlive_.load();
    const uint64_t stalls = platform::SeenHostStalls().count;
    const bool hostRan = std::exchange(stallsSeen_, stalls) == stalls;
    if (lossWatch_.Tick(alive, link_.Losses(), driver_.packetsReceived_.load(), driver_.LinkDrained(), hostRan))
        driver_.OnLinkLost();
    if (alive != reportedAlive) {
        reportedAlive = alive;
        driver_.ReportStatusRecord(alive);
    }
    if (link_.Kind() == TCom::KindTcp && reconnectWatch_.Tick(alive, hostRan)) {
        link_.Reconnect();
        reconnects_.fetch_add(1);
    }
    if (driver_.programmingBusy_.load()) return;
    // Commands queued while programming went on are still waiting.
    SendQueued();
    SendPolls();
}

void TPacketScheduler::SendPolls() {
    const uint8_t* packet = nullptr;
    for (int32_t length = driver_.GetNextPacket(&packet); length > 0; length = driver_.GetNextPacket(&packet)) {
        // A command framed before the poll goes out ahead of it, so that
        // the poll's report shows the board after the command; one framed
        // after it (queued while the poll was being made) waits behind it:
        // the board answers in the order it is sent, and the driver takes
        // its replies in the order it framed the packets. The queue's event
        // brings the scheduler back for such a command at once.
        SendQueuedBefore(driver_.HandedOutPlace());
        driver_.HandedOutWritten(Send(packet, static_cast<size_t>(length)));
    }
}

void TPacketScheduler::SendQueued() {
    std::vector<uint8_t> packet;
    while (driver_.DequeuePacket(packet) > 0) Send(packet.data(), packet.size());
}

void TPacketScheduler::SendQueuedBefore(uint32_t place) {
    std::vector<uint8_t> packet;
    while (driver_.DequeueFramedBefore(place, packet) > 0) Send(packet.data(), packet.size());
}

// Each sent packet costs one reply credit; the link counts as alive while
// credit is left. A packet that did not go out whole is not on the board:
// the run that counted on it fails rather than pass on a stimulus the
// board never got (a board that never answered gives a run nothing to
// pass on).
bool TPacketScheduler::Send(const uint8_t* packet, size_t length) {
    const bool written = link_.WritePacket(packet, length);
    if (written)
        driver_.OnPacketWritten();
    else if (!link_.Closing() && driver_.packetsReceived_.load() > 0)
        driver_.OnPacketNotWritten();
    int32_t credit = driver_.replyCredit_.load();
    while (credit > 0 && !driver_.replyCredit_.compare_exchange_weak(credit, credit - 1)) {
    }
    driver_.linkAlive_.store(driver_.replyCredit_.load() > 0);
    return written;
}

}  // namespace calvex
