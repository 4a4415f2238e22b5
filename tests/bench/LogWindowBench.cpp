// The run screen's log window against a script that logs 100,000 lines as
// fast as it can, through the real engine (standalone driver), the engine
// binding's posted records and the screen: every line must arrive, the GUI
// thread's event loop must never stall for long (a 5 ms timer measures how
// late it fires) and the view redraws at a bounded rate. Run by hand
// (offscreen unless a platform is set): log_window_bench.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "PumpEvents.h"
#include "RecordingPromptService.h"
#include "TestDatabase.h"
#include "pcbs/database/UutDataSource.h"
#include "sessions/LogWindow.h"
#include "sessions/RunAndDebugFrame.h"
#include "sessions/StatusLedFrame.h"
#include "sessions/model/CalvexMaker.h"
#include "station/Station.h"

namespace {

constexpr int kLines = 100000;
constexpr int kProbeMs = 5;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    RecordingPromptService prompts;
    TestDatabase db;
    TestFolder folder;
    TUutDataSource uuts(db.Db());
    uuts.SetValue(uuts.AppendRecord(), TUutDataSource::kItemName, "Bench");
    const QString dir = QString::fromStdString(folder.Path().string());
    std::ofstream(folder.Path() / "flood.tdl")
        << "FOR #i { 1 .. " << kLines << " }\nLOG \"bench line #i#\";\nENDFOR;\n";

    TfrRunAndDebug frame(db.Db(), dir);
    frame.resize(1280, 720);
    frame.SetPcb(QStringLiteral("Bench"), dir);
    db.Exec("INSERT INTO script VALUES (null, 'flood', '', 1, 1, 0, (SELECT id FROM testsuite))");
    frame.SetPcb(QStringLiteral("Bench"), dir);
    frame.ShowForTest();

    TesterConfigEntry configuration[2] = {};
    configuration[0].boardType = 6;
    configuration[0].connectionKind = ConnectionStandalone;
    // The engine bound to the frame's parts, as the program binds it.
    TCalvexMaker maker(frame, nullptr, false);
    TStation station(maker);
    station.OpenEngine(configuration, {});
    PumpUntil([] { return false; }, 200);  // the start-up lines and the first paint

    QElapsedTimer clock;
    qint64 lastProbe = 0;
    qint64 worstStall = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worstStall = std::max(worstStall, now - lastProbe - kProbeMs);
        lastProbe = now;
    });
    const int redrawsBefore = frame.LogWindow()->Redraws();
    clock.start();
    probe.start();
    frame.Execution().Run(false);
    PumpUntil([&] { return !frame.Execution().Running(); }, 600000);
    const double seconds = clock.elapsed() / 1000.0;
    probe.stop();
    frame.LogWindow()->Flush();

    const QStringList& lines = frame.Log().Lines();
    const auto arrived = std::count_if(
        lines.begin(), lines.end(), [](const QString& line) { return line.contains(QStringLiteral("bench line ")); });
    const int redraws = frame.LogWindow()->Redraws() - redrawsBefore;
    std::printf("lines logged %d, arrived %lld, shown %d of %d\n", kLines, static_cast<long long>(arrived),
                frame.LogWindow()->ShownLines(), frame.Log().LineCount());
    std::printf("run %.2f s, %.0f lines/s\n", seconds, kLines / seconds);
    std::printf("worst event-loop stall %lld ms (timer every %d ms)\n", static_cast<long long>(worstStall), kProbeMs);
    std::printf("redraws %d, %.1f per second\n", redraws, redraws / seconds);
    return arrived == kLines && frame.LogWindow()->ShownLines() == frame.Log().LineCount() ? 0 : 1;
}
