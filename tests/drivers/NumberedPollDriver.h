// A model whose polls carry sequence numbers as its commands do, with a
// seam where each poll is framed: the test has a command queued there, just
// before or just after the framing, as the executer may at any moment.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "GenericBoardModel.h"
#include "GenericDriver.h"
#include "Recorder.h"

namespace calvex::test {

class NumberedPollDriver : public TGenericDriver {
public:
    enum class Queued { Never, BeforeThePoll, AfterThePoll };
    using TGenericDriver::TGenericDriver;
    // The scheduler and the reader reach this class's members: they end first.
    ~NumberedPollDriver() override { CloseLink(); }
    using TQtxDriver::WaitAck;

    // When a command is queued beside a poll, as the tests of the wire
    // order put it.
    struct QueuedCase {
        const char* what;
        Queued when;
    };
    static constexpr QueuedCase kQueuedCases[] = {
        {"command queued before the poll was framed", Queued::BeforeThePoll},
        {"command queued after the poll was framed", Queued::AfterThePoll},
    };

    // The next poll has a command queued once, at `when`.
    void QueueAtNextPoll(Queued when) { next_.store(when); }

    int32_t GetNextPacket(const uint8_t** packet) override {
        polled_ = !polled_;
        if (!polled_) return 0;
        const Queued when = next_.exchange(Queued::Never);
        if (when == Queued::BeforeThePoll) QueueTheCommand();
        std::vector<uint8_t> poll = FramePacket(kPoll, sizeof kPoll);
        if (when == Queued::AfterThePoll) QueueTheCommand();
        return HandOut(std::move(poll), packet);
    }
    void DispatchReply(const uint8_t* packet, int32_t length) override {
        TGenericDriver::DispatchReply(packet, length);
        if (length >= 3 && packet[0] == GenericBoardModel::kAck) acknowledged.Add(packet[1]);
    }

    testsupport::Recorder<uint8_t> commands;      // sequence numbers of the commands queued
    testsupport::Recorder<uint8_t> acknowledged;  // sequence numbers of the replies, as handled

private:
    static constexpr uint8_t kPoll[3] = {'p', 0, 0};
    static constexpr uint8_t kCommand[4] = {'c', 0, 0x5A, 0};
    void QueueTheCommand() {
        commands.Add(static_cast<uint8_t>(QueueCommand(kCommand, sizeof kCommand, TResponse::Ack)));
    }

    std::atomic<Queued> next_{Queued::Never};
    bool polled_ = false;  // scheduler thread only
};

}  // namespace calvex::test
