// TWorkerThread: runs a job on its own thread (the progress dialog's). It is
// created suspended and started once; a job that can be cancelled polls
// Terminated() and returns when it is set. When the job returns, also by an
// exception, its owner is told through `onDone`.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

class TWorkerThread {
public:
    using Job = std::function<void(TWorkerThread& worker)>;

    TWorkerThread(Job job, std::function<void()> onDone);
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

    Job job_;
    std::function<void()> onDone_;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};
