// Statements per second of a script loop that touches no hardware
// (assignments, arithmetic, IF), run through velExecuteTests with a host
// that counts the log lines it is handed. Run by hand: script_bench.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "Recorder.h"
#include "calvex/Calvex.h"
#include "host/InterpreterFactory.h"
#include "host/TestExecuter.h"
#include "interpreter/Interpreter.h"
#include "language/ScriptParserFactory.h"
#include "platform/Text.h"

namespace {

// A run of the bench script ends well within this.
constexpr int kRunLimitMs = 600000;

testsupport::Recorder<int> finished;
long lines = 0;
bool keepLines = true;
std::u16string kept;

void OnFinished(int result, int) { finished.Add(result); }
void OnLogLine(const char16_t* text, int, int) {
    ++lines;
    if (keepLines) kept = text;  // a host that stores each line
}
void OnScriptStatus(int, int) {}
void OnStatus(int, int, int, int, int, int, const char16_t*, const char16_t*) {}
void OnProgress(const char16_t*, int) {}

// 250,000 passes of four statements (two assignments, an IF whose condition
// always holds and the assignment in its body) besides the FOR line.
const char* kScript =
    "VAR #a = 0;\nVAR #b = 0;\n"
    "FOR #i { 1 .. 250000 }\n"
    "  #a = #a + #i * 3;\n"
    "  #b = (#a >> 2) & 255;\n"
    "  IF (#b < 256)\n"
    "    #a = #a - 1;\n"
    "  ENDIF;\n"
    "ENDFOR;\n";
constexpr double kStatements = 1000000.0;

double Run(VelHandle handle, const std::u16string& path) {
    const char16_t* scripts[] = {path.c_str()};
    const size_t before = finished.Count();
    const auto start = std::chrono::steady_clock::now();
    if (velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0) != 1) return 0;
    if (!finished.WaitFor(before + 1, kRunLimitMs)) return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    calvex::DefaultInterpreterFactory() = [](calvex::TTestExecuter& executer, calvex::TTesterHardware& hardware) {
        return std::make_unique<calvex::TInterpreter>(executer, hardware, calvex::MakeScriptParser);
    };
    TesterConfigEntry configuration[2] = {};
    configuration[0].boardType = 6;
    configuration[0].connectionKind = ConnectionStandalone;
    VelHandle handle = velOpenEx(0, OnFinished, OnScriptStatus, OnLogLine, OnStatus, OnProgress, configuration);
    if (!handle) return 1;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("script_bench_" + std::to_string(::getpid()) + ".tdl");
    std::ofstream(file) << kScript;
    const std::u16string path = platform::ToUtf16(file.string());

    for (bool keep : {true, false}) {
        keepLines = keep;
        lines = 0;
        const double seconds = Run(handle, path);
        std::printf("%-28s %8.3f s  %10.0f statements/s  %ld log lines\n",
                    keep ? "log lines stored by host:" : "log lines dropped by host:", seconds, kStatements / seconds,
                    lines);
    }
    velClose(handle);
    std::filesystem::remove(file);
    return 0;
}
