// Keeps the program to one running copy per desktop: the first copy holds
// an exclusive lock on a file named after the program, the user and the
// display it shows on, which the system drops when the process ends,
// however it ends. Another desktop of the same user starts its own copy.
// Two copies started at once cannot both miss the lock, and cannot both be
// refused.
#pragma once

#include <string>

class TSingleInstance {
public:
    enum class State {
        First,           // this copy holds the lock
        AlreadyRunning,  // another copy holds it
        Unknown,         // the lock could not be used; start-up goes on
    };

    explicit TSingleInstance(const std::string& programName);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    State GetState() const { return state_; }

    // $XDG_RUNTIME_DIR (else /tmp) + "/<program, lower case>-<uid>-<display>.lock",
    // the display being $WAYLAND_DISPLAY (its bare name), else $DISPLAY
    // written as "host:number" (no screen, "unix" as no host), with any character
    // but letters, digits, '.' and '-' as '_' ("-<display>" left out when
    // neither is set).
    static std::string LockPath(const std::string& programName);

private:
    int fd_ = -1;
    State state_ = State::Unknown;
};
