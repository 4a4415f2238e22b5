// libFuzzer target: the script scanner and grammar in syntax-check mode,
// through the exports as a host runs them. Each input is one script file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "Recorder.h"
#include "calvex/Calvex.h"
#include "host/InterpreterFactory.h"
#include "host/TestExecuter.h"
#include "interpreter/Interpreter.h"
#include "language/ScriptParserFactory.h"
#include "platform/Text.h"

namespace {

// Far beyond what any run of a fuzzed script takes: a run that does not end
// by then has hung the engine.
constexpr int kRunLimitMs = 600000;

testsupport::Recorder<int> finished;

void OnFinished(int result, int) { finished.Add(result); }
void OnScriptStatus(int, int) {}
void OnLogLine(const char16_t*, int, int) {}
void OnStatus(int, int, int, int, int, int, const char16_t*, const char16_t*) {}
void OnProgress(const char16_t*, int) {}

struct Engine {
    Engine() {
        calvex::DefaultInterpreterFactory() = [](calvex::TTestExecuter& executer, calvex::TTesterHardware& hardware) {
            return std::make_unique<calvex::TInterpreter>(executer, hardware, calvex::MakeScriptParser);
        };
        configuration[0].boardType = 6;
        configuration[0].connectionKind = ConnectionStandalone;
        handle = velOpenEx(0, OnFinished, OnScriptStatus, OnLogLine, OnStatus, OnProgress, configuration);
        path =
            (std::filesystem::temp_directory_path() / ("script_fuzz_" + std::to_string(::getpid()) + ".tdl")).string();
    }
    ~Engine() {
        velClose(handle);
        std::filesystem::remove(path);
    }

    TesterConfigEntry configuration[2] = {};
    VelHandle handle = nullptr;
    std::string path;
};

// A refused run means an earlier input broke the engine (or it never
// opened): every later input would be tested by nothing, so stop here.
[[noreturn]] void Refused(const char* what) {
    std::fprintf(stderr, "script_parser_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine engine;
    if (!engine.handle) Refused("the engine did not open");
    std::ofstream(engine.path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    const std::u16string path = platform::ToUtf16(engine.path);
    const char16_t* scripts[] = {path.c_str()};
    const size_t before = finished.Count();
    if (velExecuteTests(engine.handle, u"", u"", u"", scripts, -1, 0, 0) != 1) Refused("the engine refused a run");
    if (!finished.WaitFor(before + 1, kRunLimitMs)) Refused("a run did not end");
    return 0;
}
