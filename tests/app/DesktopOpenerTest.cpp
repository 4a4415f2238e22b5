// The desktop's opener is watched from the GUI thread: no thread waits for
// it, so nothing is left to reach into the application once the objects
// that started it, or the application itself, are gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <filesystem>
#include <iterator>
#include <memory>

#include "FakeDesktopOpener.h"
#include "PumpEvents.h"
#include "TestDatabase.h"
#include "base/DesktopOpener.h"

namespace {

std::ptrdiff_t ThreadCount() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
}

// Each opener is held until the test has looked at the process and, where
// the row says so, let its context go; only then does it end.
TEST(DesktopOpenerTest, TheEndIsLearnedOnTheGuiThreadWithoutAWaitingThread) {
    const struct {
        const char* what;
        int exitCode;
        bool contextGoesFirst;
        int failures;  // times `failed` ran
    } rows[] = {
        {"the opener fails while its context is there", 1, false, 1},
        {"the opener fails after its context went", 1, true, 0},
        {"the opener takes the file", 0, false, 0},
    };
    TestFolder folder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeDesktopOpener opener(folder.Path(), row.exitCode, true);
        auto context = std::make_unique<QObject>();
        int failures = 0;
        bool onGuiThread = true;
        const std::ptrdiff_t threads = ThreadCount();
        OpenWithDesktop(QStringLiteral("/tmp/report.pdf"), context.get(), [&] {
            ++failures;
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        EXPECT_LE(ThreadCount(), threads) << "no thread waits for the opener";
        if (row.contextGoesFirst) context.reset();
        QCoreApplication::processEvents();
        EXPECT_GT(DesktopOpenersRunning(), 0) << "held";
        opener.Release();
        ASSERT_TRUE(PumpUntil([] { return DesktopOpenersRunning() == 0; }));
        EXPECT_EQ(failures, row.failures);
        EXPECT_TRUE(onGuiThread);
        EXPECT_EQ(opener.Opened(), std::vector<std::string>{"/tmp/report.pdf"});
    }
}

}  // namespace
