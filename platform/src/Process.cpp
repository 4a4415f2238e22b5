#include "platform/Process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

extern char** environ;

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Children left running when their ChildProcess went. No thread waits for
// them (it would outlive its owner); each later start or end of a child
// reaps those that have ended since, and the system takes over the rest
// when this process ends.
class Orphans {
public:
    void Adopt(pid_t pid) {
        const std::lock_guard<std::mutex> hold(lock_);
        pids_.push_back(pid);
    }
    void ReapEnded() {
        const std::lock_guard<std::mutex> hold(lock_);
        std::erase_if(pids_, [](pid_t pid) { return !StillRunning(pid); });
    }
    // Reaps `pid` when it has ended; true while it runs.
    static bool StillRunning(pid_t pid) {
        int status = 0;
        pid_t reaped = 0;
        while ((reaped = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {}
        return reaped == 0;
    }

private:
    std::mutex lock_;
    std::vector<pid_t> pids_;
};

// Never destroyed: a ChildProcess may go during the program's exit.
Orphans& TheOrphans() {
    static Orphans& orphans = *new Orphans;
    return orphans;
}

// Blocks SIGPIPE on the calling thread while it lives. A SIGPIPE that a
// write raised meanwhile is taken off the thread before the mask returns,
// unless one was pending before, which stays for its owner.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeGuard() {
        if (raised_ && !pendingBefore_) {
            const timespec none{};
            while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {}
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;
    void Raised() { raised_ = true; }

private:
    sigset_t pipe_;
    sigset_t old_;
    bool pendingBefore_ = false;
    bool raised_ = false;
};

// posix_spawn's file actions and attributes, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    SpawnSetup() { posix_spawn_file_actions_init(&actions); }
    ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : line) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (IsBlank(c)) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

ChildProcess::~ChildProcess() {
    CloseFd(output_);
    CloseFd(input_);
    CloseFd(end_);
    // Left running on purpose: reaped later, so it does not stay a zombie.
    if (pid_ > 0 && !reaped_ && Orphans::StillRunning(pid_)) TheOrphans().Adopt(pid_);
    TheOrphans().ReapEnded();
}

int ChildProcess::Start(const std::vector<std::string>& argv, const std::string& directory, bool capture) {
    TheOrphans().ReapEnded();
    if (argv.empty() || argv[0].empty()) return ENOENT;
    int outputPipe[2] = {-1, -1};
    int inputPipe[2] = {-1, -1};
    if (capture && (::pipe2(outputPipe, O_CLOEXEC) != 0 || ::pipe2(inputPipe, O_CLOEXEC) != 0)) {
        const int error = errno;
        for (int fd : {outputPipe[0], outputPipe[1], inputPipe[0], inputPipe[1]})
            if (fd >= 0) ::close(fd);
        return error;
    }
    SpawnSetup setup;
    if (capture) {
        posix_spawn_file_actions_adddup2(&setup.actions, inputPipe[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&setup.actions, outputPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&setup.actions, outputPipe[1], STDERR_FILENO);
    }
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, directory.c_str());

    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const int error = ::posix_spawnp(&pid_, args[0], &setup.actions, nullptr, args.data(), environ);
    if (capture) {
        ::close(outputPipe[1]);
        ::close(inputPipe[0]);
        output_ = outputPipe[0];
        input_ = inputPipe[1];
        // A child that stops reading must never hold up its writer.
        ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
    }
    if (error != 0) {
        pid_ = -1;
        CloseFd(output_);
        CloseFd(input_);
    }
    return error;
}

ssize_t ChildProcess::ReadOutput(char* buffer, size_t size) {
    if (output_ < 0) return 0;
    ssize_t n;
    while ((n = ::read(output_, buffer, size)) < 0 && errno == EINTR) {}
    return n;
}

ssize_t ChildProcess::TryWriteInput(const uint8_t* bytes, size_t size) {
    if (input_ < 0) return -1;
    SigpipeGuard guard;
    ssize_t n;
    while ((n = ::write(input_, bytes, size)) < 0 && errno == EINTR) {}
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    if (errno == EPIPE) guard.Raised();
    return -1;
}

void ChildProcess::Kill() {
    std::lock_guard guard(lock_);
    if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

// Opened while the child is unreaped, so the id cannot name another process.
int ChildProcess::EndFd() {
    std::lock_guard guard(lock_);
    if (end_ < 0 && pid_ > 0 && !reaped_) end_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    return end_;
}

// Waits for the end without reaping, then reaps under the lock: until then
// the id stays the child's, so a Kill on another thread is always safe.
int ChildProcess::WaitExit() {
    if (pid_ <= 0) return -1;
    {
        std::lock_guard guard(lock_);
        if (reaped_) return exitCode_;  // its id may belong to another child by now
    }
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
    std::lock_guard guard(lock_);
    if (reaped_) return exitCode_;
    int status = 0;
    pid_t result;
    while ((result = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {}
    reaped_ = true;
    if (result < 0) return exitCode_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode_;
}

bool ChildProcess::Reaped() const {
    std::lock_guard guard(lock_);
    return reaped_;
}

}  // namespace platform
