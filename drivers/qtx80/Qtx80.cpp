/*
 * Builds the QTX80 driver, opening its link only after every member exists, and closes that link
 * on destruction.
 */
#include "qtx80/Qtx80.h"

namespace calvex {

TQtx80::TQtx80(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board)
    : TQtx80Family(kModel, callbacks, board) {
    OpenBoardLink(board);
}

TQtx80::~TQtx80() { CloseLink(); }

}  // namespace calvex
