// The command editor opened on a line (lexing and matching the forms of its
// word), a search that finds nothing in a 20,000-line script, and the 200
// breakpoints of a script re-sent after an edit. Run by hand: debugger_bench.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/ScriptBreakpoints.h"
#include "editor/document/CommandEditorModel.h"
#include "editor/document/ScriptDocument.h"

namespace {

constexpr int kRounds = 1000;
constexpr int kSearchLines = 20000;
constexpr int kBreakpoints = 200;

// Counts what the engine would be sent.
class CountingDebugger : public IScriptDebugger {
public:
    void Debugger(VelDebugCommand, const QString&, int) override { ++commands; }
    int commands = 0;
};

template <class Work>
double Milliseconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    double median;
    double worst;
};

// Median and slowest of `kRounds` runs (the machine is shared, so the worst
// includes other work).
template <class Work>
Figures Timed(Work work) {
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) times.push_back(Milliseconds(work));
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void Print(const char* what, Figures figures) {
    std::printf("%s: median %.3f ms, worst of %d %.3f ms\n", what, figures.median, kRounds, figures.worst);
}

editor::ScriptDocument SearchScript() {
    static const char* const kBlock[] = {
        "FOR #i { 1 .. 3 }",
        "IF ( #x > 1 )",
        "SET_SUPPLY [ 1 ] = ON;",
        "ELSE",
        "SET_SUPPLY [ 1 ] = OFF;",
        "ENDIF;",
        "WAITWHILE ( 500 )",
        "// settle the rail",
        "TEST_DIGITAL [ 1 ] EXPECT #v = 0x55;",
        "ENDFOR;",
    };
    editor::ScriptLines lines;
    for (int line = 0; line < kSearchLines; ++line) lines.push_back({kBlock[line % 10], {}});
    editor::ScriptDocument document;
    document.InsertLines(1, lines, editor::Recording::Replay);
    return document;
}

}  // namespace

int main() {
    const auto words = editor::CommandWords(editor::FeatureMask::kAll);
    // The last of RUN's 16 forms, so that every one is tried.
    const std::string runLine =
        "#r = RUN \"tool.exe -x\", MODE = WAIT, HIDE = ON EXPECT #r = 0 ELSE ABORT_ALL; // last form";
    // No form at all: every one is tried to its end.
    const std::string oddLine = "#r = RUN \"tool.exe -x\", MODE = WAIT, HIDE = ON EXPECT #r = 0 ELSE ABORT_ALL, 3;";
    editor::CommandEditorModel model;
    const Figures openRun = Timed([&] { model.OpenOnLine(runLine, words); });
    const Figures openOdd = Timed([&] { model.OpenOnLine(oddLine, words); });

    auto document = SearchScript();
    const Figures search = Timed([&] {
        document.SetSearchRow(editor::ScriptDocument::kNoSearch);
        document.FindText("absent text", editor::SearchDirection::Down, false);
    });

    model.OpenOnLine(runLine, words);
    // Every tenth line of the script holds a breakpoint.
    editor::ScriptDocument marked = SearchScript();
    for (int line = 0; line < kBreakpoints; ++line) marked.SetMarker(line * 10 + 3, "B");
    CountingDebugger engine;
    TScriptBreakpoints breakpoints(marked);
    breakpoints.SetEngineSource([&engine]() -> IScriptDebugger* { return &engine; });
    const Figures resend = Timed([&] { breakpoints.Resend(); });

    std::printf("RUN line matched form %d of %zu\n", model.SelectedForm() + 1, model.Forms().size());
    Print("open on the last of RUN's 16 forms", openRun);
    Print("open on a RUN line of no form", openOdd);
    Print("search finding nothing in 20,000 lines", search);
    std::printf("commands per re-send %d\n", engine.commands / kRounds);
    Print("re-sending 200 breakpoints (clear, then each line)", resend);
}
