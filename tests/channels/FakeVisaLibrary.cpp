// A stand-in VISA library for the tests: one resource manager, instruments
// whose resource names begin with "FAKE::", and answers from a small
// dialogue table. Reads wait for an answer as long as the session's time-out
// allows; viTerminate ends a waiting read.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

using Status = int32_t;
using Session = uint32_t;

// Positive codes report success with a detail, and the rest are written above 0x7FFFFFFF, so each
// needs the cast to fit the signed 32-bit Status.
constexpr Status kOk = 0;
constexpr Status kTermChar = 0x3FFF0005;
constexpr Status kMaxCount = 0x3FFF0006;  // the buffer filled before the answer ended
constexpr Status kNotFound = static_cast<Status>(0xBFFF0011);
constexpr Status kInvalidObject = static_cast<Status>(0xBFFF000E);
constexpr Status kTimedOut = static_cast<Status>(0xBFFF0015);
constexpr Status kAborted = static_cast<Status>(0xBFFF0030);
// This is the only attribute that viSetAttribute stores; any other attribute on a known session is
// accepted and ignored.
constexpr uint32_t kTimeoutAttribute = 0x3FFF001A;
// When a session's time-out equals this, viRead waits with no time limit.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
// The one manager handle. viOpen refuses any other, and instrument sessions are counted from 100,
// so they never equal it.
constexpr Session kManager = 1;

// Request line (without its line feed) -> answer; a request not listed gets
// no answer. A terminated session stays so: every later read ends aborted.
const std::map<std::string, std::string> kDialogue = {
    {"*IDN?", "FAKE,METER,42,1.0\r\n"},
    {"MEAS?", "+1.250E+00\n"},
    {"EMPTY?", "\n"},
};

struct Instrument {
    std::string pending;  // the answer not read yet
    // A new session gets this time-out until viSetAttribute changes it.
    uint32_t timeoutMs = 2000;
    bool terminated = false;
};

// One mutex guards instruments and nextSession. changed is signalled on each write and each
// terminate, so a waiting viRead checks its session again.
std::mutex lock;
std::condition_variable changed;
std::map<Session, Instrument> instruments;
Session nextSession = 100;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) Status viOpenDefaultRM(Session* session) {
    *session = kManager;
    return kOk;
}

__attribute__((visibility("default"))) Status viOpen(Session manager, const char* resource, uint32_t, uint32_t,
                                                     Session* session) {
    // Only the first six characters are compared, and this happens before the lock because it
    // touches no shared state.
    if (manager != kManager || std::strncmp(resource, "FAKE::", 6) != 0) return kNotFound;
    std::lock_guard guard(lock);
    *session = nextSession++;
    // Each new session starts with no pending answer, the default time-out, and not terminated.
    instruments[*session] = {};
    return kOk;
}

__attribute__((visibility("default"))) Status viClose(Session object) {
    std::lock_guard guard(lock);
    // Closing the manager succeeds and leaves every instrument session open.
    if (object == kManager) return kOk;
    // Closing an unknown or already closed session reports kInvalidObject.
    return instruments.erase(object) ? kOk : kInvalidObject;
}

__attribute__((visibility("default"))) Status viSetAttribute(Session object, uint32_t attribute, uint64_t value) {
    std::lock_guard guard(lock);
    auto it = instruments.find(object);
    if (it == instruments.end()) return kInvalidObject;
    if (attribute == kTimeoutAttribute) it->second.timeoutMs = static_cast<uint32_t>(value);
    return kOk;
}

__attribute__((visibility("default"))) Status viWrite(Session session, const unsigned char* buffer, uint32_t count,
                                                      uint32_t* written) {
    std::lock_guard guard(lock);
    auto it = instruments.find(session);
    if (it == instruments.end()) return kInvalidObject;
    std::string request(reinterpret_cast<const char*>(buffer), count);
    while (!request.empty() && (request.back() == '\n' || request.back() == '\r')) request.pop_back();
    auto answer = kDialogue.find(request);
    // A request with no entry clears any unread answer, so the next read times out instead of
    // returning an old one.
    it->second.pending = answer == kDialogue.end() ? "" : answer->second;
    *written = count;
    changed.notify_all();
    return kOk;
}

__attribute__((visibility("default"))) Status viRead(Session session, unsigned char* buffer, uint32_t count,
                                                     uint32_t* returned) {
    std::unique_lock guard(lock);
    *returned = 0;
    auto it = instruments.find(session);
    if (it == instruments.end()) return kInvalidObject;
    Instrument& instrument = it->second;
    // The predicate is checked again after each wake-up, so a spurious wake-up or a signal meant
    // for another session does not end the wait early.
    auto ready = [&] { return !instrument.pending.empty() || instrument.terminated; };
    if (instrument.timeoutMs == kInfinite)
        changed.wait(guard, ready);
    else
        changed.wait_for(guard, std::chrono::milliseconds(instrument.timeoutMs), ready);
    // Termination is checked before the pending answer, so an answer that arrived earlier is not
    // delivered once the session is terminated.
    if (instrument.terminated) return kAborted;
    if (instrument.pending.empty()) return kTimedOut;
    // For example, with count 4 and pending "+1.250E+00\n" (11 bytes), four bytes are copied and
    // seven stay pending, and the result is kMaxCount. A following read of 64 takes the remaining
    // seven and returns kTermChar.
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(instrument.pending.size()));
    std::memcpy(buffer, instrument.pending.data(), n);
    instrument.pending.erase(0, n);
    *returned = n;
    return instrument.pending.empty() ? kTermChar : kMaxCount;
}

__attribute__((visibility("default"))) Status viTerminate(Session object, uint16_t, uint32_t) {
    std::lock_guard guard(lock);
    auto it = instruments.find(object);
    if (it == instruments.end()) return kInvalidObject;
    it->second.terminated = true;
    changed.notify_all();
    return kOk;
}

}  // extern "C"
