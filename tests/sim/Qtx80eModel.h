// The simulated QTX80E: the QTX80's commands with the QTX80E's layouts
// (reserved bytes before 16-bit fields, a 32-bit baud rate, the moved
// supply report, the base layout of 'm' 0), the 'm' 7 CAN status poll
// after 'h', two USB ports ('m' 8, answered by 'o' only: the driver takes
// any 'm' 8 reply as SPI data), CAN configuration and transmission
// ('m' 13, 'm' 14), SPI configuration ('m' 15) and transmission ('m' 16,
// answered by an 'm' 8 with the bytes the test set). Received CAN frames
// ('m' 6) are queued by the test. Reached over TCP; it can refuse new
// connections and drop the open ones.
#pragma once

#include <atomic>

#include "Qtx80Model.h"

namespace qtxsim {

class Qtx80eModel : public Qtx80Model {
public:
    Qtx80eModel();

    // ---- What the board reports ----
    void SetCanErrors(uint32_t bits) { canErrors_.store(bits); }
    void SetSpiReply(const Bytes& bytes);
    // The next `count` transfers are done and acknowledged without their data.
    void LoseSpiData(int count) { spiDataToLose_.store(count); }
    // The next `count` transfers are acknowledged first, their data right
    // behind the acknowledgement.
    void AcknowledgeBeforeSpiData(int count) { spiAcknowledgedFirst_.store(count); }
    // A frame from the bus ('m' 6) for the next idle poll.
    void QueueCanFrame(uint32_t identifier, const Bytes& data);
    // The packet of a frame from the bus.
    static Bytes CanFramePacket(uint32_t identifier, const Bytes& data);
    // The QTX80E's layout of the board information ('m' 0).
    static Bytes BoardInfoPacket(const BoardInfo& info);

    // ---- Connections ----
    void SetRefuseConnections(bool refuse) { refuse_.store(refuse); }
    // Drops the connection after the reply to the `count`th packet from now.
    void DropConnectionAfter(int count) { dropAfter_.store(count); }
    bool AcceptsConnection() override { return !refuse_.load(); }
    bool DisconnectNow() override;

    // ---- What the board saw ----
    struct CanTransmit {
        uint8_t channel = 0;
        uint32_t identifier = 0;
        uint8_t length = 0;
        std::array<uint8_t, 8> bytes{};  // all 8 data bytes of the packet
    };
    CanTransmit LastCanTransmit() const;
    int CanTransmits() const { return canTransmits_.load(); }
    bool CanConfigured() const { return canConfigured_.load(); }
    uint8_t SpiModeFlags() const { return spiFlags_.load(); }
    Bytes LastSpiData() const;

protected:
    bool LengthFits(const Bytes& packet) const override;
    Bytes SupplyReport(uint8_t sequence, uint8_t supply) const override;
    Bytes BoardInfoReply(const BoardInfo& info) const override { return BoardInfoPacket(info); }
    std::vector<Bytes> OnMulti(const Bytes& packet) override;

private:
    std::vector<Bytes> Acknowledged(uint8_t sequence) const;
    std::vector<Bytes> OnSpiTransmit(const Bytes& packet);
    std::vector<Bytes> OnCanTransmit(const Bytes& packet);

    std::atomic<uint32_t> canErrors_{0};
    std::atomic<bool> canConfigured_{false};
    std::atomic<int> canTransmits_{0};
    std::atomic<uint8_t> spiFlags_{0};
    std::atomic<int> spiDataToLose_{0};
    std::atomic<int> spiAcknowledgedFirst_{0};
    std::atomic<bool> refuse_{false};
    std::atomic<int> dropAfter_{-1};
    Bytes spiReply_;       // under lock_
    Bytes lastSpiData_;    // under lock_
    CanTransmit lastCan_;  // under lock_
};

}  // namespace qtxsim
