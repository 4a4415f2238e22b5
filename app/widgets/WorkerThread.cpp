#include "widgets/WorkerThread.h"

#include "platform/Thread.h"

TWorkerThread::TWorkerThread(Job job, std::function<void()> onDone)
    : job_(std::move(job)), onDone_(std::move(onDone)) {}

TWorkerThread::~TWorkerThread() {
    Terminate();
    WaitFor();
}

void TWorkerThread::Start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void TWorkerThread::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

void TWorkerThread::Execute() {
    platform::SetThreadName("Progress Worker");
    try {
        if (job_) job_(*this);
    } catch (...) {
        // What failed is the job's to report; its owner hears of the end all the same.
    }
    if (onDone_) onDone_();
}
