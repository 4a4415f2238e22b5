// TProgress: a small borderless dialog that runs one job on a worker thread
// and closes itself when the job ends. The job reports through the setters
// from any thread; an update from the worker is stored and handed to the
// GUI thread by a queued call, never waited for, so closing (which waits
// for the worker on the GUI thread) cannot deadlock with a late update.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <mutex>

#include "base/QtMessageWindow.h"
#include "widgets/WorkerThread.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class TProgress : public QDialog {
    Q_OBJECT
public:
    // The job runs on the worker thread and may report through the dialog.
    using Job = std::function<void(TWorkerThread& worker, TProgress& dialog)>;

    explicit TProgress(QWidget* owner, Job job);
    ~TProgress() override;

    // modal and visible: shown at its designed size, the caller waits;
    // modal, not visible: 1 by 1 pixel, the rest of the program still waits;
    // not modal, visible: shown, the caller goes on;
    // not modal, not visible: the job starts at once, nothing is shown.
    // The dialog destroys itself when it closes, so a modal Run returns
    // with the dialog gone.
    void Run(bool modal, bool visible);

    void SetTitle(const QString& text);
    void SetInfo(const QString& text);
    void SetRange(int minimum, int maximum);
    void SetPosition(int position);
    // Asks the dialog to close; posted, so the worker never waits for it.
    void NotifyDone();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public slots:
    void done(int result) override;

private:
    // What the job asked to show; written by either thread.
    struct Shown {
        QString title;
        QString info;
        int minimum = 0;
        int maximum = 100;
        int position = 0;
    };

    template <typename Change>
    void Update(Change change);
    void ShowPending();
    void FormCloseQuery();
    void CancelBtnClick();
    void OnMessage(const platform::WindowMsg& msg);

    QFrame* CaptionPanel = nullptr;
    QLabel* Title = nullptr;
    QFrame* MainPanel = nullptr;
    QLabel* Info = nullptr;
    QPushButton* CancelBtn = nullptr;
    QProgressBar* ProgressBar = nullptr;

    std::unique_ptr<TWorkerThread> worker_;
    std::mutex shownLock_;
    Shown shown_;
    bool refreshQueued_ = false;
    int designedHeight_ = 0;
    int designedWidth_ = 0;
    uint32_t closeMessage_ = 0;
    QtMessageWindow closeWindow_;
};
