// A simulated controller board for tests: serves a pseudo-terminal and a
// loopback TCP listener, records every packet it receives with its time,
// answers through a pluggable model, and injects faults on request.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LinkFaults.h"
#include "SimFrame.h"
#include "SimModel.h"

namespace qtxsim {

using Clock = std::chrono::steady_clock;

struct ReceivedPacket {
    Bytes bytes;  // the packet (its checksum byte removed on a checksummed board)
    Clock::time_point time;
    bool overTcp;
    // False when it came while the board was silent: the board took nothing
    // of it.
    bool taken = true;
};

// A reply DelayReplies held back: the model's bytes, when the model gave
// them and when they were due on the link.
struct HeldReply {
    Bytes reply;
    Clock::time_point given;
    Clock::time_point due;
};

// A model's reply as it reached the host's side of the link: when the model
// gave it and when its last part began to be written.
struct WrittenReply {
    Bytes reply;
    Clock::time_point given;
    Clock::time_point written;
};

class SimBoard {
public:
    // `checksumMode`: the board's packets end in their own checksum byte
    // (the QTX boards' command packets and replies): the board answers
    // only packets whose bytes sum to 0, hands them to the model without
    // that byte and adds it to each reply. The link's frame itself carries
    // no checksum; without the mode the board sees the bytes as sent.
    // `frameLimit`: the longest frame content the board takes in.
    SimBoard(std::unique_ptr<SimModel> model, bool checksumMode, size_t frameLimit = kBoardFrameLimit);
    explicit SimBoard(bool checksumMode = false) : SimBoard(std::make_unique<EchoModel>(), checksumMode) {}
    ~SimBoard();
    SimBoard(const SimBoard&) = delete;
    SimBoard& operator=(const SimBoard&) = delete;

    // Opens a pseudo-terminal in raw mode; returns the path of its slave
    // side for the link to open ("" on failure).
    std::string OpenPty();
    // The baud rate that the link set on the pseudo-terminal.
    int PtyBaud() const;
    // Listens on 127.0.0.1 (`port` 0: an ephemeral port); returns the port
    // or -1. Several connections may be open at once.
    int ListenTcp(int port = 0);
    // Closes the listener: later connects are refused.
    void StopListening();

    // Every packet received so far, in order.
    std::vector<ReceivedPacket> Received() const;
    // The packets from index `first` up to `last` (not included): a walk
    // over a long record copies only what it takes.
    std::vector<ReceivedPacket> Received(size_t first, size_t last) const;
    // The index of the first packet from index `from` on that `match`
    // takes, once it is received; `match` sees each packet once, in order.
    // None when `ms` pass first: a guard against a hang, not the time the
    // packet has.
    std::optional<size_t> WaitForPacket(size_t from, const std::function<bool(const Bytes&)>& match, int ms) const;
    size_t ReceivedCount() const;
    // True once at least `count` packets were received within `ms`.
    bool WaitForPackets(size_t count, int ms) const;
    // True once the model has handled the first `count` packets within
    // `ms`: what they do to the model (and to the devices behind its hooks)
    // has happened. A packet is recorded just before it is handled.
    bool WaitForHandled(size_t count, int ms) const;
    // True once at least `count` received packets begin with `letter`.
    bool WaitForPacketsStartingWith(uint8_t letter, size_t count, int ms) const;
    int TcpConnections() const;
    bool WaitForTcpConnections(int count, int ms) const;
    // Called on the simulator's thread for every received packet.
    void SetObserver(std::function<void(const ReceivedPacket&)> observer);
    // Called on the simulator's thread right after each write's last part
    // went out, before anything else of it: a test holds the thread there.
    void SetAfterWrite(std::function<void()> hook);

    // Faults, each for the next `count` replies.
    void DropReplies(int count);
    // Every reply to each of the next `count` packets it answers is lost.
    void DropRepliesToPackets(int count);
    void DelayReplies(int count, int ms);
    // Every reply held back so far, in order.
    std::vector<HeldReply> HeldReplies() const;
    // Every model's reply written to the host so far, in the order written;
    // a reply dropped or cut off by a restart or an end of faults is not.
    std::vector<WrittenReply> WrittenReplies() const;
    void CorruptReplies(int count);  // last frame byte (the checksum) wrong
    // Each reply written in chunks of `chunk` bytes, `gapMs` apart.
    void SplitReplies(int count, size_t chunk, int gapMs);
    // Records but never answers while set.
    void SetSilent(bool silent);
    // Reads nothing of its links while set: what the host writes piles up
    // until the link holds no more, as with a board that stopped reading.
    void SetDeaf(bool deaf);
    // The link's time faults, consulted for every packet and reply from
    // now on; null: none. A reply it holds is held as DelayReplies holds one.
    void SetLinkFaults(std::shared_ptr<LinkFaults> faults);
    // Bytes written just before the next reply.
    void GarbageBeforeNextReply(Bytes garbage);
    // Streams bytes that never make a frame start to every endpoint for `ms`.
    void StreamNoise(int ms);
    // Ends every fault above: counts not yet used up, the silence, and the
    // held-back replies not yet written, which are dropped.
    void EndFaults();
    // The next packet that `from` takes, and every one after it, reaches
    // the model only `ms` after that packet came, in order, as over a link
    // that stalls once: what a test does meanwhile comes before them.
    // `from` runs on the simulator's thread with the board locked: it must
    // not call the board.
    void DelayReception(std::function<bool(const Bytes&)> from, int ms);
    // Closes every TCP connection now.
    void CloseConnections();
    // The board's process dies: its pseudo-terminal and every connection
    // close, connects are refused, and nothing answers any more.
    void Kill();
    // The board starts afresh on the same link: what it was told is gone,
    // replies not yet written are dropped, and `fresh` answers from now on.
    // Together with SetSilent, a board that was off for a while.
    void Restart(std::unique_ptr<SimModel> fresh);

    // Sends an unsolicited packet to every connected endpoint.
    void SendPacket(const Bytes& payload);
    // From now on sends `payload` to every endpoint every `periodMs`.
    void SendEvery(const Bytes& payload, int periodMs);
    // How many of those were not sent because the reader had fallen behind.
    int SkippedPeriodicFrames() const { return skippedPeriodic_.load(); }

private:
    struct Endpoint;
    struct PendingWrite;
    void Run();
    void ServeReadable(Endpoint& endpoint);
    void Receive(int endpointId, const Bytes& packet);
    void HandDelayed();
    void Handle(int endpointId, const Bytes& packet);  // Answer, then counts it handled
    void Answer(int endpointId, const Bytes& packet);
    std::shared_ptr<SimModel> Model() const;
    void FlushDue();
    bool Unread(const Endpoint& endpoint) const;  // with lock_ held
    void QueuePeriodic();                         // with lock_ held
    int NextDueMs() const;
    // `lastPart` is told the time right before the last part goes out (the
    // host may have it from then on), so that what it records is there
    // before the host can act on the bytes; not told when the endpoint is gone.
    void WriteOut(int endpointId, const Bytes& bytes, size_t chunk, int gapMs,
                  const std::function<void(Clock::time_point)>& lastPart);
    void CloseEndpoint(int endpointId);
    void DropEndpoints();  // with lock_ held
    void HangUp(int endpointId);
    void Wake();
    // Both with lock_ held.
    Endpoint* FindEndpoint(int endpointId) const;
    int CountTcpEndpoints() const;

    std::shared_ptr<SimModel> model_;  // replaced under lock_ by Restart
    const bool checksum_;
    const size_t frameLimit_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::unique_ptr<Endpoint>> endpoints_;
    std::vector<PendingWrite> pending_;
    std::vector<ReceivedPacket> received_;
    size_t handled_ = 0;  // how many of them the model has handled
    std::function<void(const ReceivedPacket&)> observer_;
    std::function<void()> afterWrite_;
    int ptySlave_ = -1;
    int ptyMaster_ = -1;
    int listener_ = -1;
    std::vector<int> retired_;  // shut-down listeners, closed with the board
    int nextEndpointId_ = 1;
    int wakeFd_;
    bool stopping_ = false;

    std::vector<HeldReply> held_;
    std::vector<WrittenReply> written_;
    int dropPackets_ = 0;
    int drop_ = 0, delay_ = 0, delayMs_ = 0, corrupt_ = 0, split_ = 0, splitGapMs_ = 0;
    size_t splitChunk_ = 1;
    bool silent_ = false;
    bool deaf_ = false;
    bool killed_ = false;
    std::shared_ptr<LinkFaults> link_;
    Bytes garbage_;
    struct DelayedPacket {
        int endpointId;
        Bytes bytes;
    };
    std::function<bool(const Bytes&)> delayFrom_;
    std::chrono::milliseconds receptionDelay_{0};
    std::vector<DelayedPacket> delayed_;
    Clock::time_point delayedUntil_;
    Clock::time_point lastDue_{};  // of the replies written so far
    Bytes periodic_;
    std::chrono::milliseconds period_{0};
    Clock::time_point nextPeriodic_;
    std::atomic<int> skippedPeriodic_{0};

    std::thread thread_;
};

}  // namespace qtxsim
