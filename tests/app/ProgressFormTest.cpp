/*
 * Tests the progress dialog that runs a job on a worker thread. Each case builds a TProgress
 * around a job lambda and calls Run, modal or modeless, visible or hidden. It then checks that the
 * job ran off the GUI thread and that the dialog deleted itself. Other cases check that Cancel and
 * Escape reach the worker's Terminated flag, and that reports from the worker are posted to the
 * GUI thread rather than written to the controls. Gate holds a job in mid-run so the test can look
 * at the dialog meanwhile.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "PumpEvents.h"
#include "QStringPrinter.h"
#include "Screenshot.h"
#include "platform/Event.h"
#include "widgets/ProgressForm.h"

namespace {

// Milliseconds each wait allows before it counts as failed.
constexpr uint32_t kPatience = 5000;

// A job the test steers: it says when it runs and waits to be let go.
struct Gate {
    // started tells the test the job is inside the worker; release holds the job there until the
    // test sets it.
    platform::Event started{true};
    platform::Event release{true};
    std::atomic<bool> returned{false};
    std::thread::id ranOn;

    // The job blocks on release for at most kPatience, so a test that never releases still
    // finishes.
    TProgress::Job Job() {
        return [this](TWorkerThread&, TProgress&) {
            ranOn = std::this_thread::get_id();
            started.Set();
            release.Wait(kPatience);
            returned = true;
        };
    }
};

// Self-destroying dialogs go through deleteLater: run deferred deletes too.
bool GoneWithin(const QPointer<TProgress>& dialog) {
    return PumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    });
}

template <typename T>
T* Part(TProgress* dialog, const char* name) {
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

// modal and visible are Run's arguments; shown and size describe the dialog while its job is held.
struct ModeCase {
    const char* name;
    bool modal;
    bool visible;
    bool shown;
    QSize size;
};

class ProgressModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ProgressModeTest, RunsTheJobOnItsThreadAndClosesWhenItEnds) {
    const ModeCase& mode = GetParam();
    Gate gate;
    QPointer<TProgress> dialog = new TProgress(nullptr, gate.Job());
    bool shown = false;
    QSize size;
    QWidget* modalWidget = nullptr;
    // Runs while the job is held: it samples visibility, size and the active modal widget, and
    // only then lets the job end.
    auto look = [&] {
        EXPECT_TRUE(gate.started.Wait(kPatience));
        shown = dialog->isVisible();
        size = dialog->size();
        modalWidget = QApplication::activeModalWidget();
        gate.release.Set();
    };
    // A modal Run returns only after the dialog is gone, so look is queued to run inside Run's
    // loop. A modeless Run returns at once, so look is called directly.
    if (mode.modal) {
        QTimer::singleShot(0, look);
        dialog->Run(true, mode.visible);
        EXPECT_TRUE(dialog.isNull()) << "a modal run returns when the job has ended and the dialog is gone";
    } else {
        dialog->Run(false, mode.visible);
        look();
        EXPECT_TRUE(GoneWithin(dialog));
    }
    EXPECT_TRUE(gate.returned);
    EXPECT_NE(gate.ranOn, std::this_thread::get_id());
    EXPECT_EQ(shown, mode.shown);
    if (mode.shown) {
        EXPECT_EQ(size, mode.size);
    }
    EXPECT_EQ(modalWidget != nullptr, mode.modal);
}

// A hidden modal run is still shown, at 1x1, while a hidden modeless run shows nothing.
INSTANTIATE_TEST_SUITE_P(Modes, ProgressModeTest,
                         ::testing::Values(ModeCase{"ModalVisible", true, true, true, QSize(360, 182)},
                                           ModeCase{"ModalHidden", true, false, true, QSize(1, 1)},
                                           ModeCase{"Visible", false, true, true, QSize(360, 182)},
                                           ModeCase{"Hidden", false, false, false, QSize()}),
                         [](const auto& info) { return std::string(info.param.name); });

// The exception is thrown on the worker; the modal Run must still return with the dialog deleted.
TEST(ProgressFormTest, AJobThatThrowsStillClosesTheDialog) {
    bool ran = false;
    QPointer<TProgress> dialog = new TProgress(nullptr, [&](TWorkerThread&, TProgress&) {
        ran = true;
        throw std::runtime_error("no port");
    });
    dialog->Run(true, false);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(dialog.isNull());
}

TEST(ProgressFormTest, ADialogWithoutAJobClosesAtOnce) {
    QPointer<TProgress> dialog = new TProgress(nullptr, nullptr);
    dialog->Run(false, false);
    EXPECT_TRUE(GoneWithin(dialog));
}

// A polling job sees the flag, returns and may still report on its way out;
// those late updates must neither block nor touch the controls from the
// worker while the GUI thread waits for it.
TEST(ProgressFormTest, CancelStopsAPollingJobAndWaitsForIt) {
    platform::Event polling(true);
    std::atomic<bool> returned{false};
    std::atomic<int> lateUpdates{0};
    QPointer<TProgress> dialog = new TProgress(nullptr, [&](TWorkerThread& worker, TProgress& progress) {
        for (int step = 0; !worker.Terminated(); ++step) {
            progress.SetPosition(step % 100);
            polling.Set();
        }
        for (; lateUpdates < 100; ++lateUpdates) progress.SetInfo(QStringLiteral("Stopping"));
        returned = true;
    });
    bool disabled = false;
    // Queued on the dialog so it runs inside the modal Run. This slot is connected after any the
    // dialog made, so it sees whether the click has already disabled the button.
    QTimer::singleShot(0, dialog.data(), [&] {
        ASSERT_TRUE(polling.Wait(kPatience));
        QPushButton* cancel = Part<QPushButton>(dialog, "CancelBtn");
        QObject::connect(cancel, &QPushButton::clicked, [&, cancel] { disabled = !cancel->isEnabled(); });
        cancel->click();
    });
    dialog->Run(true, true);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(returned) << "closing waits for the job";
    EXPECT_EQ(lateUpdates, 100);
    EXPECT_TRUE(disabled);
}

TEST(ProgressFormTest, EscapeCancelsLikeTheButton) {
    std::atomic<bool> sawCancel{false};
    platform::Event running(true);
    QPointer<TProgress> dialog = new TProgress(nullptr, [&](TWorkerThread& worker, TProgress&) {
        running.Set();
        while (!worker.Terminated()) std::this_thread::yield();
        sawCancel = true;
    });
    dialog->Run(false, true);
    ASSERT_TRUE(running.Wait(kPatience));
    // sendEvent is synchronous, so sawCancel being true on the next line shows that Escape
    // handling waited for the job to return.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog, &escape);
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(GoneWithin(dialog));
}

// The GUI thread is held (as it is while it waits for the worker): the
// worker's reports must come back at once and show once the GUI runs.
TEST(ProgressFormTest, UpdatesFromTheWorkerNeverWaitForTheGuiThread) {
    platform::Event reported(true);
    Gate gate;
    QPointer<TProgress> dialog = new TProgress(nullptr, [&](TWorkerThread& worker, TProgress& progress) {
        progress.SetTitle(QStringLiteral("Connecting USB devices"));
        progress.SetInfo(QStringLiteral("Search"));
        progress.SetRange(0, 5);
        progress.SetPosition(1);
        reported.Set();
        gate.Job()(worker, progress);
    });
    dialog->Run(false, true);
    ASSERT_TRUE(reported.Wait(kPatience)) << "a report waited for the GUI thread";
    // Checked before any events are pumped: an empty title shows the worker's reports were posted,
    // not applied directly.
    EXPECT_TRUE(Part<QLabel>(dialog, "Title")->text().isEmpty()) << "the worker touched a control";
    EXPECT_TRUE(PumpUntil([&] { return Part<QProgressBar>(dialog, "ProgressBar")->value() == 1; }));
    EXPECT_EQ(Part<QLabel>(dialog, "Title")->text(), QStringLiteral("Connecting USB devices"));
    EXPECT_EQ(Part<QLabel>(dialog, "Info")->text(), QStringLiteral("Search"));
    EXPECT_EQ(Part<QProgressBar>(dialog, "ProgressBar")->maximum(), 5);
    SaveScreenshot(*dialog, "progress-dialog.png");
    gate.release.Set();
    EXPECT_TRUE(GoneWithin(dialog));
}

TEST(ProgressFormTest, UpdatesOnTheGuiThreadShowAtOnce) {
    Gate gate;
    // Never Run, so these setters are called on the GUI thread and the job never starts.
    auto* dialog = new TProgress(nullptr, gate.Job());
    dialog->SetTitle(QStringLiteral("Scanning Test Controller Cards"));
    dialog->SetRange(0, 10);
    dialog->SetPosition(7);
    EXPECT_EQ(Part<QLabel>(dialog, "Title")->text(), QStringLiteral("Scanning Test Controller Cards"));
    EXPECT_EQ(Part<QProgressBar>(dialog, "ProgressBar")->value(), 7);
    gate.release.Set();
    delete dialog;
    EXPECT_FALSE(gate.returned) << "a job never started is not run by closing";
}

TEST(ProgressFormTest, DraggingTheCaptionMovesTheDialog) {
    Gate gate;
    QPointer<TProgress> dialog = new TProgress(nullptr, gate.Job());
    dialog->Run(false, true);
    const QPoint before = dialog->pos();
    QLabel* title = Part<QLabel>(dialog, "Title");
    // Every event carries the same local position; only the global positions differ, so any move
    // must follow the global deltas.
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent mouse(type, QPointF(5, 5), QPointF(global), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(title, &mouse);
    };
    send(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(130, 90), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(130, 90), Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseMove, QPoint(200, 200), Qt::NoButton, Qt::NoButton);
    // Pressing at (100,100) and moving to (130,90) shifts the dialog by (30,-10). The move to
    // (200,200) after the release must add nothing.
    EXPECT_EQ(dialog->pos(), before + QPoint(30, -10));
    gate.release.Set();
    EXPECT_TRUE(GoneWithin(dialog));
}

}  // namespace
