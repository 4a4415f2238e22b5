/*
 * Builds the base driver with both flags false and adds nothing of its own.
 */
#include "dummy/QtxDummy.h"

namespace calvex {

TQtxDummy::TQtxDummy(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board)
    : TQtxDriver(callbacks, board, false, false) {}

}  // namespace calvex
