// TPacketHandler: the serial-field packets a script describes for the unit
// under test (one transmit and one receive packet of named fixed-size
// fields, a byte order and an optional checksum field). The engine thread
// writes the description and the fields; the driver's scheduler builds the
// transmit packet and its receive thread accepts received packets. Each
// packet has one lock over its description and its image, and every copy
// in or out is taken under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace calvex {

// The engine's resource numbers of the handler's messages.
enum class PacketText : int { kTxFieldUndefined = 40200, kRxFieldUndefined = 40201 };

class TPacketHandler {
public:
    // Called as (message, VelLogError, 0, context) for a field that is not
    // defined; the engine's log-line callback fits.
    using ErrorCallback = void (*)(std::u16string_view text, int32_t kind, int32_t value, void* context);

    enum ByteOrder : int32_t { MostSignificantFirst = 0, LeastSignificantFirst = 1 };
    enum ChecksumMethod : int32_t { ChecksumNone = 0, ChecksumAdd = 1, ChecksumSub = 2, ChecksumXor = 3 };
    // FieldOutOfRange is the drivers' "value out of range", NoPacketReceived
    // their "no packet received".
    enum FieldResult : int32_t {
        FieldOk = 0,
        FieldNotDefined = 2,
        BadPacketSelector = -2,
        FieldOutOfRange = -5,
        NoPacketReceived = -33
    };
    // The only packet selector the statements may pass.
    static constexpr int32_t kPacketSelector = 1;
    // Bound of a described packet, so that sizes stay far from overflow.
    static constexpr int32_t kMaxPacketSize = 4096;

    TPacketHandler(ErrorCallback onError, void* context);
    TPacketHandler(const TPacketHandler&) = delete;
    TPacketHandler& operator=(const TPacketHandler&) = delete;

    // ---- Description (parser actions, in this order) ----
    // Forgets both descriptions and images; stores the byte order.
    void Reset(int32_t byteOrder);
    void SetTxSize(int32_t size);
    void SetRxSize(int32_t size);
    // False for a name already in the packet (its bytes still grow the
    // packet), for a size below 1 or a packet that would grow too large.
    bool AddTxField(std::u16string_view name, int32_t size, int32_t defaultValue);
    bool AddRxField(std::u16string_view name, int32_t size, int32_t defaultValue);
    // False, and the method stays none, for an unknown method, a field size
    // outside 1..4 or a byte range (1-based, both included) that is empty or
    // starts before byte 1. The checksum field may come before or after the
    // bytes it covers, so the field and the range's end are checked by
    // UnfitChecksum once the packet is described.
    bool SetTxChecksum(std::u16string_view name, int32_t fieldSize, int32_t method, int32_t firstByte, int32_t lastByte,
                       int32_t startValue);
    bool SetRxChecksum(std::u16string_view name, int32_t fieldSize, int32_t method, int32_t firstByte, int32_t lastByte,
                       int32_t startValue);
    // A checksum whose field is not in its packet or whose range ends
    // behind it: the field's name and the packet's size.
    struct UnfitChecksumInfo {
        std::u16string field;
        int32_t packetSize = 0;
    };
    std::optional<UnfitChecksumInfo> UnfitChecksum() const;
    // Makes both images: the transmit fields take their defaults, the
    // receive image is zeroed and no packet counts as received.
    void Finalize();
    // The channel was configured: until a packet is accepted again, the
    // receive fields hold nothing the unit sent.
    void ForgetRxPacket();
    // A run opens: its receive fields hold nothing yet. When the last packet
    // of an earlier run went out unanswered, the first answer before this
    // run's own packet is that packet's late answer, not this unit's.
    void RunOpens();
    // The board sends the transmit packet by itself (TXMODE = AUTO, or a
    // board that knows no other mode). A change of the transmit packet then
    // forgets the answer before it, and an answer counts again only once
    // the changed packet went out: one accepted before that answers the
    // packet before the change.
    void SetBoardTransmits(bool transmits);
    // The transmit fields take their defaults again (each statement script
    // starts from them).
    void RestoreTxDefaults();
    bool Defined() const { return defined_.load(); }

    // ---- Fields (statements) ----
    // A value its field's bytes cannot carry, as a count or in two's
    // complement, or a text (UTF-8) longer than the field gives
    // FieldOutOfRange and leaves the field as it was; a shorter text is
    // padded with zero bytes.
    int32_t SetFieldInt(int32_t packet, std::u16string_view name, int32_t value);
    int32_t SetFieldString(int32_t packet, std::u16string_view name, std::u16string_view text);
    // `size` (when given) receives the field's size in bytes.
    int32_t GetTxFieldInt(int32_t packet, std::u16string_view name, int32_t* value, int32_t* size = nullptr);
    // NoPacketReceived when no packet was accepted since the description or
    // the channel's configuration: the image's bytes are no reply (`size`
    // is given all the same).
    int32_t GetRxFieldInt(int32_t packet, std::u16string_view name, int32_t* value, int32_t* size = nullptr);

    // ---- Driver ----
    // Fills the checksum field and copies at most `capacity` bytes of the
    // transmit packet; the count copied, 0 when none is defined.
    int32_t BuildTxPacket(uint8_t* out, int32_t capacity);
    // Refused: no receive packet of the described size whose checksum
    // holds. Stale: a sound packet received before the changed transmit
    // packet went out; the image keeps it out. Accepted: it becomes the
    // receive image and counts as the unit's answer.
    enum class RxOutcome { Refused, Stale, Accepted };
    RxOutcome AcceptRxPacket(const uint8_t* data, int32_t length);

    // Test seam: called by the driver's receive thread after each packet
    // AcceptRxPacket judged (refused, stale or accepted), with its bytes, so
    // a test learns when a unit's answer has reached the engine. Set it
    // while no receive thread runs.
    using TRxHook = std::function<void(const TPacketHandler&, std::span<const uint8_t>)>;
    static TRxHook& RxHook();

    int32_t TxSize() const;
    int32_t RxSize() const;

private:
    struct Field {
        std::u16string name;
        int32_t size = 0;
        int32_t defaultValue = 0;
        int32_t offset = 0;
    };
    struct Checksum {
        std::u16string field;
        int32_t fieldSize = 0;
        int32_t method = ChecksumNone;
        int32_t firstByte = 0;
        int32_t lastByte = 0;
        int32_t startValue = 0;
    };
    // One packet: everything under `lock`.
    struct Packet {
        mutable std::mutex lock;
        int32_t size = 0;
        std::vector<Field> fields;
        Checksum checksum;
        std::vector<uint8_t> image;
        bool received = false;  // the image is a packet the unit sent
        // Transmit packet: counts the changes of its image. Receive packet:
        // the change whose sending an answer awaits, and the last change
        // handed to the link.
        uint64_t changes = 0;
        uint64_t awaitedChange = 0;
        uint64_t sentChange = 0;
        bool answerOwed = false;  // the last packet that went out is unanswered
        bool sentInRun = false;   // a packet went out since the run opened
    };

    void SetSize(Packet& packet, int32_t size);
    bool AddField(Packet& packet, std::u16string_view name, int32_t size, int32_t defaultValue);
    bool SetChecksum(Packet& packet, std::u16string_view name, int32_t fieldSize, int32_t method, int32_t firstByte,
                     int32_t lastByte, int32_t startValue);
    // With the packet's lock held.
    static const Field* Find(const Packet& packet, std::u16string_view name);
    static bool Holds(const Field& field, int32_t value);
    void WriteInt(const Field& field, uint8_t* image, int32_t value) const;
    int32_t ReadInt(const Field& field, const uint8_t* bytes) const;
    static uint32_t ChecksumOver(const Checksum& checksum, const uint8_t* bytes);
    void ReportUndefined(PacketText id, std::u16string_view name) const;
    // AcceptRxPacket without its hook.
    RxOutcome JudgeRxPacket(const uint8_t* data, int32_t length);
    // Runs `use` (field, image) on the named field of `packet` under its
    // lock: FieldOk; a field not in the image is reported (message
    // `undefinedId`) and gives FieldNotDefined; a selector other than
    // kPacketSelector gives BadPacketSelector.
    // A write of the transmit image that changed it: with the board
    // sending the packet by itself, answers before it are forgotten.
    void TxChanged(uint64_t change);
    // With the transmit packet's lock held: runs `write` (image) and gives
    // the change's number when a byte differs, else 0.
    template <class Write>
    uint64_t WriteTx(Write write);
    template <class Use>
    int32_t WithField(int32_t selector, Packet& packet, PacketText undefinedId, std::u16string_view name, Use use);
    int32_t GetFieldInt(int32_t selector, Packet& packet, PacketText undefinedId, std::u16string_view name,
                        int32_t* value, int32_t* size);

    const ErrorCallback onError_;
    void* const context_;
    std::atomic<int32_t> byteOrder_{MostSignificantFirst};
    std::atomic<bool> defined_{false};
    std::atomic<bool> boardTransmits_{false};
    Packet tx_;
    Packet rx_;
};

}  // namespace calvex
