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

// Many openers at once: each end is learned, each failure shown once.
// Control: the same number of openers that take the file.
TEST(DesktopOpenerTest, ManyOpenersAtOnceAreEachHandled) {
    constexpr int kOpeners = 24;
    TestFolder folder;
    for (const int exitCode : {0, 1}) {
        SCOPED_TRACE(exitCode);
        FakeDesktopOpener opener(folder.Path(), exitCode);
        QObject context;
        int failures = 0;
        for (int i = 0; i < kOpeners; ++i)
            OpenWithDesktop(QStringLiteral("/tmp/report%1.pdf").arg(i), &context, [&] { ++failures; });
        ASSERT_TRUE(PumpUntil([] { return DesktopOpenersRunning() == 0; }));
        EXPECT_EQ(failures, exitCode == 0 ? 0 : kOpeners);
        EXPECT_EQ(opener.Opened().size(), static_cast<size_t>(kOpeners));
    }
}

// The application deletes what it owns as it goes; an opener still running
// then leaves no thread behind that outlives it. Control: an opener whose
// end was handled leaves nothing for the application to delete.
TEST(DesktopOpenerTest, AnOpenerRunningAsTheApplicationGoesLeavesNoThread) {
    TestFolder folder;
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        FakeDesktopOpener opener(folder.Path(), 0, held);
        QObject context;
        const QObjectList before = QCoreApplication::instance()->children();
        OpenWithDesktop(QStringLiteral("/tmp/report.pdf"), &context, [] {});
        if (!held) ASSERT_TRUE(PumpUntil([] { return DesktopOpenersRunning() == 0; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const std::ptrdiff_t threads = ThreadCount();
        for (QObject* child : QCoreApplication::instance()->children())
            if (!before.contains(child)) delete child;
        EXPECT_LE(ThreadCount(), threads) << "a thread outlives the application";
        if (held) opener.Release();
    }
}

}  // namespace
