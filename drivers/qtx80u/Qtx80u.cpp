/*
 * Builds the QTX80U driver on its model row, opening the board link and closing it on destruction.
 */
#include "qtx80u/Qtx80u.h"

namespace calvex {

TQtx80u::TQtx80u(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board)
    : TQtx80Family(kModel, callbacks, board) {
    OpenBoardLink(board);
}

TQtx80u::~TQtx80u() { CloseLink(); }

}  // namespace calvex
