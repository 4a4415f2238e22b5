// The smallest model driver: acknowledgements release the command waits,
// status packets fill the status fields, and each scheduler tick polls with
// one status request.
#pragma once

#include <atomic>
#include <vector>

#include "base/CommandPacket.h"
#include "base/QtxDriver.h"

namespace calvex::test {

// A test driver over TQtxDriver: GetNextPacket supplies the polls, and DispatchReply routes
// replies to the base's acknowledgement and status handling.
class TGenericDriver : public TQtxDriver {
public:
    explicit TGenericDriver(const TQtxDriverCallbacks* callbacks = nullptr, int programmerPorts = 0)
        : TQtxDriver(callbacks, nullptr, false, false), programmerPorts_(programmerPorts) {}
    // Closes the link in this destructor, while virtual calls still reach this class's overrides;
    // once the base destructor runs, they no longer would.
    ~TGenericDriver() override { CloseLink(); }

    using TQtxDriver::ProgrammerChannel;
    using TQtxDriver::QueuePacket;
    using TQtxDriver::SendCommand;

    int32_t GetPollInterval() override { return pollInterval_; }
    void SetPollInterval(int32_t ms) { pollInterval_ = ms; }
    int32_t GetProgrammerPortCount() override { return programmerPorts_; }
    std::u16string GetBoardName() override { return u"Generic"; }

    // Alternates on each call: one call hands out a status poll and the next returns 0 with no
    // packet, so successive calls go poll, 0, poll, 0.
    int32_t GetNextPacket(const uint8_t** packet) override {
        if (polled_) {
            polled_ = false;
            return 0;
        }
        polled_ = true;
        std::vector<uint8_t> poll{'s', 0, 0};
        // The checksum covers all three bytes, with the last one still 0.
        poll[2] = PacketChecksum(poll.data(), poll.size());
        return HandOut(std::move(poll), packet);
    }

    void DispatchReply(const uint8_t* packet, int32_t length) override {
        if (!ChecksumOk(packet, static_cast<size_t>(length)) || length < 3) return;
        // Byte 1 of an acknowledgement is the sequence number whose command wait it releases.
        if (packet[0] == 'o') AcknowledgeSequence(packet[1], true);
        if (packet[0] == 'S') ProcessStatusPacket(packet, length);
    }

private:
    const int programmerPorts_;
    std::atomic<int32_t> pollInterval_{40};
    // Flipped on every call, so that every other call ends the tick's packets.
    bool polled_ = false;   // scheduler thread only
};

}  // namespace calvex::test
