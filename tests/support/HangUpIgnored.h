// A test that stops its own process (SIGSTOP from a child) ignores SIGHUP
// meanwhile: stopped in a process group that has no parent outside it (a
// test run started in the background whose shell has gone), the process is
// sent SIGHUP by the kernel, whose default action would end the test.
#pragma once

#include <signal.h>

namespace testsupport {

class HangUpIgnored {
public:
    HangUpIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        restore_ = ::sigaction(SIGHUP, &ignore, &before_) == 0;
    }
    ~HangUpIgnored() {
        if (restore_) ::sigaction(SIGHUP, &before_, nullptr);
    }
    HangUpIgnored(const HangUpIgnored&) = delete;
    HangUpIgnored& operator=(const HangUpIgnored&) = delete;

private:
    struct sigaction before_ {};
    bool restore_ = false;
};

}  // namespace testsupport
