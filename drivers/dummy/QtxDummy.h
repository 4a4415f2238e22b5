// TQtxDummy: the driver for a board-type code nobody knows. Every hardware
// command answers kHwNotSupported; its manual screen only tells the user
// that no tester hardware was found.
#pragma once

#include "base/QtxDriver.h"

namespace calvex {

class TQtxDummy : public TQtxDriver {
public:
    TQtxDummy(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board);
};

}  // namespace calvex
