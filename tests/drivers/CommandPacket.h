// The serial-field packet the driver tests describe: a one-byte command
// (0x52) goes out, a one-byte status comes back.
#pragma once

#include "base/PacketHandler.h"

namespace calvex::test {

inline void DescribeCommandPacket(TPacketHandler& h) {
    h.Reset(TPacketHandler::MostSignificantFirst);
    h.SetTxSize(0);
    h.AddTxField(u"Cmd", 1, 0x52);
    h.SetRxSize(0);
    h.AddRxField(u"Status", 1, 0);
    h.Finalize();
}

}  // namespace calvex::test
