// Feeds arbitrary bytes to the link frame reader and checks it against the
// simulator's independent reader; also round-trips the input through the
// writer. Any mismatch, overrun or crash aborts the run.
#include <cstdlib>
#include <vector>

#include "SimFrame.h"
#include "link/LinkFrame.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Collect(void* frames, const uint8_t* bytes, int count) {
    if (count < 0 || count > static_cast<int>(calvex::kFrameReceiveBufferSize)) std::abort();
    static_cast<std::vector<Bytes>*>(frames)->emplace_back(bytes, bytes + count);
}

std::vector<Bytes> ProductRead(const uint8_t* data, size_t size, bool checksum) {
    std::vector<Bytes> frames;
    calvex::TLinkFrameReader reader(checksum, &Collect, &frames);
    reader.Receive(data, size);
    return frames;
}

void CheckReader(const uint8_t* data, size_t size, bool checksum) {
    std::vector<Bytes> product = ProductRead(data, size, checksum);
    std::vector<Bytes> oracle;
    qtxsim::Deframer(checksum).Feed(data, size, oracle);
    if (checksum) {
        // The product hands on the checksum byte (and an empty frame, whose
        // sum is 0); the simulator strips it.
        std::vector<Bytes> stripped;
        for (Bytes& frame : product) {
            unsigned sum = 0;
            for (uint8_t b : frame) sum += b;
            if (sum % 256 != 0) std::abort();
            if (!frame.empty()) stripped.emplace_back(frame.begin(), frame.end() - 1);
        }
        product.swap(stripped);
    }
    if (product != oracle) std::abort();
}

void CheckWriter(const uint8_t* data, size_t size, bool checksum) {
    uint8_t frame[calvex::kMaxLinkFrameSize];
    const size_t length = calvex::EncodeLinkFrame(data, size, checksum, frame);
    const bool inContract = size < calvex::kTxPacketComTxBufferSize && (!checksum || size > 0);
    if (!inContract) {
        if (length != 0) std::abort();
        return;
    }
    if (length == 0 || length > sizeof frame) std::abort();
    const std::vector<Bytes> back = ProductRead(frame, length, checksum);
    if (back.size() != 1) std::abort();
    const size_t kept = checksum ? size - 1 : size;
    if (back[0].size() != size || !std::equal(data, data + kept, back[0].begin())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool checksum : {false, true}) {
        CheckReader(data, size, checksum);
        CheckWriter(data, size, checksum);
    }
    return 0;
}
