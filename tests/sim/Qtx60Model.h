// The simulated QTX60: the QTX80's command set with 2 supplies (idle poll
// order j 1, j 2, h, i, l), 8 analog inputs and no counters, so a 25-byte
// input report; its board-information reply names the board type, its own
// (4) when it reports its state.
#pragma once

#include <atomic>

#include "Qtx80Model.h"

namespace qtxsim {

class Qtx60Model : public Qtx80Model {
public:
    // What the board reports as its own type.
    static constexpr int16_t kOwnBoardType = 4;

    Qtx60Model();
    std::vector<Bytes> OnPacket(const Bytes& packet) override;
    // The UART buffer sizes its status polls ('h' bytes 7 and 8) report.
    void SetUartBuffers(uint8_t txBytes, uint8_t rxBytes);

    struct BoardInfo {
        uint32_t serial = 0;
        int16_t boardType = kOwnBoardType;
        uint8_t hardware = 0;
        uint16_t firmware = 0;
        uint32_t status = 0;
        bool detect = false;
        int16_t boardMv = 0;
        uint8_t sequence = 0;
    };
    // 'm' 0: serial 3-6, board type 7-8, hardware 9, firmware 10-11, status
    // 12-15, detect 16 bit 0, buffer sizes 17-18, flags 19, board mV 20-21.
    static Bytes BoardInfoPacket(const BoardInfo& info);

protected:
    // The board's state in the QTX60's own layout, naming its own type.
    Bytes BoardInfoReply(const Qtx80Model::BoardInfo& info) const override;

private:
    std::atomic<uint8_t> txBufferBytes_{64};
    std::atomic<uint8_t> rxBufferBytes_{64};
};

}  // namespace qtxsim
