// Load, re-indent and save of a 100,000-line script in the editor's
// document, and one line inserted into it (which re-indents the whole
// script). Run by hand: editor_bench.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "EditorBenchScript.h"
#include "editor/document/BlockIndentation.h"
#include "editor/document/ScriptDocument.h"

int main() {
    const auto folder = std::filesystem::temp_directory_path();
    const std::string source = (folder / "editor_bench_in.tdl").string();
    const std::string target = (folder / "editor_bench_out.tdl").string();
    std::ofstream(source, std::ios::binary) << BenchScriptBytes();

    editor::ScriptDocument document;
    const double load = Milliseconds([&] { document.LoadScript(source); });
    editor::ScriptLines lines = document.Lines();
    const double indent = Milliseconds([&] { editor::RefreshIndentation(lines); });
    const double insert =
        Milliseconds([&] { document.InsertEmptyLines(kBenchLines / 2, kBenchLines / 2, editor::Recording::User); });
    const double save = Milliseconds([&] { document.SaveScript(target); });

    std::printf("lines %d\nload (with re-indent) %.1f ms\nre-indent %.1f ms\ninsert one line %.1f ms\nsave %.1f ms\n",
                document.LineCount(), load, indent, insert, save);
    std::filesystem::remove(source);
    std::filesystem::remove(target);
}
