// Load, re-indent and save of a 100,000-line script in the editor's
// document, and one line inserted into it (which re-indents the whole
// script). Run by hand: editor_bench.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/BlockIndentation.h"
#include "editor/ScriptDocument.h"

namespace {

constexpr int kLines = 100000;

// Blocks of ten lines: a FOR with an IF/ELSE, a WAITWHILE and a comment.
std::string ScriptBytes() {
    static const char* const kBlock[] = {
        "FOR I = 1 TO 3",    "  IF X > 1", "SET_SUPPLY 1, 5.0",    "ELSE",   "SET_SUPPLY 1, 3.3", "ENDIF",
        "WAITWHILE V < 4.9", "// settle",  "TEST_DIGITAL 1, 0x55", "ENDFOR",
    };
    std::string bytes;
    for (int line = 0; line < kLines; ++line) {
        bytes += kBlock[line % 10];
        bytes += "\r\n";
    }
    return bytes;
}

template <class Work>
double Milliseconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const auto folder = std::filesystem::temp_directory_path();
    const std::string source = (folder / "editor_bench_in.tdl").string();
    const std::string target = (folder / "editor_bench_out.tdl").string();
    std::ofstream(source, std::ios::binary) << ScriptBytes();

    editor::ScriptDocument document;
    const double load = Milliseconds([&] { document.LoadScript(source); });
    editor::ScriptLines lines = document.Lines();
    const double indent = Milliseconds([&] { editor::RefreshIndentation(lines); });
    const double insert =
        Milliseconds([&] { document.InsertEmptyLines(kLines / 2, kLines / 2, editor::Recording::User); });
    const double save = Milliseconds([&] { document.SaveScript(target); });

    std::printf("lines %d\nload (with re-indent) %.1f ms\nre-indent %.1f ms\ninsert one line %.1f ms\nsave %.1f ms\n",
                document.LineCount(), load, indent, insert, save);
    std::filesystem::remove(source);
    std::filesystem::remove(target);
}
