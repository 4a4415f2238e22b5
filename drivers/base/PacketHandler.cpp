/*
 * Keeps a script-described transmit packet and receive packet, each a run of named fields, an
 * optional checksum and a byte image under its own lock. Description calls build the field lists,
 * and Finalize turns them into images and sets defined_, without which BuildTxPacket and
 * JudgeRxPacket do nothing. Statements reach fields through WithField, which reports unknown names
 * after releasing the lock. A transmit write that changes a byte raises tx_.changes, and
 * BuildTxPacket records the sent change in rx_.sentChange. JudgeRxPacket keeps answers out as
 * stale until sentChange reaches rx_.awaitedChange. Only Reset and Finalize hold both locks, taken
 * together; elsewhere the transmit lock is released before the receive lock is taken.
 */
#include "base/PacketHandler.h"

#include <algorithm>
#include <cstring>

#include "calvex/Calvex.h"
#include "platform/StringTable.h"
#include "platform/Text.h"

namespace calvex {

namespace {

// Both ids share one text, and ReportUndefined fills the %s with the field's name.
constexpr platform::TextEntry<PacketText> kEntries[] = {
    {PacketText::kTxFieldUndefined, "The field '%s' is not defined"},
    {PacketText::kRxFieldUndefined, "The field '%s' is not defined"},
};
constexpr platform::TextTable<PacketText> kStrings{kEntries};

// A checksum field carries at most a 32-bit sum: SetChecksum refuses larger sizes, and at this
// size JudgeRxPacket compares all 32 bits.
constexpr int32_t kMaxChecksumBytes = 4;

// The sign checks come before the casts, so a negative offset cannot wrap. Example: offset 6 with
// size 2 fits an 8-byte image, while size 3 does not.
bool FieldFits(int32_t offset, int32_t size, size_t imageSize) {
    return offset >= 0 && size > 0 && static_cast<size_t>(offset) + static_cast<size_t>(size) <= imageSize;
}

}  // namespace

TPacketHandler::TPacketHandler(ErrorCallback onError, void* context) : onError_(onError), context_(context) {}

// ---- Description ----

void TPacketHandler::Reset(int32_t byteOrder) {
    std::scoped_lock both(tx_.lock, rx_.lock);
    defined_.store(false);
    byteOrder_.store(byteOrder);
    // Clearing the images puts every field outside FieldFits, so statements see each field as
    // undefined until Finalize.
    for (Packet* p : {&tx_, &rx_}) {
        p->size = 0;
        p->fields.clear();
        p->checksum = Checksum{};
        p->image.clear();
    }
}

void TPacketHandler::SetTxSize(int32_t size) { SetSize(tx_, size); }

void TPacketHandler::SetRxSize(int32_t size) { SetSize(rx_, size); }

void TPacketHandler::SetSize(Packet& packet, int32_t size) {
    std::lock_guard<std::mutex> g(packet.lock);
    defined_.store(false);
    // AddField places the next field at this offset; the images keep their old size until
    // Finalize.
    packet.size = std::clamp(size, 0, kMaxPacketSize);
}

bool TPacketHandler::AddTxField(std::u16string_view name, int32_t size, int32_t defaultValue) {
    return AddField(tx_, name, size, defaultValue);
}

bool TPacketHandler::AddRxField(std::u16string_view name, int32_t size, int32_t defaultValue) {
    return AddField(rx_, name, size, defaultValue);
}

bool TPacketHandler::AddField(Packet& packet, std::u16string_view name, int32_t size, int32_t defaultValue) {
    std::lock_guard<std::mutex> g(packet.lock);
    // Written as a subtraction so the sum cannot overflow: with 4090 bytes described, a 7-byte
    // field is refused and a 6-byte one fits.
    if (size < 1 || size > kMaxPacketSize - packet.size) return false;
    // A changed description needs a new Finalize before packets flow.
    defined_.store(false);
    Field field{std::u16string(name), size, defaultValue, packet.size};
    // The size grows before the name is looked up: a refused duplicate
    // keeps its bytes in the packet, and the name keeps its first field.
    packet.size += size;
    if (Find(packet, name) != nullptr) return false;
    packet.fields.push_back(std::move(field));
    return true;
}

bool TPacketHandler::SetTxChecksum(std::u16string_view name, int32_t fieldSize, int32_t method, int32_t firstByte,
                                   int32_t lastByte, int32_t startValue) {
    return SetChecksum(tx_, name, fieldSize, method, firstByte, lastByte, startValue);
}

bool TPacketHandler::SetRxChecksum(std::u16string_view name, int32_t fieldSize, int32_t method, int32_t firstByte,
                                   int32_t lastByte, int32_t startValue) {
    return SetChecksum(rx_, name, fieldSize, method, firstByte, lastByte, startValue);
}

bool TPacketHandler::SetChecksum(Packet& packet, std::u16string_view name, int32_t fieldSize, int32_t method,
                                 int32_t firstByte, int32_t lastByte, int32_t startValue) {
    std::lock_guard<std::mutex> g(packet.lock);
    // Cleared before any check, so ChecksumNone and every refused call alike leave the packet with
    // no checksum.
    packet.checksum = Checksum{};
    if (method == ChecksumNone) return true;
    if (method < ChecksumAdd || method > ChecksumXor) return false;
    if (fieldSize < 1 || fieldSize > kMaxChecksumBytes) return false;
    // Byte numbers are 1-based and inclusive (1..8 covers image bytes 0..7); lastByte is held
    // against the packet size only later.
    if (firstByte < 1 || firstByte > lastByte) return false;
    packet.checksum = Checksum{std::u16string(name), fieldSize, method, firstByte, lastByte, startValue};
    return true;
}

void TPacketHandler::Finalize() {
    std::scoped_lock both(tx_.lock, rx_.lock);
    // Bytes of refused duplicate fields read as 0.
    tx_.image.assign(static_cast<size_t>(tx_.size), 0);
    rx_.image.assign(static_cast<size_t>(rx_.size), 0);
    rx_.received = false;
    // Defaults go in the byte order Reset stored; an unknown byte order leaves them 0.
    for (const Field& field : tx_.fields) WriteInt(field, tx_.image.data(), field.defaultValue);
    // A new description is a new packet: what the board sent before it
    // asked for no answer to this one.
    ++tx_.changes;
    // JudgeRxPacket then calls answers Stale until BuildTxPacket has recorded a sentChange at
    // least this large.
    if (boardTransmits_.load()) rx_.awaitedChange = tx_.changes;
    defined_.store(true);
}

void TPacketHandler::ForgetRxPacket() {
    std::lock_guard<std::mutex> g(rx_.lock);
    rx_.received = false;
}

void TPacketHandler::RunOpens() {
    std::lock_guard<std::mutex> g(rx_.lock);
    rx_.received = false;
    // answerOwed is kept, so a packet still owed from the earlier run makes the next arrival
    // before this run sends Stale.
    rx_.sentInRun = false;
}

void TPacketHandler::SetBoardTransmits(bool transmits) {
    // Under the receive lock, no answer is judged while awaitedChange drops to sentChange, which
    // lets the next answer pass the stale test.
    std::lock_guard<std::mutex> g(rx_.lock);
    boardTransmits_.store(transmits);
    // The script sends the packet from now on: no automatic sending is awaited.
    if (!transmits) rx_.awaitedChange = rx_.sentChange;
}

void TPacketHandler::TxChanged(uint64_t change) {
    // A change of 0 is a write that altered no byte, so the last answer still fits; the max keeps
    // awaitedChange from going back if calls arrive out of order.
    if (change == 0 || !boardTransmits_.load()) return;
    std::lock_guard<std::mutex> g(rx_.lock);
    rx_.received = false;
    rx_.awaitedChange = std::max(rx_.awaitedChange, change);
}

template <class Write>
uint64_t TPacketHandler::WriteTx(Write write) {
    // The whole image is compared, so writing a field's present value is no change. Example: with
    // changes at 5, a new value gives 6 and the same value gives 0.
    const std::vector<uint8_t> before = tx_.image;
    write(tx_.image.data());
    return tx_.image == before ? 0 : ++tx_.changes;
}

std::optional<TPacketHandler::UnfitChecksumInfo> TPacketHandler::UnfitChecksum() const {
    // Each packet is locked in turn, transmit first, so the transmit one is named when both are
    // unfit. Example of unfit: lastByte 9 in an 8-byte packet.
    for (const Packet* p : {&tx_, &rx_}) {
        std::lock_guard<std::mutex> g(p->lock);
        const Checksum& checksum = p->checksum;
        if (checksum.method == ChecksumNone) continue;
        if (Find(*p, checksum.field) == nullptr || checksum.lastByte > p->size)
            return UnfitChecksumInfo{checksum.field, p->size};
    }
    return std::nullopt;
}

void TPacketHandler::RestoreTxDefaults() {
    uint64_t change = 0;
    {
        std::lock_guard<std::mutex> g(tx_.lock);
        // Fields the image does not cover are skipped; TxChanged runs after the transmit lock is
        // released, since it takes the receive lock.
        change = WriteTx([this](uint8_t* image) {
            for (const Field& field : tx_.fields)
                if (FieldFits(field.offset, field.size, tx_.image.size())) WriteInt(field, image, field.defaultValue);
        });
    }
    TxChanged(change);
}

int32_t TPacketHandler::TxSize() const {
    std::lock_guard<std::mutex> g(tx_.lock);
    return tx_.size;
}

int32_t TPacketHandler::RxSize() const {
    std::lock_guard<std::mutex> g(rx_.lock);
    return rx_.size;
}

// ---- Fields ----

const TPacketHandler::Field* TPacketHandler::Find(const Packet& packet, std::u16string_view name) {
    for (const Field& field : packet.fields)
        if (field.name == name) return &field;
    return nullptr;
}

// A field below 4 bytes carries a value its bytes hold either as a count or
// in two's complement (the unit's protocol decides which it reads); one
// beyond both would go out cut.
bool TPacketHandler::Holds(const Field& field, int32_t value) {
    // Sizes of 4 and more return early, also because 1 << 32 would overflow. A 1-byte field holds
    // -128..255, a 2-byte one -32768..65535.
    if (field.size >= 4) return true;
    const int32_t bits = 8 * field.size;
    return value >= -(int32_t{1} << (bits - 1)) && value < (int32_t{1} << bits);
}

void TPacketHandler::WriteInt(const Field& field, uint8_t* image, int32_t value) const {
    uint8_t* first = image + field.offset;
    // No bounds check here, so the field must lie inside the image. For a negative value the shift
    // repeats the sign, so a 6-byte field set to -1 is all 0xFF. Example: 0x1234 goes out 0x12
    // 0x34 most significant first.
    switch (byteOrder_.load()) {
    case LeastSignificantFirst:
        for (int32_t i = 0; i < field.size; ++i, value >>= 8) first[i] = static_cast<uint8_t>(value);
        break;
    case MostSignificantFirst:
        for (int32_t i = field.size - 1; i >= 0; --i, value >>= 8) first[i] = static_cast<uint8_t>(value);
        break;
    default: break;
    }
}

int32_t TPacketHandler::ReadInt(const Field& field, const uint8_t* bytes) const {
    const uint8_t* first = bytes + field.offset;
    uint32_t value = 0;
    // Only the last four bytes shifted in survive, as value * 256 wraps. A field under 4 bytes
    // reads back unsigned: -1 written into 1 byte reads 255.
    switch (byteOrder_.load()) {
    case MostSignificantFirst:
        for (int32_t i = 0; i < field.size; ++i) value = value * 256u + first[i];
        break;
    case LeastSignificantFirst:
        for (int32_t i = field.size - 1; i >= 0; --i) value = value * 256u + first[i];
        break;
    default: break;
    }
    return static_cast<int32_t>(value);
}

void TPacketHandler::ReportUndefined(PacketText id, std::u16string_view name) const {
    // Without a callback nothing is reported; the name becomes UTF-8 to fill the %s.
    if (onError_ == nullptr) return;
    const std::string utf8 = platform::ToUtf8(name);
    onError_(kStrings.Format16(id, utf8.c_str()), VelLogError, 0, context_);
}

template <class Use>
int32_t TPacketHandler::WithField(int32_t selector, Packet& packet, PacketText undefinedId, std::u16string_view name,
                                  Use use) {
    if (selector != kPacketSelector) return BadPacketSelector;
    {
        std::lock_guard<std::mutex> g(packet.lock);
        const Field* field = Find(packet, name);
        // A field the image does not cover, as every field between Reset and Finalize, is reported
        // as undefined.
        if (field != nullptr && FieldFits(field->offset, field->size, packet.image.size())) {
            use(*field, packet.image.data());
            return FieldOk;
        }
    }
    // Reported outside the lock: the callback may take its own.
    ReportUndefined(undefinedId, name);
    return FieldNotDefined;
}

int32_t TPacketHandler::SetFieldInt(int32_t packet, std::u16string_view name, int32_t value) {
    bool held = true;
    uint64_t change = 0;
    const int32_t found =
        WithField(packet, tx_, PacketText::kTxFieldUndefined, name, [&](const Field& field, uint8_t*) {
            held = Holds(field, value);
            if (held) change = WriteTx([&](uint8_t* image) { WriteInt(field, image, value); });
        });
    TxChanged(change);
    // FieldOutOfRange only when the field was found but could not carry the value; otherwise
    // WithField's result stands.
    return found == FieldOk && !held ? FieldOutOfRange : found;
}

int32_t TPacketHandler::SetFieldString(int32_t packet, std::u16string_view name, std::u16string_view text) {
    const std::string utf8 = platform::ToUtf8(text);
    // A longer text would go out cut.
    bool held = true;
    uint64_t change = 0;
    const int32_t found =
        WithField(packet, tx_, PacketText::kTxFieldUndefined, name, [&](const Field& field, uint8_t*) {
            // Measured in UTF-8 bytes, not characters; a text of exactly the field's size gets no
            // zero byte after it.
            held = utf8.size() <= static_cast<size_t>(field.size);
            if (!held) return;
            change = WriteTx([&](uint8_t* image) {
                uint8_t* first = image + field.offset;
                std::memcpy(first, utf8.data(), utf8.size());
                std::memset(first + utf8.size(), 0, static_cast<size_t>(field.size) - utf8.size());
            });
        });
    TxChanged(change);
    return found == FieldOk && !held ? FieldOutOfRange : found;
}

int32_t TPacketHandler::GetTxFieldInt(int32_t packet, std::u16string_view name, int32_t* value, int32_t* size) {
    return GetFieldInt(packet, tx_, PacketText::kTxFieldUndefined, name, value, size);
}

int32_t TPacketHandler::GetRxFieldInt(int32_t packet, std::u16string_view name, int32_t* value, int32_t* size) {
    bool received = false;
    const int32_t found =
        WithField(packet, rx_, PacketText::kRxFieldUndefined, name, [&](const Field& field, const uint8_t* image) {
            received = rx_.received;
            if (size != nullptr) *size = field.size;
            // Without a received packet only size is written, and value keeps what the caller had.
            if (received && value != nullptr) *value = ReadInt(field, image);
        });
    return found == FieldOk && !received ? NoPacketReceived : found;
}

int32_t TPacketHandler::GetFieldInt(int32_t selector, Packet& packet, PacketText undefinedId, std::u16string_view name,
                                    int32_t* value, int32_t* size) {
    return WithField(selector, packet, undefinedId, name, [&](const Field& field, const uint8_t* image) {
        if (value != nullptr) *value = ReadInt(field, image);
        if (size != nullptr) *size = field.size;
    });
}

// ---- Driver ----

uint32_t TPacketHandler::ChecksumOver(const Checksum& checksum, const uint8_t* bytes) {
    // Wraps modulo 2^32. Example: Add from 0 over 0x10, 0x20 and 0xF0 gives 0x120, and a 1-byte
    // field keeps 0x20. Callers check lastByte against the image size first.
    uint32_t sum = static_cast<uint32_t>(checksum.startValue);
    for (int32_t i = checksum.firstByte - 1; i < checksum.lastByte; ++i) {
        switch (checksum.method) {
        case ChecksumAdd: sum += bytes[i]; break;
        case ChecksumSub: sum -= bytes[i]; break;
        case ChecksumXor: sum ^= bytes[i]; break;
        default: break;
        }
    }
    return sum;
}

int32_t TPacketHandler::BuildTxPacket(uint8_t* out, int32_t capacity) {
    if (out == nullptr || capacity <= 0 || !defined_.load()) return 0;
    uint64_t change = 0;
    size_t n = 0;
    {
        std::lock_guard<std::mutex> g(tx_.lock);
        const size_t size = tx_.image.size();
        if (size == 0) return 0;
        const Checksum& checksum = tx_.checksum;
        // A checksum that does not fit is skipped, and the packet goes out without it. The sum is
        // written into the image without raising changes, so GetTxFieldInt reads it afterwards.
        if (checksum.method != ChecksumNone && static_cast<size_t>(checksum.lastByte) <= size) {
            const Field* field = Find(tx_, checksum.field);
            if (field != nullptr && FieldFits(field->offset, field->size, size))
                WriteInt(*field, tx_.image.data(), static_cast<int32_t>(ChecksumOver(checksum, tx_.image.data())));
        }
        n = std::min(size, static_cast<size_t>(capacity));
        std::memcpy(out, tx_.image.data(), n);
        // Taken under the transmit lock, so it names the image just copied.
        change = tx_.changes;
    }
    // The packet goes to the link now: answers from here on may be its own.
    std::lock_guard<std::mutex> g(rx_.lock);
    rx_.sentChange = std::max(rx_.sentChange, change);
    rx_.answerOwed = true;
    rx_.sentInRun = true;
    return static_cast<int32_t>(n);
}

TPacketHandler::RxOutcome TPacketHandler::AcceptRxPacket(const uint8_t* data, int32_t length) {
    const RxOutcome outcome = JudgeRxPacket(data, length);
    // The hook runs after the receive lock is released, with an empty span for null data or a
    // negative length.
    if (const TRxHook& hook = RxHook())
        hook(*this,
             data == nullptr ? std::span<const uint8_t>() : std::span(data, static_cast<size_t>(std::max(length, 0))));
    return outcome;
}

TPacketHandler::TRxHook& TPacketHandler::RxHook() {
    // One static is shared by every handler, and it stays empty until a test sets it.
    static TRxHook hook;
    return hook;
}

TPacketHandler::RxOutcome TPacketHandler::JudgeRxPacket(const uint8_t* data, int32_t length) {
    if (data == nullptr || !defined_.load()) return RxOutcome::Refused;
    std::lock_guard<std::mutex> g(rx_.lock);
    const size_t size = rx_.image.size();
    // A SetRxSize after Finalize leaves image size and described size apart, and every packet is
    // refused until the next Finalize.
    if (length <= 0 || static_cast<size_t>(length) != size || rx_.size != length) return RxOutcome::Refused;
    const Checksum& checksum = rx_.checksum;
    if (checksum.method != ChecksumNone) {
        const Field* field = Find(rx_, checksum.field);
        if (field == nullptr || !FieldFits(field->offset, field->size, size)) return RxOutcome::Refused;
        if (static_cast<size_t>(checksum.lastByte) > size) return RxOutcome::Refused;
        // Example: fieldSize 2 gives mask 0xFFFF, so a sum of 0x11234 matches a field reading
        // 0x1234. At 4 bytes the shift would reach 32, hence the full mask.
        const uint32_t mask =
            checksum.fieldSize >= kMaxChecksumBytes ? 0xFFFFFFFFu : (1u << (8 * checksum.fieldSize)) - 1u;
        const uint32_t expected = static_cast<uint32_t>(ReadInt(*field, data));
        if ((ChecksumOver(checksum, data) & mask) != (expected & mask)) return RxOutcome::Refused;
    }
    // answerOwed is cleared either way, so only the first packet after an unanswered earlier-run
    // send is kept out as late.
    const bool lateForEarlierRun = rx_.answerOwed && !rx_.sentInRun;
    rx_.answerOwed = false;
    if (lateForEarlierRun) return RxOutcome::Stale;
    // Sent before the changed transmit packet went out: it answers the one before.
    if (rx_.sentChange < rx_.awaitedChange) return RxOutcome::Stale;
    std::memcpy(rx_.image.data(), data, size);
    rx_.received = true;
    return RxOutcome::Accepted;
}

}  // namespace calvex
