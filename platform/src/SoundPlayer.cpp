/*
 * Plays a sound file by running the player command, with the file's path appended, as a child
 * process. A watcher thread records the child's exit code and sets done. current_ holds the
 * playback under lock_. EndPlayback takes it out, kills the child and joins the watcher, and Play,
 * Stop and the destructor each call it first.
 */
#include "platform/SoundPlayer.h"

#include "platform/Process.h"
#include "platform/Thread.h"

namespace platform {

// One started player; its child's kill and reap share one lock, so a stop
// never reaches a process that took the player's id over.
struct SoundPlayer::Playback {
    ChildProcess child;
    int exitCode = -1;
    Event done{true, false};
    std::thread watcher;

    void Watch() {
        SetThreadName("Sound Player");
        exitCode = child.WaitExit();
        done.Set();
    }
    void Kill() { child.Kill(); }
};

SoundPlayer::SoundPlayer(std::vector<std::string> player) : player_(std::move(player)) {}

SoundPlayer::~SoundPlayer() { EndPlayback(); }

bool SoundPlayer::Play(const std::string& path, bool wait, Event* abort) {
    EndPlayback();
    std::vector<std::string> argv = player_;
    argv.push_back(path);
    auto playback = std::make_shared<Playback>();
    // A player that fails to start leaves no watcher thread and no current playback.
    if (playback->child.Start(argv, "", false) != 0) return false;
    playback->watcher = std::thread(&Playback::Watch, playback.get());
    {
        std::lock_guard guard(lock_);
        current_ = playback;
    }
    if (!wait) return true;
    // WaitAny gives the index of the event that fired: 0 for done, 1 for abort. Without abort the
    // wait is for done alone and counts as 0.
    const int woken = abort ? Event::WaitAny({&playback->done, abort}) : (playback->done.Wait(), 0);
    EndPlayback();
    // True only when the player ended by itself with exit code 0. An abort returns false after the
    // child has been killed.
    return woken == 0 && playback->exitCode == 0;
}

bool SoundPlayer::Stop() {
    EndPlayback();
    return true;
}

bool SoundPlayer::Playing() const {
    std::lock_guard guard(lock_);
    return current_ && !current_->done.IsSet();
}

pid_t SoundPlayer::PlayerPid() const {
    std::lock_guard guard(lock_);
    return current_ ? current_->child.Pid() : -1;
}

void SoundPlayer::EndPlayback() {
    std::shared_ptr<Playback> playback;
    {
        std::lock_guard guard(lock_);
        playback = std::move(current_);
    }
    if (!playback) return;
    playback->Kill();
    if (playback->watcher.joinable()) playback->watcher.join();
}

}  // namespace platform
