/*
 * Turns termination signals into a Qt signal. The handler writes each signal number as one byte to
 * a non-blocking pipe. A socket notifier on the read end calls ReadPending in the event loop,
 * which emits received once per byte. Only one object may hold the signals at a time.
 */
#include "shell/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace {

// The pipe's write end, for the handler; -1 while nobody listens.
std::atomic<int> writeEnd{-1};

void WriteSignalNumber(int signalNumber) {
    // errno is restored because the handler may interrupt code that is about to read it.
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal that is not yet handled.
    [[maybe_unused]] const ssize_t written = write(writeEnd.load(), &number, 1);
    errno = savedErrno;
}

}  // namespace

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent) {
    if (writeEnd.load() != -1) throw std::logic_error("the termination signals are already taken");
    if (pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the signals");
    // Set before the handlers are installed, so a signal arriving at once finds the pipe.
    writeEnd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TTerminationSignals::ReadPending);
    struct sigaction action {};
    action.sa_handler = WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    // SA_RESTART keeps interrupted system calls from failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

TTerminationSignals::~TTerminationSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
    writeEnd = -1;
    delete notifier_;
    close(pipe_[0]);
    close(pipe_[1]);
}

// The non-blocking read ends the loop once the pipe is empty. It is also called directly to catch
// bytes the notifier has not yet reported.
void TTerminationSignals::ReadPending() {
    unsigned char number = 0;
    while (read(pipe_[0], &number, 1) == 1) emit received(number);
}
