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

struct Waiter {
    std::condition_variable cv;
};

struct Event::Waiters {
    std::vector<Waiter*> list;
};

Event::Event(bool manualReset, bool initiallySet)
    : manual_(manualReset), set_(initiallySet), waiters_(new Waiters) {}

Event::~Event() { delete waiters_; }

void Event::Set() {
    std::lock_guard<std::mutex> g(Lock());
    set_ = true;
    for (Waiter* w : waiters_->list) w->cv.notify_one();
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

namespace {

int TakeSignalled(std::span<Event* const> events, bool (*isSet)(Event*), void (*consume)(Event*)) {
    for (size_t i = 0; i < events.size(); ++i) {
        if (isSet(events[i])) {
            consume(events[i]);
            return static_cast<int>(i);
        }
    }
    return kWaitTimeout;
}

}  // namespace

struct EventWaitList {
    static bool IsSet(Event* e) { return e->set_; }
    static void Consume(Event* e) {
        if (!e->manual_) e->set_ = false;
    }
    static void Add(std::span<Event* const> events, Waiter* w) {
        for (Event* e : events) e->waiters_->list.push_back(w);
    }
    static void Remove(std::span<Event* const> events, Waiter* w) {
        for (Event* e : events) {
            auto& l = e->waiters_->list;
            l.erase(std::remove(l.begin(), l.end(), w), l.end());
        }
    }
};

int Event::WaitAny(std::span<Event* const> events, uint32_t ms) {
    std::unique_lock<std::mutex> lock(Lock());
    int index = TakeSignalled(events, EventWaitList::IsSet, EventWaitList::Consume);
    if (index != kWaitTimeout || ms == 0) return index;

    Waiter waiter;
    EventWaitList::Add(events, &waiter);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (ms == kInfinite) {
            waiter.cv.wait(lock);
        } else if (waiter.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            index = TakeSignalled(events, EventWaitList::IsSet, EventWaitList::Consume);
            break;
        }
        index = TakeSignalled(events, EventWaitList::IsSet, EventWaitList::Consume);
        if (index != kWaitTimeout) break;
    }
    EventWaitList::Remove(events, &waiter);
    return index;
}

int Event::WaitAny(std::initializer_list<Event*> events, uint32_t ms) {
    return WaitAny(std::span<Event* const>(events.begin(), events.size()), ms);
}

Event& NamedEvent(const std::string& name, bool manualReset, bool initiallySet) {
    static std::mutex registryLock;
    static auto* registry = new std::map<std::string, std::unique_ptr<Event>>;
    std::lock_guard<std::mutex> g(registryLock);
    auto& slot = (*registry)[name];
    if (!slot) slot = std::make_unique<Event>(manualReset, initiallySet);
    return *slot;
}

}  // namespace platform
