// The script editor frame (offscreen) with a 100,000-line script: load and
// show it, insert one line (re-indentation, the grid shown anew, the
// breakpoints sent again), undo it, and save. Run by hand: editor_frame_bench.
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "EditorBenchScript.h"
#include "editor/ScriptEditorFrame.h"

int main(int argc, char** argv) {
    // An offscreen platform is used unless the environment already names one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto folder = std::filesystem::temp_directory_path();
    const std::string source = (folder / "editor_frame_bench_in.tdl").string();
    const QString target = QString::fromStdString((folder / "editor_frame_bench_out.tdl").string());
    std::ofstream(source, std::ios::binary) << BenchScriptBytes();

    TfrScriptEditor frame(nullptr, true);
    // Every file dialog is answered with target, so the save runs without a person.
    frame.SetFileChooser([&](TfrScriptEditor::FileDialog, const QString&, const QString&) { return target; });
    frame.resize(800, 600);
    frame.show();
    // Events are processed before timing, so the first show is not counted in the load.
    QCoreApplication::processEvents();

    const double load = Milliseconds([&] {
        frame.LoadScript(QString::fromStdString(source));
        QCoreApplication::processEvents();
    });
    // The insert happens at the middle line, 50,000 of 100,000.
    frame.SelectLines(kBenchLines / 2, kBenchLines / 2);
    QCoreApplication::processEvents();
    const double insert = Milliseconds([&] {
        // Each timed step includes processing the events it posts, so the redraw is counted with
        // it.
        frame.acInsert->trigger();
        QCoreApplication::processEvents();
    });
    const double undo = Milliseconds([&] {
        frame.acUndo->trigger();
        QCoreApplication::processEvents();
    });
    const double save = Milliseconds([&] { frame.SaveScript(true); });

    std::printf("lines %d\nload and show %.1f ms\ninsert one line %.1f ms\nundo %.1f ms\nsave %.1f ms\n",
                frame.Document().LineCount(), load, insert, undo, save);
    std::filesystem::remove(source);
    // target is the file the file chooser returned for the save.
    std::filesystem::remove(target.toStdString());
}
