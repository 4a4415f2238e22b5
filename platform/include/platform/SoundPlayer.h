// Sound files played by a player program (by default "aplay -q", of the
// ALSA utilities), started without a shell with the file as its last word.
// One sound at a time: a new one ends the one before. Stopping ends only
// the player this object started, never another process.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"

namespace platform {

class SoundPlayer {
public:
    // `player`: the program and its leading arguments.
    explicit SoundPlayer(std::vector<std::string> player);
    // Ends a sound still playing.
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Starts playing `path`. With `wait`, returns when the player has ended:
    // true when it played the file to its end (exit code 0); a set `abort`
    // (may be null) ends the player and gives false. Without `wait`, true
    // when the player started.
    bool Play(const std::string& path, bool wait, Event* abort);
    // Ends our player if one is playing. True also when nothing plays.
    bool Stop();
    // True while our player runs.
    bool Playing() const;
    pid_t PlayerPid() const;

private:
    struct Playback;
    void EndPlayback();

    const std::vector<std::string> player_;
    mutable std::mutex lock_;
    std::shared_ptr<Playback> current_;
};

}  // namespace platform
