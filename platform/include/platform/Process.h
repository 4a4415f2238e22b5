// Child processes without a shell: the program and its arguments are given
// as words, so nothing in them is interpreted. Output can be captured
// through a pipe that the parent reads.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The words of a command line: blanks and tabs separate words; double or
// single quotes group what lies between them (the quotes are dropped);
// nothing else is special, so backslashes in Windows paths stay.
std::vector<std::string> SplitCommandLine(std::string_view line);

class ChildProcess {
public:
    ChildProcess() = default;
    // A child still running is left to run; it is reaped when it ends.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0], searched on PATH, in `directory` (empty: ours). With
    // `capture` its standard output and error go to one pipe and its
    // standard input comes from another; without, it shares ours. The
    // child inherits no other descriptor. 0, or the errno of the failure.
    int Start(const std::vector<std::string>& argv, const std::string& directory, bool capture);

    pid_t Pid() const { return pid_; }
    // The read end of the captured output, for poll(); -1 without capture.
    int OutputFd() const { return output_; }
    // The write end of the captured input, for poll(); -1 without capture.
    int InputFd() const { return input_; }
    // Blocking read of captured output: the bytes read, 0 at its end, -1 on
    // failure (errno).
    ssize_t ReadOutput(char* buffer, size_t size);
    // Writes what fits of `bytes` to the child's standard input without
    // blocking and without a SIGPIPE reaching this process: the count
    // written (0 when the pipe is full), or -1 without the pipe or when the
    // child has closed its input.
    ssize_t TryWriteInput(const uint8_t* bytes, size_t size);
    // Ends the child at once (SIGKILL). Safe beside WaitExit on another
    // thread: a child that was reaped is never signalled, so the signal
    // cannot reach a process that took its id over.
    void Kill();
    // A descriptor that turns readable, for poll() or an event loop, once
    // the child has ended, so that no thread has to wait for it; -1 when
    // the child was reaped or the system gives none. Owned by this object.
    int EndFd();
    // Blocks until the child has ended and reaps it: its exit status, or
    // 128 + the signal that ended it.
    int WaitExit();
    bool Reaped() const;

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int input_ = -1;
    int end_ = -1;
    mutable std::mutex lock_;  // one reap and the kills around it
    bool reaped_ = false;
    int exitCode_ = 0;
};

}  // namespace platform
