// Starts a simulated controller board by hand:
//   qtx_sim [--pty] [--tcp[=PORT]] [--checksum] [--model NAME]
// prints where it listens and every packet it receives, until interrupted.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BootTarget.h"
#include "SimBoard.h"

namespace {

void Usage() {
    std::fprintf(stderr, "usage: qtx_sim [--pty] [--tcp[=PORT]] [--checksum] [--model NAME]\nmodels:");
    for (const auto& name : qtxsim::ModelNames()) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
}

void PrintPacket(const qtxsim::ReceivedPacket& packet) {
    std::printf("%s <-", packet.overTcp ? "tcp" : "pty");
    for (uint8_t b : packet.bytes) std::printf(" %02X", b);
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    bool pty = false, checksum = false;
    int tcpPort = -1;
    std::string model = "echo";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pty") pty = true;
        else if (arg == "--tcp") tcpPort = 0;
        else if (arg.rfind("--tcp=", 0) == 0) tcpPort = std::atoi(arg.c_str() + 6);
        else if (arg == "--checksum") checksum = true;
        else if (arg == "--model" && i + 1 < argc) model = argv[++i];
        else {
            Usage();
            return 2;
        }
    }
    if (!pty && tcpPort < 0) pty = true;
    auto handler = qtxsim::MakeModel(model);
    if (!handler) {
        Usage();
        return 2;
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before the simulator's thread starts

    const size_t frameLimit = model.rfind("boot", 0) == 0 ? qtxsim::kBootFrameLimit : qtxsim::kBoardFrameLimit;
    qtxsim::SimBoard board(std::move(handler), checksum, frameLimit);
    board.SetObserver(PrintPacket);
    if (pty) {
        const std::string path = board.OpenPty();
        if (path.empty()) {
            std::perror("openpty");
            return 1;
        }
        std::printf("pty: %s\n", path.c_str());
    }
    if (tcpPort >= 0) {
        const int port = board.ListenTcp(tcpPort);
        if (port < 0) {
            std::perror("listen");
            return 1;
        }
        std::printf("tcp: 127.0.0.1:%d\n", port);
    }
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
