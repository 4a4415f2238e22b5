/*
 * Implements the bootloader test fixtures. AnsweringTarget puts an opener into
 * Transports().openTcp that counts each open and hands back an AnsweringTransport sharing the
 * target's one State. Each write is recorded and deframed, each content is passed to the test's
 * answer, and any reply is framed and queued for the following reads. PortSettings points the
 * settings singleton at a fresh temporary folder and removes it at the end.
 */
#include "BootTestSupport.h"

#include <stdlib.h>

#include <deque>
#include <mutex>

#include "bootloader/Bootloader.h"
#include "link/TransportFactory.h"
#include "platform/SerialLine.h"
#include "platform/Settings.h"

namespace boottest {

// Shared through shared_ptr by the target and every transport its opener made, so writes and the
// answer stay reachable whichever one is destroyed first; the mutex guards every member.
struct AnsweringTarget::State {
    std::mutex lock;
    std::function<Bytes(const Bytes&)> answer;
    std::vector<Bytes> writes;
    int opens = 0;
};

namespace {

class AnsweringTransport final : public calvex::TLinkTransport {
public:
    explicit AnsweringTransport(std::shared_ptr<AnsweringTarget::State> state) : state_(std::move(state)) {}

    bool Write(const uint8_t* data, size_t size, const calvex::WakeSignal&, const calvex::WakeSignal*) override {
        const Bytes frame(data, data + size);
        std::vector<Bytes> contents;
        // The member deframer keeps a partial frame between writes, so content split over two
        // writes comes out once the second arrives; the raw write is recorded either way.
        deframer_.Feed(data, size, contents);
        std::lock_guard<std::mutex> g(state_->lock);
        state_->writes.push_back(frame);
        for (const Bytes& content : contents) {
            // No answer set and an empty reply both queue nothing, so the next read fails.
            const Bytes reply = state_->answer ? state_->answer(content) : Bytes{};
            if (reply.empty()) continue;
            const Bytes wire = qtxsim::MakeFrame(reply, true);
            pending_.insert(pending_.end(), wire.begin(), wire.end());
        }
        return true;
    }

    calvex::ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, const calvex::WakeSignal&) override {
        count = 0;
        // An empty queue fails the read at once instead of waiting, so an unanswered command ends
        // without a time-out.
        if (pending_.empty()) return calvex::ReadResult::Failed;
        while (count < capacity && !pending_.empty()) {
            buffer[count++] = pending_.front();
            pending_.pop_front();
        }
        return calvex::ReadResult::Data;
    }

private:
    std::shared_ptr<AnsweringTarget::State> state_;
    qtxsim::Deframer deframer_{true, qtxsim::kBoardFrameLimit * 256};
    std::deque<uint8_t> pending_;
};

}  // namespace

AnsweringTarget::AnsweringTarget() : state_(std::make_shared<State>()) {
    // Host and the other arguments are ignored: every open, whatever name it uses, gets a new
    // transport on the same State and raises the open count.
    calvex::Transports().openTcp = [state = state_](const std::string&, int, int, calvex::OpenError&) {
        {
            std::lock_guard<std::mutex> g(state->lock);
            ++state->opens;
        }
        return std::make_unique<AnsweringTransport>(state);
    };
}

// Restores the whole default factory, not only the TCP opener.
AnsweringTarget::~AnsweringTarget() { calvex::Transports() = calvex::TransportFactory::Default(); }

void AnsweringTarget::SetAnswer(std::function<Bytes(const Bytes&)> answer) {
    std::lock_guard<std::mutex> g(state_->lock);
    state_->answer = std::move(answer);
}

int32_t AnsweringTarget::Open(int family, int address) { return bootOpenEx(family, "target", 1, 100, address); }

std::vector<Bytes> AnsweringTarget::Writes() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->writes;
}

std::vector<Bytes> AnsweringTarget::Contents() const {
    // A fresh deframer over every recorded write in order, so the contents do not depend on how
    // the writes were split.
    qtxsim::Deframer deframer(true, qtxsim::kBoardFrameLimit * 256);
    std::vector<Bytes> contents;
    for (const Bytes& frame : Writes()) deframer.Feed(frame.data(), frame.size(), contents);
    return contents;
}

void AnsweringTarget::Clear() {
    std::lock_guard<std::mutex> g(state_->lock);
    state_->writes.clear();
}

int AnsweringTarget::Opens() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->opens;
}

Bytes ReplyOfCount(uint8_t code, int count) {
    // count includes the checksum the frame adds, so the payload has count - 1 bytes: count 2
    // gives {code}, and count 5 gives the code and three zeros.
    Bytes reply(static_cast<size_t>(count - 1), 0);
    reply[0] = code;
    return reply;
}

PortSettings::PortSettings() {
    char pattern[] = "/tmp/boot-settings-XXXXXX";
    // mkdtemp fills in the X's and creates the folder, so each instance gets its own root.
    root_ = mkdtemp(pattern);
    std::filesystem::create_directories(root_ / "machine/Marnox");
    platform::Settings::Instance().SetRoots(root_ / "machine", root_ / "user");
}

PortSettings::~PortSettings() { std::filesystem::remove_all(root_); }

void PortSettings::MapCom(const std::string& name, const std::string& device) {
    platform::Settings::Instance().Write(platform::kPortsKeyPath, name, device);
}

}  // namespace boottest
