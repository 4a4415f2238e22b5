/*
 * Runs an outside program and, when asked to wait, shares the wait between two threads. A TWatch
 * on a watcher thread polls the program's output pipe, the queued input and a stop signal, then
 * reaps the program. Meanwhile the engine thread blocks in Event::WaitAny on the abort, output and
 * end events. Output pieces pass between the threads through a mutex-guarded deque, and the
 * callback sees them only on the engine thread. TProcess keeps each run's exit code, error kind
 * and abort flag.
 */
#include "channels/Process.h"

#include <poll.h>

#include <cerrno>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

#include "link/WakeSignal.h"
#include "texts/EngineStrings.h"

namespace calvex {

namespace {

// Turns the nonzero code from ChildProcess::Start into an error kind; any code but ENOENT or
// ENOMEM counts as cannot execute.
TProcessError ErrorOf(int error) {
    switch (error) {
    case ENOENT: return kProcessNotFound;
    case ENOMEM: return kProcessOutOfMemory;
    default: return kProcessCannotExecute;
    }
}

// The watcher thread's side of a run: it reads the program's output until
// its end (or until told to stop) and writes the queued input as the pipe
// takes it, then reaps the program; the engine thread takes the output and
// the end through events.
class TWatch {
public:
    TWatch(platform::ChildProcess& child, TInputQueue& input) : child_(child), input_(input) {}

    void Run(bool capture) {
        if (capture) Exchange();
        exitCode_ = child_.WaitExit();
        ended_.Set();
    }
    void Stop() { stop_.Set(); }
    std::deque<std::string> TakeOutput() {
        std::lock_guard guard(lock_);
        return std::exchange(pieces_, {});
    }
    platform::Event& OutputEvent() { return output_; }
    platform::Event& EndEvent() { return ended_; }
    int ExitCode() const { return exitCode_; }

private:
    // These are the slots of the pollfd array, so poll's revents are read by the same index;
    // kWatched is their count.
    enum { kStop, kOutput, kInputQueued, kInputRoom, kWatched };

    void Exchange() {
        for (;;) {
            // When no input is queued, the input slot gets fd -1, which poll ignores, so a
            // writable pipe with nothing to write does not wake the loop over and over.
            pollfd p[kWatched] = {{stop_.Fd(), POLLIN, 0},
                                  {child_.OutputFd(), POLLIN, 0},
                                  {input_.WakeFd(), POLLIN, 0},
                                  {input_.Pending() ? child_.InputFd() : -1, POLLOUT, 0}};
            int r;
            // A signal interrupting poll only retries; any other poll failure ends the exchange
            // below.
            while ((r = ::poll(p, kWatched, -1)) < 0 && errno == EINTR) {}
            // A stop wins over pending output, so an aborted run's remaining output is not read.
            if (r < 0 || p[kStop].revents) return;
            if (p[kInputQueued].revents || p[kInputRoom].revents) input_.Drain(child_);
            // When the output ends, the exchange stops even if input is still queued, and Run goes
            // on to reap the program.
            if (p[kOutput].revents && !ReadOutput()) return;
        }
    }

    // False at the end of the output (or a broken pipe).
    bool ReadOutput() {
        // A buffer of kOutputPiece bytes keeps every piece within the size the output callback is
        // promised.
        char buffer[TProcess::kOutputPiece];
        const ssize_t n = child_.ReadOutput(buffer, sizeof buffer);
        if (n <= 0) return false;
        {
            std::lock_guard guard(lock_);
            pieces_.emplace_back(buffer, static_cast<size_t>(n));
        }
        // The event is set only after the piece is queued and the lock released, so the engine
        // thread's TakeOutput finds it.
        output_.Set();
        return true;
    }

    platform::ChildProcess& child_;
    TInputQueue& input_;
    WakeSignal stop_;
    std::mutex lock_;
    std::deque<std::string> pieces_;
    platform::Event output_{false, false};
    platform::Event ended_{true, false};
    int exitCode_ = 0;
};

}  // namespace

// The text is rebuilt on each call and stored in errorText_, so the returned reference stays valid
// until the next call.
const std::u16string& TProcess::ErrorText() {
    switch (errorKind_) {
    case kProcessCannotExecute: errorText_ = EngineStrings().Format16(EngineText::kCannotExecute); break;
    case kProcessOutOfMemory: errorText_ = EngineStrings().Format16(EngineText::kOutOfMemory); break;
    case kProcessNotFound: errorText_ = EngineStrings().Format16(EngineText::kProgramNotFound); break;
    default: errorText_ = EngineStrings().Format16(EngineText::kUnknownError); break;
    }
    return errorText_;
}

bool RunProcess(TProcess& process, const std::vector<std::string>& argv, const std::string& directory,
                platform::Event* abort, bool capture, bool wait) {
    // Every run starts from a clean state, so an earlier run's error or abort does not leak into
    // this one.
    process.errorKind_ = kProcessNoError;
    process.aborted_ = false;
    // Capture needs the wait loop below to drain the pipe, so a run left running never captures.
    capture = capture && wait;
    if (abort && abort->IsSet()) {
        process.aborted_ = true;
        return false;
    }
    // A program that could not start reports exit code 1 along with its error kind.
    if (const int error = process.child_.Start(argv, directory, capture)) {
        process.errorKind_ = ErrorOf(error);
        process.exitCode_ = 1;
        return false;
    }
    if (!wait) {
        process.exitCode_ = kProcessStillRunning;
        return true;
    }
    // Both watch and the thread's reference to it live on this stack; the join below must come
    // before the function returns.
    TWatch watch(process.child_, process.input_);
    std::thread watcher([&watch, capture] { watch.Run(capture); });
    platform::Event never{true, false};
    // The slot order decides what WaitAny's index means: 0 is the abort, 1 is new output, 2 is the
    // end.
    platform::Event* events[] = {abort ? abort : &never, &watch.OutputEvent(), &watch.EndEvent()};
    for (bool ended = false; !ended;) {
        const int woken = platform::Event::WaitAny(std::span<platform::Event* const>(events));
        // After an abort, slot 0 is swapped for an event this code never sets, so the abort that
        // stays set cannot wake every wait after it.
        if (woken == 0) {
            process.aborted_ = true;
            process.child_.Kill();
            watch.Stop();  // a grandchild may hold the output open
            events[0] = &never;
        }
        // Output is taken after every wake, including the last one, so pieces read just before the
        // end still reach the callback; after an abort they are taken and dropped.
        ended = woken == 2;
        for (const std::string& piece : watch.TakeOutput())
            if (process.output_ && !process.aborted_) process.output_(piece);
    }
    watcher.join();
    // The exit code is read only after the join, so the watcher's write to it is complete.
    process.exitCode_ = watch.ExitCode();
    return !process.aborted_;
}

bool RunProcess(TProcess& process, const std::string& commandLine, const std::string& directory, platform::Event* abort,
                bool capture, bool wait) {
    // The command line is split into words without a shell, so quoting follows
    // platform::SplitCommandLine rather than shell rules.
    return RunProcess(process, platform::SplitCommandLine(commandLine), directory, abort, capture, wait);
}

}  // namespace calvex
