// Starts a simulated controller board by hand:
//   qtx_sim [--pty] [--tcp[=PORT]] [--checksum] [--model NAME] [--quiet]
//           [--placed] [--inputs BITS] [--analog CHANNEL=MV]...
//           [--serial N] [--location TEXT] [--load MA] [--lose-on-signal N]
//           [--uart-echo MS] [--pic-target IDWORD] [--pic-write-ms MS] [--late MS]
// prints where it listens and (unless quiet) every packet it receives,
// until interrupted. The QTX80 family's models and the cards take the unit
// placed, their digital inputs (bit 0 = input 1) and analog inputs from the
// options; a card sends its identification frame (serial number and
// location from the options) every 100 ms, and its supply, while on,
// reports the load's current. On the QTX80 family, a unit on the UART may
// send back what it is sent, and a PIC may sit on programmer port 1, its
// program writes taking their time. With --lose-on-signal, each SIGUSR1
// loses the replies to the next N packets the board answers.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BootTarget.h"
#include "CardModel.h"
#include "LateUartEcho.h"
#include "PicTargetModel.h"
#include "Qtx80Model.h"
#include "SimBoard.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: qtx_sim [--pty] [--tcp[=PORT]] [--checksum] [--model NAME] [--quiet]\n"
                 "               [--placed] [--inputs BITS] [--analog CHANNEL=MV]...\n"
                 "               [--serial N] [--location TEXT] [--load MA] [--lose-on-signal N]\n"
                 "               [--uart-echo MS] [--pic-target IDWORD] [--pic-write-ms MS] [--late MS]\nmodels:");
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
    bool identity = false;
    uint32_t serial = 0;
    std::string location;
    std::optional<int> loadMa;  // cards only
};

// The units on a board of the QTX80 family, set once the board runs.
struct Units {
    std::optional<int> uartEchoMs;
    std::optional<uint16_t> picId;
    int picWriteMs = 0;
};

// The PIC's program write command.
constexpr uint8_t kPicWrite = 2;

// The hooks hold their units; `echo` sends through `board`.
bool Attach(const Units& units, qtxsim::SimModel* model, qtxsim::SimBoard& board,
            std::unique_ptr<qtxsim::LateUartEcho>& echo) {
    if (!units.uartEchoMs && !units.picId) return true;
    auto* qtx80 = dynamic_cast<qtxsim::Qtx80Model*>(model);
    if (!qtx80) return false;
    if (units.uartEchoMs) {
        echo = std::make_unique<qtxsim::LateUartEcho>(*units.uartEchoMs, [&board](const qtxsim::Bytes& data) {
            board.SendPacket(qtxsim::Qtx80Model::UartPacket(data));
        });
        qtx80->SetUartDevice([unit = echo.get()](const qtxsim::Bytes& data) { unit->OnData(data); });
    }
    if (units.picId) {
        // The board's frames carry the checksum: the PIC's packets do not.
        auto pic = std::make_shared<qtxsim::PicTargetModel>(*units.picId, false);
        pic->DelayCommand(kPicWrite, units.picWriteMs);
        qtx80->SetProgrammerModel([pic](const qtxsim::Bytes& p) { return pic->OnPacket(p); });
    }
    return true;
}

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

// Analog channels count from 1 on the command line.
bool ApplyToCard(const BoardInputs& inputs, qtxsim::CardModel& card) {
    qtxsim::CardModel::Info info;
    info.detect = inputs.placed;
    info.serial = inputs.serial;
    card.SetInfo(info);
    card.SetLocation(inputs.location);
    card.SetDigitalInputs(static_cast<uint8_t>(inputs.digital));
    if (inputs.loadMa) card.SetLoad(static_cast<int16_t>(*inputs.loadMa));
    for (const auto& [channel, mv] : inputs.analog)
        if (channel > 8)
            return false;
        else
            card.SetAnalogInput(channel - 1, mv);
    return true;
}

bool Apply(const BoardInputs& inputs, qtxsim::SimModel& model) {
    if (auto* card = dynamic_cast<qtxsim::CardModel*>(&model)) return ApplyToCard(inputs, *card);
    if (inputs.identity || inputs.loadMa) return false;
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
    Units units;
    int tcpPort = -1;
    int lateMs = 0;  // every reply this late on the link
    int loseOnSignal = 0;
    std::string model = "echo";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pty")
            pty = true;
        else if (arg == "--tcp")
            tcpPort = 0;
        else if (arg.rfind("--tcp=", 0) == 0)
            tcpPort = std::atoi(arg.c_str() + 6);
        else if (arg == "--checksum")
            checksum = true;
        else if (arg == "--model" && i + 1 < argc)
            model = argv[++i];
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
        } else if (arg == "--serial" && i + 1 < argc) {
            inputs.identity = true;
            inputs.serial = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (arg == "--location" && i + 1 < argc) {
            inputs.identity = true;
            inputs.location = argv[++i];
        } else if (arg == "--lose-on-signal" && i + 1 < argc) {
            loseOnSignal = std::max(std::atoi(argv[++i]), 0);
        } else if (arg == "--load" && i + 1 < argc) {
            inputs.loadMa = std::clamp(std::atoi(argv[++i]), 0, 32767);
        } else if (arg == "--uart-echo" && i + 1 < argc) {
            units.uartEchoMs = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--pic-target" && i + 1 < argc) {
            units.picId = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (arg == "--pic-write-ms" && i + 1 < argc) {
            units.picWriteMs = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--late" && i + 1 < argc) {
            lateMs = std::max(0, std::atoi(argv[++i]));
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

    sigset_t handledSignals;
    sigemptyset(&handledSignals);
    sigaddset(&handledSignals, SIGINT);
    sigaddset(&handledSignals, SIGTERM);
    sigaddset(&handledSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &handledSignals, nullptr);  // before the simulator's thread starts

    const size_t frameLimit = model.rfind("boot", 0) == 0 ? qtxsim::kBootFrameLimit : qtxsim::kBoardFrameLimit;
    const qtxsim::Bytes identification = handler->Identification();
    qtxsim::SimModel* const simModel = handler.get();
    qtxsim::SimBoard board(std::move(handler), checksum, frameLimit);
    std::unique_ptr<qtxsim::LateUartEcho> echo;
    if (!Attach(units, simModel, board, echo)) {
        Usage();
        return 2;
    }
    if (!identification.empty()) board.SendEvery(identification, qtxsim::CardModel::kIdentificationPeriodMs);
    if (lateMs > 0) {
        auto faults = std::make_shared<qtxsim::LinkFaults>();
        faults->SetLatency(std::chrono::milliseconds(lateMs));
        board.SetLinkFaults(faults);
    }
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
    while (sigwait(&handledSignals, &signal) == 0 && signal == SIGUSR1) board.DropRepliesToPackets(loseOnSignal);
    // The echo ends before the board it sends through, and is reached no more.
    if (auto* qtx80 = dynamic_cast<qtxsim::Qtx80Model*>(simModel)) qtx80->SetUartDevice(nullptr);
    echo.reset();
    return 0;
}
