// Timing of scripts run through the exports and the real interpreter
// against the simulated QTX80 over a pty at 76800 baud:
//   1. N SET_DIGITAL / TEST_DIGITAL pairs in one FOR loop: every test
//      follows a stimulus, so it waits for a fresh input report;
//   2. N SET_DIGITAL in one loop, then N TEST_DIGITAL in another: only the
//      first test waits, the others read the last report.
// Prints statements per second (the FOR lines not counted), the input
// polls the board answered during the run, and the wire floor: the bytes
// the driver wrote (framed) divided by 7,680 bytes per second.
// Usage: qtx80_script_bench [pairs]   (default 1000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

#include "GuiThreadHost.h"
#include "HostRecorder.h"
#include "Qtx80Model.h"
#include "SimBoard.h"
#include "calvex/Calvex.h"
#include "host/InterpreterFactory.h"
#include "host/TestExecuter.h"
#include "interpreter/Interpreter.h"
#include "language/ScriptParserFactory.h"
#include "platform/Text.h"

namespace {

using Clock = std::chrono::steady_clock;
using calvex::test::HostRecorder;
// 76800 baud at ten bits per byte (a start bit, eight data bits and a stop bit) gives 7680 bytes
// per second.
constexpr double kWireBytesPerSecond = 7680.0;
constexpr uint32_t kInputs = 0x5A;   // inputs 2, 4, 5 and 7 high
// Thirty minutes, so large pair counts can finish before `Run` gives up.
constexpr int kRunTimeoutMs = 30 * 60 * 1000;

// Fed from the simulator's observer thread and read from `main`, so one mutex guards both
// counters. `bytes` counts framed sizes from `MakeFrame(payload, true)`, not bare payloads;
// `inputPolls` counts packets starting with 'i'.
struct WireCount {
    std::mutex lock;
    size_t bytes = 0;
    size_t inputPolls = 0;

    void Add(const qtxsim::Bytes& payload) {
        std::lock_guard<std::mutex> g(lock);
        bytes += qtxsim::MakeFrame(payload, true).size();
        if (payload[0] == 'i') ++inputPolls;
    }
    // Both counters are read under one lock, so the pair always comes from the same moment.
    std::pair<size_t, size_t> Read() {
        std::lock_guard<std::mutex> g(lock);
        return {bytes, inputPolls};
    }
};

struct Measurement {
    int result;
    double seconds;
    size_t wireBytes;
    size_t inputPolls;
    int passedTests;
};

class Bench {
public:
    // Fills configuration entry 0 only: board type 1 on the pty as a COM port, with the address
    // copied as UTF-16 into at most 100 units. The process id in the folder name keeps parallel
    // runs apart.
    explicit Bench(const std::string& pty) {
        configuration_[0].boardType = 1;
        configuration_[0].connectionKind = ConnectionComPort;
        platform::CopyTerminated(configuration_[0].address, 100, platform::ToUtf16(pty));
        folder_ = std::filesystem::temp_directory_path() / ("qtx80_script_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        handle_ = velOpenEx(host_.Window(), HostRecorder::OnFinished, HostRecorder::OnScriptStatus,
                            HostRecorder::OnLogLine, HostRecorder::OnStatus, HostRecorder::OnProgress, configuration_);
        host_.Attach(handle_);
    }
    // Detaches the host before `velClose`, then deletes the script folder.
    ~Bench() {
        host_.Attach(nullptr);
        velClose(handle_);
        std::filesystem::remove_all(folder_);
    }
    bool Opened() const { return handle_ != nullptr; }

    // Takes the recorder's line and finish counts and the wire counters before starting, so every
    // figure is a difference for this run alone. A failed start or a timeout returns result −1
    // with zero figures. Passed tests are the new log lines that mention both TEST_DIGITAL and
    // "Success = 1".
    Measurement Run(const std::string& text, WireCount& wire) {
        const std::filesystem::path path = folder_ / "bench.tdl";
        std::ofstream(path, std::ios::binary) << text;
        const std::u16string name = platform::ToUtf16(path.string());
        const char16_t* scripts[] = {name.c_str()};
        const size_t linesBefore = recorder_.Lines().size();
        const size_t finishedBefore = recorder_.Finished().size();
        const auto [bytesBefore, pollsBefore] = wire.Read();
        const auto start = Clock::now();
        if (velExecuteTests(handle_, u"", u"", u"", scripts, 1, 0, 0) != 1 ||
            !recorder_.WaitFinished(finishedBefore + 1, kRunTimeoutMs))
            return {-1, 0, 0, 0, 0};
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const auto [bytesAfter, pollsAfter] = wire.Read();
        int passed = 0;
        const std::vector<calvex::test::LogLine> lines = recorder_.Lines();
        for (size_t i = linesBefore; i < lines.size(); ++i)
            if (lines[i].text.find("TEST_DIGITAL") != std::string::npos &&
                lines[i].text.find("Success = 1") != std::string::npos)
                ++passed;
        return {recorder_.Finished().back().first, seconds, bytesAfter - bytesBefore, pollsAfter - pollsBefore, passed};
    }

private:
    // Declared first, so the interpreter factory is in place before the engine opens, and, since
    // members are destroyed in reverse order, it is restored only after `velClose`.
    testsupport::ScopedSeam<calvex::InterpreterFactory> interpreters_{
        calvex::DefaultInterpreterFactory(), [](calvex::TTestExecuter& executer, calvex::TTesterHardware& hardware) {
            return std::make_unique<calvex::TInterpreter>(executer, hardware, calvex::MakeScriptParser);
        }};
    HostRecorder recorder_;
    calvex::test::GuiThreadHost host_{calvex::test::LinkedApi()};
    // Two entries, zero-initialised; the constructor fills only the first.
    TesterConfigEntry configuration_[2] = {};
    std::filesystem::path folder_;
    VelHandle handle_ = nullptr;
};

// The floor is the time the counted bytes need at wire speed: 15,360 bytes give 2.0 s.
void Report(const char* what, int statements, const Measurement& m) {
    const double floor = static_cast<double>(m.wireBytes) / kWireBytesPerSecond;
    std::printf("%-40s %5d stmts %8.3f s %8.1f stmts/s  wire %7zu bytes, floor %6.3f s  input polls %5zu  "
                "result %d, tests passed %d\n",
                what, statements, m.seconds, statements / m.seconds, m.wireBytes, floor, m.inputPolls, m.result,
                m.passedTests);
}

// Every TEST_DIGITAL follows a SET_DIGITAL in the same pass, so each one waits for a fresh report.
// `pairs` = 3 gives six counted statements.
std::string PairsScript(int pairs) {
    return "FOR #i { 1 .. " + std::to_string(pairs) +
           " }\n"
           "  SET_DIGITAL [GROUP 1, BIT 1 .. 8] = #i;\n"
           "  TEST_DIGITAL [1 .. 8] EXPECT == " + std::to_string(kInputs) + ";\n"
           "ENDFOR;\n";
}

std::string LoopsScript(int pairs) {
    return "FOR #i { 1 .. " + std::to_string(pairs) +
           " }\n"
           "  SET_DIGITAL [GROUP 1, BIT 1 .. 8] = #i;\n"
           "ENDFOR;\n"
           "FOR #i { 1 .. " + std::to_string(pairs) +
           " }\n"
           "  TEST_DIGITAL [1 .. 8] EXPECT == " + std::to_string(kInputs) + ";\n"
           "ENDFOR;\n";
}

}  // namespace

int main(int argc, char** argv) {
    // `atoi` returns 0 for text that is not a number, so that input is refused with the usage line
    // and exit code 2.
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (pairs < 1) {
        std::fprintf(stderr, "usage: qtx80_script_bench [pairs >= 1]\n");
        return 2;
    }
    // Kept as a raw pointer so inputs can be set, but ownership passes to the board through the
    // `unique_ptr` below.
    auto* model = new qtxsim::Qtx80Model;
    model->SetDigitalInputs(kInputs);
    // Declared before the board, so it is destroyed after the board and its observer thread.
    WireCount wire;
    qtxsim::SimBoard board(std::unique_ptr<qtxsim::SimModel>(model), true);
    board.SetObserver([&](const qtxsim::ReceivedPacket& p) { wire.Add(p.bytes); });
    // An empty name means no pty could be opened.
    const std::string pty = board.OpenPty();
    if (pty.empty()) {
        std::fprintf(stderr, "no pty\n");
        return 1;
    }
    // Created after the board, so the engine closes before the board and its pty go away.
    Bench bench(pty);
    if (!bench.Opened()) {
        std::fprintf(stderr, "the engine did not open\n");
        return 1;
    }
    // Both runs share one engine and one counter; `Run` reports differences, so the second run's
    // figures exclude the first's.
    Report("SET_DIGITAL + TEST_DIGITAL pairs (fresh)", 2 * pairs, bench.Run(PairsScript(pairs), wire));
    Report("SET_DIGITAL loop, TEST_DIGITAL loop", 2 * pairs, bench.Run(LoopsScript(pairs), wire));
    std::printf("pty baud set by the link: %d\n", board.PtyBaud());
    return 0;
}
