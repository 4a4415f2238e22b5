#include "standalone/Standalone.h"

namespace calvex {

// Never opens a link: no scheduler runs and the board reads as not connected.
TStandalone::TStandalone(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board)
    : TQtxDriver(callbacks, board, false, false) {}

}  // namespace calvex
