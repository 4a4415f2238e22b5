/*
 * A background thread running Run polls a wake eventfd, the TCP listener and every endpoint. Bytes
 * read go through each endpoint's deframer into packets; Receive may park these behind a reception
 * delay before Answer records them and asks the model. The replies become PendingWrites shaped by
 * the fault counters, and FlushDue writes whatever is due, in chunks. Calls from the test thread
 * change state under lock_ and call Wake, so the poll rebuilds its set and timeout. The lock is
 * released around model calls, observers and writes.
 */
#include "SimBoard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "SimTty.h"

namespace qtxsim {

// Ids count up from 1 and are never reused, so 0 and -1 stay free to mark the wake descriptor and
// the listener in Run's poll list. The fd is the pty master or an accepted socket, and tcp picks
// send/recv over write/read. Each endpoint keeps its own deframer, so a frame split across reads
// resumes on the same link.
struct SimBoard::Endpoint {
    int id;
    int fd;
    bool tcp;
    Deframer deframer;
};

// A queued write that FlushDue sends once due has passed, in parts of chunk bytes that are gapMs
// apart. Only model replies set reply, so noise, periodic and SendPacket frames never enter the
// written record.
struct SimBoard::PendingWrite {
    Clock::time_point due;
    int endpointId;
    Bytes bytes;
    size_t chunk;
    int gapMs;
    bool closeAfter = false;  // TCP: hang up once written
    bool held = false;        // a reply DelayReplies holds back
    // A model's reply: its payload and when the model gave it, for the
    // record of what reached the host.
    std::optional<Bytes> reply;
    Clock::time_point given;
};

namespace {

// Writes until every byte is out. EINTR retries, while any other error or a zero count stops the
// loop and the rest is lost. MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE.
void WriteAll(int fd, bool tcp, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = tcp ? send(fd, data, size, MSG_NOSIGNAL) : write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

// The thread is started in the body, once every member, the eventfd included, is initialized,
// because Run reads them at once.
SimBoard::SimBoard(std::unique_ptr<SimModel> model, bool checksumMode, size_t frameLimit)
    : model_(std::move(model)),
      checksum_(checksumMode),
      frameLimit_(frameLimit),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread(&SimBoard::Run, this);
}

// stopping_ is set under the lock and the thread is woken so that Run returns at its next check.
// Joining before any close means the thread never polls a closed descriptor.
SimBoard::~SimBoard() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    Wake();
    thread_.join();
    for (auto& e : endpoints_) close(e->fd);
    for (int fd : retired_) close(fd);
    for (int fd : {ptySlave_, listener_, wakeFd_})
        if (fd >= 0) close(fd);
}

// Adding 1 to the eventfd makes it readable, so Run's poll returns and rebuilds its set and
// timeout; Run drains it again.
void SimBoard::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

std::string SimBoard::OpenPty() {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "";
    // The slave stays open here too, so that the master never reads a
    // hang-up while the link is between opens.
    if (!MakeRawTty(slave)) {
        close(master);
        close(slave);
        return "";
    }
    // Close-on-exec keeps exec'd child processes from inheriting either side.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    const std::string path = ptsname(master);
    {
        std::lock_guard<std::mutex> g(lock_);
        ptySlave_ = slave;
        ptyMaster_ = master;
        // The master is the board's endpoint; Wake makes the poll in Run take it up.
        endpoints_.push_back(
            std::make_unique<Endpoint>(Endpoint{nextEndpointId_++, master, false, Deframer(checksum_, frameLimit_)}));
    }
    Wake();
    return path;
}

int SimBoard::PtyBaud() const {
    std::lock_guard<std::mutex> g(lock_);
    // -1 when no pty is open, or after Kill has dropped it.
    return ptyMaster_ < 0 ? -1 : TtyBaud(ptyMaster_);
}

int SimBoard::ListenTcp(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    // Port 0 lets the kernel pick a port; getsockname reads back the one bound, and that is what
    // is returned.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        // A listener already open is closed and replaced.
        if (listener_ >= 0) close(listener_);
        listener_ = fd;
    }
    Wake();
    return ntohs(address.sin_port);
}

void SimBoard::StopListening() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (listener_ < 0) return;
        // Shut down, not closed: connections are refused while the port stays
        // bound, so a parallel test cannot take it; closed with the board.
        shutdown(listener_, SHUT_RD);
        // Run leaves it out of the poll set from its next pass, which Wake triggers.
        retired_.push_back(listener_);
        listener_ = -1;
    }
    Wake();
}

std::vector<ReceivedPacket> SimBoard::Received() const {
    std::lock_guard<std::mutex> g(lock_);
    return received_;
}

std::vector<ReceivedPacket> SimBoard::Received(size_t first, size_t last) const {
    std::lock_guard<std::mutex> g(lock_);
    // last is clamped to the record: with 5 packets, Received(3, 10) returns indices 3 and 4, and
    // Received(7, 10) returns nothing.
    last = std::min(last, received_.size());
    if (first >= last) return {};
    return {received_.begin() + static_cast<std::ptrdiff_t>(first),
            received_.begin() + static_cast<std::ptrdiff_t>(last)};
}

std::optional<size_t> SimBoard::WaitForPacket(size_t from, const std::function<bool(const Bytes&)>& match,
                                              int ms) const {
    std::unique_lock<std::mutex> g(lock_);
    // next outlives each predicate call, so the scan resumes where it stopped. match runs with
    // lock_ held, so it must not call the board.
    size_t next = from;
    std::optional<size_t> found;
    // Each wake-up looks only at the packets that came since the last.
    changed_.wait_for(g, std::chrono::milliseconds(ms), [&] {
        for (; !found && next < received_.size(); ++next)
            if (match(received_[next].bytes)) found = next;
        return found.has_value();
    });
    return found;
}

size_t SimBoard::ReceivedCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return received_.size();
}

bool SimBoard::WaitForPackets(size_t count, int ms) const {
    std::unique_lock<std::mutex> g(lock_);
    // The predicate is checked again on each notify_all from the thread; false means ms passed
    // first.
    return changed_.wait_for(g, std::chrono::milliseconds(ms), [&] { return received_.size() >= count; });
}

bool SimBoard::WaitForHandled(size_t count, int ms) const {
    std::unique_lock<std::mutex> g(lock_);
    // handled_ grows only after Answer returns, so true means the model's work on those packets is
    // done.
    return changed_.wait_for(g, std::chrono::milliseconds(ms), [&] { return handled_ >= count; });
}

bool SimBoard::WaitForPacketsStartingWith(uint8_t letter, size_t count, int ms) const {
    std::unique_lock<std::mutex> g(lock_);
    return changed_.wait_for(g, std::chrono::milliseconds(ms), [&] {
        // Counts over the whole record each time, so packets received before the call count too.
        return static_cast<size_t>(std::count_if(received_.begin(), received_.end(), [&](const ReceivedPacket& p) {
                   return !p.bytes.empty() && p.bytes[0] == letter;
               })) >= count;
    });
}

// Run uses this pointer after unlocking. That holds because endpoints are erased only on Run's own
// thread, by CloseEndpoint and DropEndpoints.
SimBoard::Endpoint* SimBoard::FindEndpoint(int endpointId) const {
    for (auto& e : endpoints_)
        if (e->id == endpointId) return e.get();
    return nullptr;
}

int SimBoard::CountTcpEndpoints() const {
    return static_cast<int>(std::count_if(endpoints_.begin(), endpoints_.end(), [](auto& e) { return e->tcp; }));
}

int SimBoard::TcpConnections() const {
    std::lock_guard<std::mutex> g(lock_);
    return CountTcpEndpoints();
}

bool SimBoard::WaitForTcpConnections(int count, int ms) const {
    std::unique_lock<std::mutex> g(lock_);
    return changed_.wait_for(g, std::chrono::milliseconds(ms), [&] { return CountTcpEndpoints() >= count; });
}

void SimBoard::SetObserver(std::function<void(const ReceivedPacket&)> observer) {
    std::lock_guard<std::mutex> g(lock_);
    // Answer copies it under the lock and calls the copy outside it, so a replacement does not cut
    // into a call in progress.
    observer_ = std::move(observer);
}

void SimBoard::SetAfterWrite(std::function<void()> hook) {
    std::lock_guard<std::mutex> g(lock_);
    // WriteOut copies the hook the same way and calls it once per write.
    afterWrite_ = std::move(hook);
}

void SimBoard::DropRepliesToPackets(int count) {
    std::lock_guard<std::mutex> g(lock_);
    // Counted per packet, and only for packets whose model gives at least one reply; DropReplies
    // counts single replies.
    dropPackets_ = count;
}

void SimBoard::DropReplies(int count) {
    std::lock_guard<std::mutex> g(lock_);
    drop_ = count;
}

void SimBoard::DelayReplies(int count, int ms) {
    std::lock_guard<std::mutex> g(lock_);
    // Each of the next count replies falls due ms later and is recorded as held.
    delay_ = count;
    delayMs_ = ms;
}

std::vector<WrittenReply> SimBoard::WrittenReplies() const {
    std::lock_guard<std::mutex> g(lock_);
    return written_;
}

std::vector<HeldReply> SimBoard::HeldReplies() const {
    std::lock_guard<std::mutex> g(lock_);
    return held_;
}

void SimBoard::CorruptReplies(int count) {
    std::lock_guard<std::mutex> g(lock_);
    corrupt_ = count;
}

void SimBoard::SplitReplies(int count, size_t chunk, int gapMs) {
    std::lock_guard<std::mutex> g(lock_);
    split_ = count;
    // A chunk of 0 becomes 1, so WriteOut's loop always advances.
    splitChunk_ = std::max<size_t>(chunk, 1);
    splitGapMs_ = gapMs;
}

void SimBoard::SetSilent(bool silent) {
    std::lock_guard<std::mutex> g(lock_);
    silent_ = silent;
}

void SimBoard::SetDeaf(bool deaf) {
    {
        std::lock_guard<std::mutex> g(lock_);
        deaf_ = deaf;
    }
    // Wake rebuilds the poll set. While deaf, endpoints are not polled, so neither data nor
    // hang-ups are seen.
    Wake();
}

void SimBoard::SetLinkFaults(std::shared_ptr<LinkFaults> faults) {
    std::lock_guard<std::mutex> g(lock_);
    link_ = std::move(faults);
}

void SimBoard::EndFaults() {
    std::lock_guard<std::mutex> g(lock_);
    drop_ = delay_ = corrupt_ = split_ = dropPackets_ = 0;
    silent_ = false;
    garbage_.clear();
    // Only held writes go; ordinary replies, noise and periodic frames already queued still go
    // out.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const PendingWrite& p) { return p.held; }),
                   pending_.end());
    // Reset so that later replies are not ordered behind the dropped ones.
    lastDue_ = {};
}

void SimBoard::DelayReception(std::function<bool(const Bytes&)> from, int ms) {
    std::lock_guard<std::mutex> g(lock_);
    // from triggers once: Receive clears it the first time it matches.
    delayFrom_ = std::move(from);
    receptionDelay_ = std::chrono::milliseconds(ms);
}

void SimBoard::GarbageBeforeNextReply(Bytes garbage) {
    std::lock_guard<std::mutex> g(lock_);
    // Answer moves it to the front of the next reply's frame and clears it.
    garbage_ = std::move(garbage);
}

void SimBoard::CloseConnections() {
    std::unique_lock<std::mutex> g(lock_);
    for (auto& e : endpoints_)
        if (e->tcp) shutdown(e->fd, SHUT_RDWR);
    // The thread sees the hang-ups and drops the endpoints.
    changed_.wait_for(g, std::chrono::seconds(5), [&] { return CountTcpEndpoints() == 0; });
}

void SimBoard::Kill() {
    // StopListening takes the lock itself, so it runs before this one is taken.
    StopListening();
    std::unique_lock<std::mutex> g(lock_);
    // killed_ is never cleared, so each pass of Run drops any endpoint added later, a later
    // OpenPty's included.
    killed_ = true;
    Wake();
    // The thread closes what it polls.
    changed_.wait_for(g, std::chrono::seconds(5), [&] { return endpoints_.empty(); });
}

void SimBoard::DropEndpoints() {
    for (auto& e : endpoints_) close(e->fd);
    endpoints_.clear();
    // The slave stays open until the board goes: the pseudo-terminal's
    // number is not handed to another test's board that the host, opening
    // its port again, would take for this one answering.
    ptyMaster_ = -1;
    // Wakes Kill's wait for an empty list.
    changed_.notify_all();
}

void SimBoard::StreamNoise(int ms) {
    constexpr int kGapMs = 5;
    // Lone start bytes: a reader hunting for two in a row never finds them.
    const Bytes noise{0x0F, 0x55, 0x0F, 0xAA, 0x0F, 0x00, 0x0F, 0x04};
    {
        std::lock_guard<std::mutex> g(lock_);
        const auto now = Clock::now();
        // One noise write per endpoint every 5 ms: ms 20 gives writes due at 0, 5, 10 and 15 ms.
        // Endpoints that connect later get none.
        for (int at = 0; at < ms; at += kGapMs)
            for (auto& e : endpoints_)
                pending_.push_back({now + std::chrono::milliseconds(at), e->id, noise, noise.size(), 0});
    }
    Wake();
}

void SimBoard::SendPacket(const Bytes& payload) {
    {
        std::lock_guard<std::mutex> g(lock_);
        const Bytes frame = MakeFrame(payload, checksum_);
        // Each endpoint gets its own copy of the frame, due at once.
        for (auto& e : endpoints_) pending_.push_back({Clock::now(), e->id, frame, frame.size(), 0});
    }
    Wake();
}

void SimBoard::SendEvery(const Bytes& payload, int periodMs) {
    {
        std::lock_guard<std::mutex> g(lock_);
        // Replaces any earlier payload. Setting nextPeriodic_ to now sends the first frame on the
        // thread's next pass, and a period of 0 or less stops the sending.
        periodic_ = MakeFrame(payload, checksum_);
        period_ = std::chrono::milliseconds(periodMs);
        nextPeriodic_ = Clock::now();
    }
    Wake();
}

// A line whose reader has fallen away loses the board's own frames, as a
// UART would; writing on would block this thread once the pty is full and
// with it the simulator's shutdown.
bool SimBoard::Unread(const Endpoint& endpoint) const {
    constexpr int kUnreadLimit = 512;
    // For the pty, the bytes waiting on the slave side are what the host has not read yet; more
    // than 512 counts as fallen behind.
    if (endpoint.fd == ptyMaster_ && ptySlave_ >= 0) {
        int waiting = 0;
        return ioctl(ptySlave_, FIONREAD, &waiting) == 0 && waiting > kUnreadLimit;
    }
    pollfd out{endpoint.fd, POLLOUT, 0};
    // A socket counts as unread when a zero-timeout poll finds it not writable.
    return poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0;
}

void SimBoard::QueuePeriodic() {
    if (period_.count() <= 0) return;
    const auto now = Clock::now();
    if (now < nextPeriodic_) return;
    for (auto& e : endpoints_) {
        if (Unread(*e)) {
            skippedPeriodic_.fetch_add(1);
            continue;
        }
        pending_.push_back({now, e->id, periodic_, periodic_.size(), 0});
    }
    // The next time counts from now, not from the last due time, so a late pass queues no catch-up
    // frames. With a period of 100 ms, a pass at 130 ms sets the next for 230 ms.
    nextPeriodic_ = now + period_;
}

void SimBoard::Run() {
    for (;;) {
        // The poll set is rebuilt on each pass. ids runs parallel to fds, with 0 for the wake
        // descriptor and -1 for the listener.
        std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}};
        std::vector<int> ids{0};
        {
            std::lock_guard<std::mutex> g(lock_);
            if (stopping_) return;
            if (killed_) DropEndpoints();
            if (listener_ >= 0) {
                fds.push_back({listener_, POLLIN, 0});
                ids.push_back(-1);
            }
            if (!deaf_) {
                for (auto& e : endpoints_) {
                    fds.push_back({e->fd, POLLIN, 0});
                    ids.push_back(e->id);
                }
            }
        }
        // NextDueMs takes the lock itself, so it is called outside it; -1 blocks until woken. A
        // poll error other than EINTR ends the thread.
        if (poll(fds.data(), fds.size(), NextDueMs()) < 0 && errno != EINTR) return;
        if (fds[0].revents) {
            uint64_t value;
            // Draining the counter lets the next poll block again.
            [[maybe_unused]] ssize_t n = read(wakeFd_, &value, sizeof value);
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            if (ids[i] == -1) {
                const int client = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) continue;
                // Model() locks, so it is asked outside the lock; a refused connection is closed
                // at once.
                if (!Model()->AcceptsConnection()) {
                    close(client);
                    continue;
                }
                const int on = 1;
                // Disables Nagle's algorithm, so small frames go out as written rather than being
                // coalesced.
                setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                std::lock_guard<std::mutex> g(lock_);
                endpoints_.push_back(std::make_unique<Endpoint>(
                    Endpoint{nextEndpointId_++, client, true, Deframer(checksum_, frameLimit_)}));
                changed_.notify_all();
                continue;
            }
            Endpoint* endpoint = nullptr;
            {
                std::lock_guard<std::mutex> g(lock_);
                endpoint = FindEndpoint(ids[i]);
            }
            if (endpoint) ServeReadable(*endpoint);
        }
        // Delayed packets are handed over before flushing, so replies produced in this pass are
        // written in the same pass.
        HandDelayed();
        FlushDue();
    }
}

void SimBoard::ServeReadable(Endpoint& endpoint) {
    uint8_t buffer[1024];
    const ssize_t n =
        endpoint.tcp ? recv(endpoint.fd, buffer, sizeof buffer, 0) : read(endpoint.fd, buffer, sizeof buffer);
    if (n <= 0) {
        // On TCP, end-of-file or an error other than EINTR or EAGAIN closes the endpoint. On the
        // pty such results are ignored, because the open slave keeps the master from reading a
        // hang-up.
        if (endpoint.tcp && !(n < 0 && (errno == EINTR || errno == EAGAIN))) CloseEndpoint(endpoint.id);
        return;
    }
    std::vector<Bytes> packets;
    // The deframer keeps an unfinished frame for the next read and may yield zero, one or several
    // packets.
    endpoint.deframer.Feed(buffer, static_cast<size_t>(n), packets);
    for (const Bytes& packet : packets) Receive(endpoint.id, packet);
}

// Packets wait behind a reception delay, and behind those it holds.
void SimBoard::Receive(int endpointId, const Bytes& packet) {
    {
        std::lock_guard<std::mutex> g(lock_);
        // A delay starts only when none is running. Once one runs, every later packet joins the
        // queue behind it, which keeps their order.
        const bool starts = delayed_.empty() && delayFrom_ && delayFrom_(packet);
        if (starts) {
            delayFrom_ = nullptr;
            delayedUntil_ = Clock::now() + receptionDelay_;
        }
        if (!delayed_.empty() || starts) {
            delayed_.push_back({endpointId, packet});
            return;
        }
    }
    Handle(endpointId, packet);
}

void SimBoard::HandDelayed() {
    std::vector<DelayedPacket> due;
    {
        std::lock_guard<std::mutex> g(lock_);
        // All delayed packets are handed over together once the time has passed, each one outside
        // the lock.
        if (delayed_.empty() || Clock::now() < delayedUntil_) return;
        due.swap(delayed_);
    }
    for (const DelayedPacket& packet : due) Handle(packet.endpointId, packet.bytes);
}

void SimBoard::Handle(int endpointId, const Bytes& packet) {
    Answer(endpointId, packet);
    std::lock_guard<std::mutex> g(lock_);
    // Counted only after Answer returns, which WaitForHandled relies on.
    ++handled_;
    changed_.notify_all();
}

void SimBoard::CloseEndpoint(int endpointId) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = std::find_if(endpoints_.begin(), endpoints_.end(), [&](auto& e) { return e->id == endpointId; });
    if (it == endpoints_.end()) return;
    close((*it)->fd);
    endpoints_.erase(it);
    changed_.notify_all();
}

std::shared_ptr<SimModel> SimBoard::Model() const {
    std::lock_guard<std::mutex> g(lock_);
    // A copy of the pointer: a Restart during OnPacket keeps the old model alive until the call
    // returns.
    return model_;
}

void SimBoard::Restart(std::unique_ptr<SimModel> fresh) {
    std::lock_guard<std::mutex> g(lock_);
    model_ = std::move(fresh);
    // Every queued write is dropped, noise and periodic frames too; the received, held and written
    // records stay.
    pending_.clear();
    lastDue_ = {};
}

void SimBoard::Answer(int endpointId, const Bytes& packet) {
    std::function<void(const ReceivedPacket&)> observer;
    ReceivedPacket record;
    {
        std::lock_guard<std::mutex> g(lock_);
        const Endpoint* endpoint = FindEndpoint(endpointId);
        const Clock::time_point now = Clock::now();
        const bool silent = silent_ || (link_ && link_->Silent(now));
        // Recorded even while silent, with taken false, before anything else happens.
        record = {packet, now, endpoint && endpoint->tcp, !silent};
        received_.push_back(record);
        observer = observer_;
        changed_.notify_all();
        if (silent) return;
    }
    // The observer and the model run without the lock, so either may call back into the board
    // without deadlock.
    if (observer) observer(record);
    const std::shared_ptr<SimModel> model = Model();
    const std::vector<Bytes> replies = model->OnPacket(packet);
    // A hang-up applies only to packets that came over TCP.
    const bool hangUp = record.overTcp && model->DisconnectNow();
    const bool inOrder = model->AnswersInOrder();

    std::lock_guard<std::mutex> g(lock_);
    // Dropping a whole packet's replies also skips the hang-up queued at the end.
    if (dropPackets_ > 0 && !replies.empty()) {
        --dropPackets_;
        return;
    }
    for (const Bytes& reply : replies) {
        // The drop count is spent before the link is asked, so a dropped reply never consults the
        // link's loss.
        if (drop_ > 0) {
            --drop_;
            continue;
        }
        if (link_ && link_->Lost(Clock::now())) continue;
        Bytes content = FrameContent(reply, checksum_);
        if (corrupt_ > 0 && !content.empty()) {
            --corrupt_;
            // Flips bits of the last content byte.
            content.back() ^= 0x5A;
        }
        // Garbage goes in front of this one reply only: it is moved out, then cleared.
        Bytes frame = std::move(garbage_);
        garbage_.clear();
        const Bytes wrapped = WrapFrame(content);
        frame.insert(frame.end(), wrapped.begin(), wrapped.end());

        PendingWrite write{Clock::now(), endpointId, std::move(frame), 0, 0};
        const Clock::time_point given = write.due;
        // The reply delay and the link's due time combine as the later of the two, and either one
        // marks the reply held.
        if (delay_ > 0) {
            --delay_;
            write.due += std::chrono::milliseconds(delayMs_);
            write.held = true;
        }
        if (const std::optional<Clock::time_point> late = link_ ? link_->Due(given) : std::nullopt) {
            write.due = std::max(write.due, *late);
            write.held = true;
        }
        // In-order models never let a reply overtake an earlier one. If the first is due at t+50
        // ms and the next at t+1 ms, the next moves to t+50 ms and is recorded as held.
        if (inOrder && write.due < lastDue_) {
            write.due = lastDue_;
            write.held = true;
        }
        lastDue_ = std::max(lastDue_, write.due);
        if (write.held) held_.push_back({reply, given, write.due});
        write.reply = reply;
        write.given = given;
        // The whole frame goes in one part unless the reply is split.
        write.chunk = write.bytes.size();
        if (split_ > 0) {
            --split_;
            write.chunk = splitChunk_;
            write.gapMs = splitGapMs_;
        }
        pending_.push_back(std::move(write));
    }
    // An empty write with closeAfter set: WriteOut writes nothing, then FlushDue shuts the socket.
    // Its due time is now.
    if (hangUp) pending_.push_back({Clock::now(), endpointId, {}, 1, 0, true});
}

int SimBoard::NextDueMs() const {
    std::lock_guard<std::mutex> g(lock_);
    std::optional<Clock::time_point> next;
    const auto earliest = [&](Clock::time_point at) { next = next ? std::min(*next, at) : at; };
    // Takes the earliest of the pending writes, the next periodic frame and the end of a reception
    // delay. If there is none, -1 makes poll block until woken.
    if (!pending_.empty())
        earliest(
            std::min_element(pending_.begin(), pending_.end(), [](auto& a, auto& b) { return a.due < b.due; })->due);
    if (period_.count() > 0) earliest(nextPeriodic_);
    if (!delayed_.empty()) earliest(delayedUntil_);
    if (!next) return -1;
    // Rounded up so that poll does not wake just short of the due time and spin: 2.3 ms gives 3,
    // and a time already past gives 0.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::max<long long>(ms, 0));
}

void SimBoard::FlushDue() {
    {
        std::lock_guard<std::mutex> g(lock_);
        // Periodic frames are queued first so that they go out in this pass.
        QueuePeriodic();
    }
    // Repeats because writing takes time, above all with split gaps, and more writes may fall due
    // meanwhile.
    for (;;) {
        // Every write due by now is taken in one pass, in order: taken one
        // at a time, each would cost the whole queue (a flood's replies held
        // by the link's latency), and the board would fall behind its own
        // latency.
        std::vector<PendingWrite> due;
        {
            std::lock_guard<std::mutex> g(lock_);
            const auto now = Clock::now();
            // stable_partition keeps the queue order among the due writes.
            const auto rest = std::stable_partition(pending_.begin(), pending_.end(),
                                                    [&](const PendingWrite& p) { return p.due <= now; });
            due.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(rest));
            pending_.erase(pending_.begin(), rest);
        }
        if (due.empty()) return;
        for (const PendingWrite& write : due) {
            WriteOut(write.endpointId, write.bytes, write.chunk, write.gapMs, [&](Clock::time_point at) {
                // Only model replies go into written_.
                if (!write.reply) return;
                std::lock_guard<std::mutex> g(lock_);
                written_.push_back({*write.reply, write.given, at});
            });
            if (write.closeAfter) HangUp(write.endpointId);
        }
    }
}

void SimBoard::HangUp(int endpointId) {
    std::lock_guard<std::mutex> g(lock_);
    // The thread sees the hang-up and drops the endpoint.
    if (const Endpoint* endpoint = FindEndpoint(endpointId)) shutdown(endpoint->fd, SHUT_RDWR);
}

// The fd and the hook are copied under the lock, and the writing and sleeping happen without it,
// so test calls are not held up. With 10 bytes and a chunk of 4, parts start at 0, 4 and 8.
// lastPart is called before the part at 8, since 8 + 4 >= 10, and the gap sleeps before the second
// and third parts. Empty bytes write nothing and skip lastPart, but afterWrite still runs.
void SimBoard::WriteOut(int endpointId, const Bytes& bytes, size_t chunk, int gapMs,
                        const std::function<void(Clock::time_point)>& lastPart) {
    int fd = -1;
    bool tcp = false;
    std::function<void()> afterWrite;
    {
        std::lock_guard<std::mutex> g(lock_);
        const Endpoint* endpoint = FindEndpoint(endpointId);
        if (!endpoint) return;
        fd = endpoint->fd;
        tcp = endpoint->tcp;
        afterWrite = afterWrite_;
    }
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        if (at > 0 && gapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        if (at + chunk >= bytes.size()) lastPart(Clock::now());
        WriteAll(fd, tcp, bytes.data() + at, std::min(chunk, bytes.size() - at));
    }
    if (afterWrite) afterWrite();
}

}  // namespace qtxsim
