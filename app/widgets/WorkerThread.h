// TWorkerThread: runs the job of a progress dialog on its own thread. It is
// created suspended and started once; a job that can be cancelled polls
// Terminated() and returns when it is set. When the job returns, also by an
// exception, the dialog is told to close.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

class TProgress;

class TWorkerThread {
public:
    using Job = std::function<void(TWorkerThread& worker, TProgress& dialog)>;

    TWorkerThread(TProgress& dialog, Job job);
    // Asks the job to stop and waits for it.
    ~TWorkerThread();
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    // Starts the job; later calls do nothing.
    void Start();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // Returns when the job has returned (at once when it never started).
    void WaitFor();

private:
    void Execute();

    TProgress& dialog_;
    Job job_;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};
