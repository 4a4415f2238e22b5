// Programs a firmware file into a head's processor through the bootloader:
//   bootflash --device NAME --port PORT [--rate N] [--timeout MS] [--key TEXT]
//             [--start-at-first-writable] FILE
// PORT is "COMn", "VEL<serial number>" or a TCP host (then --rate is the TCP
// port). A file whose extension is not "hex" is deciphered with the key.
// Prints each step and the blocks written; Ctrl-C aborts before the next
// exchange. Exit status: 0 done, 1 failed, 2 usage, 130 aborted.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "DownloadRunner.h"
#include "FirmwareLoader.h"
#include "platform/Text.h"

namespace {

struct Arguments {
    std::string device, port, key, file;
    firmware::DownloadOptions options;
};

bool Parse(int argc, char** argv, Arguments& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--device" && hasValue)
            a.device = argv[++i];
        else if (arg == "--port" && hasValue)
            a.options.port = argv[++i];
        else if (arg == "--rate" && hasValue)
            a.options.rate = std::atoi(argv[++i]);
        else if (arg == "--timeout" && hasValue)
            a.options.timeoutMs = std::atoi(argv[++i]);
        else if (arg == "--key" && hasValue)
            a.key = argv[++i];
        else if (arg == "--start-at-first-writable")
            a.options.startAtFirstWritable = true;
        else if (!arg.empty() && arg[0] != '-' && a.file.empty())
            a.file = arg;
        else
            return false;
    }
    return !a.device.empty() && !a.options.port.empty() && !a.file.empty();
}

void PrintProgress(const firmware::DownloadProgress& p) {
    static std::string lastStep;
    if (p.step != lastStep) {
        std::printf("%s\n", p.step.c_str());
        lastStep = p.step;
    }
    if (p.blocks > 0) std::printf("  block %d of %d\n", p.block, p.blocks);
    std::fflush(stdout);
}

// Turns SIGINT and SIGTERM into an abort of the runner until the run ends.
class AbortOnSignal {
public:
    explicit AbortOnSignal(firmware::DownloadRunner& runner) : done_(eventfd(0, EFD_CLOEXEC)) {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGINT);
        sigaddset(&stop, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stop, nullptr);
        signals_ = signalfd(-1, &stop, SFD_CLOEXEC);
        thread_ = std::thread([this, &runner] {
            pollfd p[2] = {{signals_, POLLIN, 0}, {done_, POLLIN, 0}};
            while (poll(p, 2, -1) < 0) {}
            if (p[0].revents) {
                std::fprintf(stderr, "aborting...\n");
                runner.Abort();
            }
        });
    }
    ~AbortOnSignal() {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(done_, &one, sizeof one);
        thread_.join();
        close(signals_);
        close(done_);
    }

private:
    int done_;
    int signals_ = -1;
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: bootflash --device NAME --port PORT [--rate N] [--timeout MS] [--key TEXT]\n"
                     "                 [--start-at-first-writable] FILE\n");
        return 2;
    }
    const firmware::LoadedFirmware loaded = firmware::LoadFirmware(args.device, args.file, platform::ToUtf16(args.key));
    if (loaded.code != 0) {
        std::fprintf(stderr, "%s: %s\n", args.file.c_str(), firmware::RefusalText(loaded, args.file).c_str());
        return 1;
    }
    firmware::DownloadRunner runner(loaded.image, args.options);
    runner.SetProgress(PrintProgress);
    runner.SetTargetCheck([](const firmware::TargetIdentity& id) {
        std::printf("device id 0x%X", static_cast<unsigned>(id.deviceId));
        if (id.hasBoardInfo) std::printf(", board type %d, revision %d", id.boardType, id.boardRevision);
        std::printf("\n");
        return std::string();
    });
    firmware::DownloadResult result;
    {
        AbortOnSignal abortOnSignal(runner);
        result = runner.Run();
    }
    std::printf("%s\n", result.message.c_str());
    switch (result.status) {
    case firmware::DownloadStatus::Succeeded: return 0;
    case firmware::DownloadStatus::Aborted: return 130;
    case firmware::DownloadStatus::Failed: break;
    }
    return 1;
}
