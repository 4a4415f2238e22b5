// Feeds arbitrary bytes to the bootloader's frame reader through a fake
// transport that hands them out in chunks of varying size. The first two
// bytes choose the session's address and the reply buffer's size. The
// reader must end on every input with a count that fits the buffer or an
// error code, and read every frame again that it accepted once re-framed.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "BootFrame.h"
#include "BootTransport.h"
#include "ErrorText.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ChunkedTransport final : public calvex::TLinkTransport {
public:
    explicit ChunkedTransport(Bytes bytes) : bytes_(std::move(bytes)) {}
    bool Write(const uint8_t*, size_t, const calvex::WakeSignal&, const calvex::WakeSignal*) override { return true; }
    calvex::ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, const calvex::WakeSignal&) override {
        count = 0;
        if (at_ == bytes_.size()) return calvex::ReadResult::Failed;
        const size_t chunk = std::min({capacity, bytes_.size() - at_, size_t{1} + bytes_[at_] % 7});
        std::copy(bytes_.begin() + static_cast<long>(at_), bytes_.begin() + static_cast<long>(at_ + chunk), buffer);
        at_ += chunk;
        count = chunk;
        return calvex::ReadResult::Data;
    }

private:
    Bytes bytes_;
    size_t at_ = 0;
};

int Read(const Bytes& wire, int address, Bytes& buffer) {
    const calvex::WakeSignal neverClosed;
    bootloader::TBootTransport transport(std::make_unique<ChunkedTransport>(wire), bootloader::TransportKind::Serial,
                                         1000, neverClosed);
    transport.BeginReply();
    return bootloader::ReadBootFrame(transport, address, buffer.data(), static_cast<int>(buffer.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int address = data[0] < 0x80 ? bootloader::kNoAddress : data[0] & 0x7F;
    Bytes buffer(data[1] % 64);
    const Bytes wire(data + 2, data + size);
    const int result = Read(wire, address, buffer);
    if (result > static_cast<int>(buffer.size()) || result < bootloader::kErrBadChecksum) std::abort();
    if (result == bootloader::kErrReadTimeout) std::abort();  // the fake never times out
    if (result <= 0) return 0;

    // What was accepted frames back to the same bytes.
    bootloader::BootFrameBuilder again(static_cast<size_t>(result) + 1);
    if (address != bootloader::kNoAddress) again.Add(static_cast<uint8_t>(address));
    again.Add(buffer.data(), static_cast<size_t>(result) - 1);
    const Bytes frame = again.Finish();
    Bytes back(buffer.size() + 1);
    if (Read(frame, address, back) != result || !std::equal(buffer.begin(), buffer.begin() + result, back.begin()))
        std::abort();
    return 0;
}
