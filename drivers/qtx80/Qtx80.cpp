#include "qtx80/Qtx80.h"

namespace calvex {

const qtx80::TModelTable TQtx80::kModel = {
    .name = kQtx80BoardName,
    .boardType = 1,   // for both of its codes
    .digitalInputs = 24,
    .programmerPorts = 2,
    .usbPorts = 0,
    .i2cChannels = 2,
    .pwmSharesFrequency = true,
    .canStatusPoll = false,
    .expansionBoardId = false,
    .descriptionText = true,
    .link = qtx80::TLinkKind::SerialOrUsb,
    .boardInfo = qtx80::TBoardInfoLayout::Qtx80,
    .layout = &qtx80::kQtx80Layout,
};

TQtx80::TQtx80(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board)
    : TQtx80Family(kModel, callbacks, board) {
    OpenBoardLink(board);
}

TQtx80::~TQtx80() { CloseLink(); }

}  // namespace calvex
