// TQtx80u: the driver of the QTX80U controller board (board-type code 7):
// a QTX80 with two switchable USB ports (1 toward the unit under test, 2
// toward the expansion board), the 'm' 7 poll after the status poll, and
// the expansion board's identity from 'm' 3 replies. It differs from the
// QTX80 in its row of the family's table only.
#pragma once

#include "qtx80/Qtx80Family.h"

namespace calvex {

inline constexpr char16_t kQtx80uBoardName[] = u"QTX80U";

class TQtx80u final : public TQtx80Family {
public:
    static constexpr qtx80::TModelTable kModel = {
        .name = kQtx80uBoardName,
        .boardType = 7,
        .digitalInputs = 24,
        .programmerPorts = 2,
        .usbPorts = 2,
        .i2cChannels = 2,
        .pwmSharesFrequency = true,
        .canStatusPoll = true,
        .expansionBoardId = true,
        .descriptionText = true,
        .link = qtx80::TLinkKind::SerialOrUsb,
        .boardInfo = qtx80::TBoardInfoLayout::Qtx80,
        .layout = &qtx80::kQtx80Layout,
    };

    // Opens the link of `board` as the QTX80 does.
    TQtx80u(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board);
    ~TQtx80u() override;
};

}  // namespace calvex
