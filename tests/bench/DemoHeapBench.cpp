// The program's heap over many runs of the demo suite: the demo
// installation as scripts/run.sh makes it, the simulated test head T1
// (qtx_sim --model qtx21 on a pseudo-terminal), the main window shown
// offscreen, the demo PCB connected in the PCB manager, and the Test
// screen's Run pressed again and again; every run goes through the engine
// binding's posted records, the session controller, the lights, the suite
// tree and the log window. From the second run on, "Run failed tests only?"
// shows in the program's real box and is answered No, on a desktop whose
// theme puts icons on a box's buttons (as X desktops do; the offscreen
// platform puts none, and the box's pictures were once what each run
// kept). The heap in use (mallinfo2, every arena) and the
// resident size are read after a warm-up and then every 100 runs; the
// bench fails when the heap grows by more than kFlatBytesPerRun per run
// after the warm-up. Run by hand: demo_heap_bench [runs] (1,000 by
// default, about 5 minutes).
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "ButtonIconsDesktop.h"
#include "DemoInstallation.h"
#include "MessageBoxAnswerer.h"
#include "PumpEvents.h"
#include "ScopedEnvironment.h"
#include "ScopedSeam.h"
#include "TestDatabase.h"
#include "controllers/QtxDiscoveryFrame.h"
#include "pcbs/ChooserFrame.h"
#include "pcbs/database/UutDataSource.h"
#include "sessions/LogWindow.h"
#include "sessions/RunAndDebugFrame.h"
#include "shell/Main.h"
#include "shell/StartUp.h"
#include "station/Station.h"

namespace {

constexpr int kDefaultRuns = 1000;
// Qt's glyph cache takes in the digits of the log's changing times and the
// threads' allocation caches fill during the first hundred runs.
constexpr int kWarmUpRuns = 100;
constexpr int kSampleEvery = 100;
constexpr int kSessionMs = 60000;
// A tenth of the growth once reported (about 2.4 kB per run); what stays
// is the allocator's per-thread caches wandering between samples.
constexpr double kFlatBytesPerRun = 256.0;

size_t HeapInUse() { return mallinfo2().uordblks; }

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

bool RunOnce(TfrRunAndDebug& frame, MessageBoxAnswerer& boxes) {
    if (!PumpUntil([&] { return frame.acRun->isEnabled(); }, 10000)) return false;
    // A full run each time: "Run failed tests only?" is answered No.
    boxes.Clear();
    boxes.Answer({QMessageBox::No});
    frame.acRunExecute();
    if (!frame.Execution().Running()) return false;
    if (!PumpUntil([&] { return !frame.Execution().Running(); }, kSessionMs)) return false;
    frame.LogWindow()->Flush();
    return true;
}

// As a person does it: the PCB manager's Refresh lists the simulated head,
// the demo PCB is focused and connected.
bool ConnectDemoPcb(TMainScreen& screen) {
    auto* chooser = dynamic_cast<TfrChooser*>(screen.Chooser());
    if (!chooser) return false;
    screen.ActivateTile(TMainScreen::kTagChooser);
    chooser->Discovery()->findChild<QToolButton*>(QStringLiteral("NavigatorRefresh"))->click();
    const int row = chooser->UutModel().RowOfUut(1);
    if (row < 0) return false;
    chooser->UutGrid()->setCurrentIndex(chooser->UutModel().index(row, TUutDataSource::kItemName));
    chooser->NavigatorTool(TfrChooser::kConnect)->click();
    return screen.Station().Engine() != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(kWarmUpRuns + kSampleEvery, std::atoi(argv[1])) : kDefaultRuns;
    QApplication application(argc, argv);
    ButtonIconsDesktop desktop;
    MessageBoxAnswerer boxes;
    TestFolder folder;
    ScopedEnvironment runtimeDir{"XDG_RUNTIME_DIR", folder.Path().string()};
    // The program's scans reach the simulated head's converter only.
    testsupport::ScopedSeam<LocalDevices> devices{MachineDevices(), NamedConvertersOnly()};
    DemoInstallation installation;
    if (!installation.Start(folder.Path())) {
        std::fprintf(stderr, "the demo installation did not start\n");
        return 1;
    }
    TStartUp startUp(QStringLiteral("/opt/ordwin"));
    if (!startUp.Run()) return 1;
    auto screen = std::make_unique<TMainScreen>(startUp);
    screen->resize(1280, 800);
    TfrRunAndDebug& frame = *screen->RunAndDebugFrame();
    screen->show();
    if (!ConnectDemoPcb(*screen)) {
        std::fprintf(stderr, "the demo PCB did not connect\n");
        return 1;
    }
    screen->ActivateTile(TMainScreen::kTagTest);

    QElapsedTimer clock;
    clock.start();
    size_t warmHeap = 0;
    long warmResident = 0;
    std::printf("%6s %12s %13s %10s\n", "run", "heap bytes", "resident KiB", "log lines");
    for (int run = 1; run <= runs; ++run) {
        if (!RunOnce(frame, boxes)) {
            std::fprintf(stderr, "run %d did not start or end: %s\n", run, frame.CanRunReason().toUtf8().constData());
            return 1;
        }
        if (run == kWarmUpRuns) {
            warmHeap = HeapInUse();
            warmResident = ResidentKiB();
        }
        if (run == 1 || run % kSampleEvery == 0 || run == runs) {
            std::printf("%6d %12zu %13ld %10d\n", run, HeapInUse(), ResidentKiB(), frame.Log().LineCount());
            std::fflush(stdout);
        }
    }
    const double seconds = clock.elapsed() / 1000.0;
    const double perRun = (static_cast<double>(HeapInUse()) - static_cast<double>(warmHeap)) / (runs - kWarmUpRuns);
    std::printf("%d runs in %.1f s (%.0f ms per run)\n", runs, seconds, 1000.0 * seconds / runs);
    std::printf("heap after run %d: %zu bytes; growth since: %.1f bytes per run (bar %.0f)\n", kWarmUpRuns, warmHeap,
                perRun, kFlatBytesPerRun);
    std::printf("resident after run %d: %ld KiB, at the end %ld KiB\n", kWarmUpRuns, warmResident, ResidentKiB());
    screen->Station().CloseEngine();
    screen.reset();
    installation.Stop();
    return perRun <= kFlatBytesPerRun ? 0 : 1;
}
