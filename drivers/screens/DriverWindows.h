// The window each driver core gets: made only on the GUI thread of a
// running Qt application, so that a headless host (tests, tools, a driver
// made on a worker thread) gets none and its core runs alone.
#pragma once

#include <memory>

#include "base/DriverWindow.h"

namespace calvex {

class TQtxDriver;

// The window of `driver`'s model, or null (no GUI here, or a model without
// one). `owner` (a QWidget, may be null) takes the fixture's I/O tree.
std::unique_ptr<TDriverWindow> MakeDriverWindow(TQtxDriver& driver, void* owner = nullptr);

}  // namespace calvex
