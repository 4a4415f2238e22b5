// TQtx80: the driver of the QTX80 controller board (board-type codes 1 and
// 96): the family's code with 24 digital inputs, 2 programmer ports and a
// link over a COM port or the FTDI USB device.
#pragma once

#include "qtx80/Qtx80Family.h"

namespace calvex {

inline constexpr char16_t kQtx80BoardName[] = u"QTX80B";

class TQtx80 : public TQtx80Family {
public:
    static constexpr qtx80::TModelTable kModel = {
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

    // Opens the link of `board` (a COM port for connection kind 2, else the
    // FTDI USB device); without a board entry there is no link.
    TQtx80(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board);
    ~TQtx80() override;
};

}  // namespace calvex
