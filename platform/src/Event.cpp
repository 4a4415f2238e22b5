/*
 * Implements events that threads set and wait on, either manual-reset or auto-reset. One
 * process-wide mutex guards the state of every event. A waiter puts its own condition variable on
 * the list of each event it waits for, and Set wakes every listed waiter, which then checks the
 * events again in order. Wait is WaitAny over a single event, and NamedEvent hands out one event
 * per name that lasts for the whole process.
 */
#include "platform/Event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// One lock for every event: a wait on several events must see their states
// together, and Set() must wake waiters of any subset. Held only for a few
// instructions at a time.
static std::mutex& Lock() {
    static std::mutex m;
    return m;
}

struct Event::Waiter {
    std::condition_variable cv;
};

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard<std::mutex> g(Lock());
    set_ = true;
    // notify_one is enough because each Waiter is a local of one WaitAny call, so exactly one
    // thread sleeps on its condition variable.
    for (Waiter* w : waiters_) w->cv.notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> g(Lock());
    set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> g(Lock());
    return set_;
}

bool Event::Wait(uint32_t ms) {
    Event* self = this;
    return WaitAny(std::span<Event* const>(&self, 1), ms) == 0;
}

// Caller holds Lock(). Takes the lowest-indexed set event and clears it if it is auto-reset, so
// when events 0 and 2 are both set, only 0 is taken and 2 stays set.
int Event::TakeFirstSet(std::span<Event* const> events) {
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i]->set_) {
            if (!events[i]->manual_) events[i]->set_ = false;
            return static_cast<int>(i);
        }
    }
    return kWaitTimeout;
}

void Event::Watch(std::span<Event* const> events, Waiter* waiter, bool watch) {
    for (Event* e : events) {
        if (watch) e->waiters_.push_back(waiter);
        else e->waiters_.erase(std::remove(e->waiters_.begin(), e->waiters_.end(), waiter), e->waiters_.end());
    }
}

int Event::WaitAny(std::span<Event* const> events, uint32_t ms) {
    std::unique_lock<std::mutex> lock(Lock());
    int index = TakeFirstSet(events);
    // A wait of 0 ms only polls: it returns at once without registering a waiter.
    if (index != kWaitTimeout || ms == 0) return index;

    Waiter waiter;
    Watch(events, &waiter, true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool timedOut = false;
    // A spurious wake, or a set already taken by another waiter, loops back; the deadline is fixed
    // beforehand, so retries do not extend the time-out.
    while (index == kWaitTimeout && !timedOut) {
        if (ms == kInfinite) waiter.cv.wait(lock);
        else timedOut = waiter.cv.wait_until(lock, deadline) == std::cv_status::timeout;
        index = TakeFirstSet(events);
    }
    // The waiter is removed before returning, so no later Set touches this stack object after it
    // is gone.
    Watch(events, &waiter, false);
    return index;
}

int Event::WaitAny(std::initializer_list<Event*> events, uint32_t ms) {
    return WaitAny(std::span<Event* const>(events.begin(), events.size()), ms);
}

Event& NamedEvent(const std::string& name, bool manualReset, bool initiallySet) {
    static std::mutex registryLock;
    // Allocated and never freed, so returned references stay valid even during program exit.
    static auto* registry = new std::map<std::string, std::unique_ptr<Event>>;
    std::lock_guard<std::mutex> g(registryLock);
    auto& slot = (*registry)[name];
    // Only the first request for a name creates its event; the reset and initial-state flags of
    // later calls for that name are ignored.
    if (!slot) slot = std::make_unique<Event>(manualReset, initiallySet);
    return *slot;
}

}  // namespace platform
