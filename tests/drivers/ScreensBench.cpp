// Timing of the board windows' screen update, the fixture tree's update and
// of draining a traffic log, run by hand (not by ctest), offscreen. Each
// window sits on a core without a link whose I/O objects carry values, so
// an update changes what it shows. Prints Markdown.
#include <QApplication>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <QTreeWidget>

#include "io/QtxChannels.h"
#include "jigbox/Jigbox.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"
#include "screens/BoardWindow.h"
#include "screens/JigboxWindow.h"
#include "screens/ManualScreen.h"
#include "screens/Qtx50Window.h"
#include "screens/Qtx60Window.h"
#include "screens/Qtx80Window.h"
#include "screens/QtxTreeFrame.h"
#include "screens/TrafficLog.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace calvex;

constexpr int kUpdates = 1000;
constexpr int kLogEntries = 1000;

// Milliseconds per call of `step`, as median and worst of `count` calls.
void Time(const char* what, int count, const std::function<void(int)>& step) {
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        step(i);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("| %s | %.3f ms | %.3f ms |\n", what, ms[ms.size() / 2], ms.back());
}

// Inputs that change on every update, so each update has text to write.
template <class Driver>
void Stir(Driver& d, int i, int analogInputs, int digitalInputs) {
    for (int n = 1; n <= analogInputs; ++n) d.AnalogInput(n).SetValue((i * 37 + n * 101) % 24000);
    for (int n = 1; n <= digitalInputs; ++n) d.DigitalInput(n).SetValue((i + n) % 2);
}

void FamilyWindow(const char* name, TQtx80Family& driver, const TQtx80WindowRow& row) {
    TQtx80Window window(driver, row);
    window.show();
    Time(name, kUpdates, [&](int i) {
        Stir(driver, i, TQtx80Family::kAnalogInputs, driver.GetDigitalInputCount());
        window.UpdateScreen();
    });
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::printf("| screen update (%d each) | median | worst |\n|---|---|---|\n", kUpdates);
    {
        TQtx80 driver(nullptr, nullptr);
        FamilyWindow("QTX80 window", driver, kQtx80WindowRow);
    }
    {
        TQtx80e driver(nullptr, nullptr);
        FamilyWindow("QTX80E window", driver, kQtx80eWindowRow);
    }
    {
        TQtx80u driver(nullptr, nullptr);
        FamilyWindow("QTX80U window", driver, kQtx80uWindowRow);
    }
    {
        TQtx60 driver(nullptr, nullptr);
        TQtx60Window window(driver);
        window.show();
        Time("QTX60 window", kUpdates, [&](int i) {
            Stir(driver, i, TQtx60::kAnalogInputs, TQtx60::kDigitalInputs);
            window.UpdateScreen();
        });
    }
    {
        TQtx50 driver(nullptr, nullptr);
        TQtx50Window window(driver);
        window.show();
        Time("QTX50 window", kUpdates, [&](int i) {
            driver.SetDigital(5, 1, 8, i & 0xFF, false);
            window.UpdateScreen();
        });
    }
    {
        // Three cards without links; every node expanded, so each row is drawn.
        std::vector<TesterConfigEntry> entries(4);
        entries[0].boardType = 8;
        entries[1].boardType = 9;
        entries[2].boardType = 10;
        TJigbox fixture(nullptr, true, entries.data());
        TJigboxWindow window(fixture);
        window.Tree().TreeList()->expandAll();
        window.Screen().show();
        Time("fixture tree, three cards", kUpdates, [&](int i) {
            for (int card = 1; card <= 3; ++card) {
                TQtxCard& driver = *fixture.GetCard(card);
                for (int32_t n = 1; n <= driver.GetAnalogInputCount(); ++n)
                    driver.AnalogInput(card * 100 + n).SetValue((i * 37 + n * 101) % 24000);
                for (int32_t n = 1; n <= driver.GetDigitalInputCount(); ++n)
                    driver.DigitalInput(card * 100 + n).SetValue((i + n) % 2);
                window.UpdateCard(card);
            }
        });
    }
    {
        TQtxSerialChannel uart(1);
        uart.SetLogging(true);
        QTextEdit box;
        const std::vector<uint8_t> line(32, 'A');
        Time("draining 1,000 UART log entries", 20, [&](int) {
            for (int i = 0; i < kLogEntries; ++i) uart.LogRx(line.data(), static_cast<int32_t>(line.size()), i);
            FlushLog(uart, &box);
            box.clear();
        });
    }
    return 0;
}
