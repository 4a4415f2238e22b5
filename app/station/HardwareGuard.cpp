/*
 * Counts the live DownloadHold objects in one process-wide atomic, and refuses hardware use (after
 * a message) while that count is above zero.
 */
#include "station/HardwareGuard.h"

#include <atomic>

#include "base/Utilities.h"

namespace {

std::atomic<int> downloads{0};

}  // namespace

THardwareGuard::DownloadHold::DownloadHold() { ++downloads; }

THardwareGuard::DownloadHold::~DownloadHold() { --downloads; }

bool THardwareGuard::DownloadRunning() { return downloads.load() > 0; }

bool THardwareGuard::MayUseHardware() {
    if (!DownloadRunning()) return true;
    ShowInfoMessage(AppText::kDownloadRunning, {});
    return false;
}
