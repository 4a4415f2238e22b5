// Starts a simulated controller board by hand:
//   qtx_sim [--pty] [--tcp[=PORT]] [--checksum] [--model NAME] [--quiet]
//           [--placed] [--inputs BITS] [--analog CHANNEL=MV]...
// prints where it listens and (unless quiet) every packet it receives,
// until interrupted. The QTX80 family's models take the unit placed, their
// digital inputs (bit 0 = input 1) and analog inputs from the options.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BootTarget.h"
#include "Qtx80Model.h"
#include "SimBoard.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: qtx_sim [--pty] [--tcp[=PORT]] [--checksum] [--model NAME] [--quiet]\n"
                 "               [--placed] [--inputs BITS] [--analog CHANNEL=MV]...\nmodels:");
    for (const auto& name : qtxsim::ModelNames()) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
}

void PrintPacket(const qtxsim::ReceivedPacket& packet) {
    std::printf("%s <-", packet.overTcp ? "tcp" : "pty");
    for (uint8_t b : packet.bytes) std::printf(" %02X", b);
    std::printf("\n");
    std::fflush(stdout);
}

// What the options set on a board of the QTX80 family.
struct BoardInputs {
    bool any = false;
    bool placed = false;
    uint32_t digital = 0;
    std::vector<std::pair<int, uint16_t>> analog;
};

// "CHANNEL=MV" with a channel 1 to 16 and a value in millivolts.
bool ParseAnalog(const std::string& text, BoardInputs& inputs) {
    int channel = 0;
    unsigned mv = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%d=%u%c", &channel, &mv, &end) != 2 || channel < 1 || channel > 16 || mv > 65535)
        return false;
    inputs.analog.emplace_back(channel, static_cast<uint16_t>(mv));
    return true;
}

bool Apply(const BoardInputs& inputs, qtxsim::SimModel& model) {
    if (!inputs.any) return true;
    auto* board = dynamic_cast<qtxsim::Qtx80Model*>(&model);
    if (!board) return false;
    qtxsim::Qtx80Model::BoardInfo state;
    state.detect = inputs.placed;
    board->SetBoardState(state);
    board->SetDigitalInputs(inputs.digital);
    for (const auto& [channel, mv] : inputs.analog) board->SetAnalogInput(channel, mv);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool pty = false, checksum = false, quiet = false;
    BoardInputs inputs;
    int tcpPort = -1;
    std::string model = "echo";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pty") pty = true;
        else if (arg == "--tcp") tcpPort = 0;
        else if (arg.rfind("--tcp=", 0) == 0) tcpPort = std::atoi(arg.c_str() + 6);
        else if (arg == "--checksum") checksum = true;
        else if (arg == "--model" && i + 1 < argc) model = argv[++i];
        else if (arg == "--quiet")
            quiet = true;
        else if (arg == "--placed")
            inputs.any = inputs.placed = true;
        else if (arg == "--inputs" && i + 1 < argc) {
            inputs.any = true;
            inputs.digital = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (arg == "--analog" && i + 1 < argc && ParseAnalog(argv[i + 1], inputs)) {
            inputs.any = true;
            ++i;
        } else {
            Usage();
            return 2;
        }
    }
    if (!pty && tcpPort < 0) pty = true;
    auto handler = qtxsim::MakeModel(model);
    if (!handler || !Apply(inputs, *handler)) {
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
    if (!quiet) board.SetObserver(PrintPacket);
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
