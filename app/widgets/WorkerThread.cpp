#include "widgets/WorkerThread.h"

#include "platform/Thread.h"
#include "widgets/ProgressForm.h"

TWorkerThread::TWorkerThread(TProgress& dialog, Job job) : dialog_(dialog), job_(std::move(job)) {}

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
        if (job_) job_(*this, dialog_);
    } catch (...) {
        // What failed is the job's to report; the dialog closes all the same.
    }
    dialog_.NotifyDone();
}
