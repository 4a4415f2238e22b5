// Timing of the board link: request -> reply round trips through
// TPacketCom and the simulated board over a pseudo-terminal and loopback
// TCP, and the frame codec's throughput. Prints a Markdown table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Recorder.h"
#include "SimBoard.h"
#include "link/LinkFrame.h"
#include "link/PacketCom.h"
#include "platform/Text.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// The sizes of the replies as they arrive.
class ReplyCounter {
public:
    // Static trampoline: the link passes back the void pointer it was given, here &replies, and
    // only the size of each reply is recorded.
    static void OnPacket(void* self, const uint8_t*, int size) { static_cast<ReplyCounter*>(self)->sizes_.Add(size); }
    // The count is cumulative, so round i waits for reply i + 1; 2000 is the limit passed to the
    // recorder.
    bool WaitFor(long count) { return sizes_.WaitFor(static_cast<size_t>(count), 2000); }

private:
    testsupport::Recorder<int> sizes_;
};

void Row(const char* what, const char* value) { std::printf("| %s | %s |\n", what, value); }

void RoundTrips(const char* name, bool overTcp, size_t packetSize, int rounds) {
    qtxsim::SimBoard board;
    ReplyCounter replies;
    // replies must outlive link, because the link calls back into it; it is declared first, so it
    // is destroyed last.
    calvex::TPacketCom link(false, &ReplyCounter::OnPacket, &replies);
    const bool open = overTcp ? link.OpenTcp(u"127.0.0.1", board.ListenTcp())
                              : link.OpenComPort(platform::ToUtf16(board.OpenPty()), 76800);
    if (!open) {
        Row(name, "could not open");
        return;
    }
    Bytes packet(packetSize, 0x41);
    std::vector<double> micros;
    // Each round times one write up to the arrival of its reply, so rounds never overlap.
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        link.WritePacket(packet.data(), packet.size());
        if (!replies.WaitFor(i + 1)) {
            Row(name, "reply missing");
            return;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    double sum = 0;
    for (double m : micros) sum += m;
    char text[160];
    // Indexes into the sorted times: with 2000 rounds the median is entry 1000 and p99 is entry
    // 1980.
    std::snprintf(text, sizeof text, "mean %.0f us, median %.0f us, p99 %.0f us (%d round trips, %zu-byte packets)",
                  sum / micros.size(), micros[micros.size() / 2], micros[micros.size() * 99 / 100], rounds, packetSize);
    Row(name, text);
}

void CodecThroughput() {
    Bytes packet(64);
    for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<uint8_t>(i * 7);  // some need escapes
    uint8_t frame[calvex::kMaxLinkFrameSize];
    constexpr int kPackets = 2'000'000;
    size_t frameBytes = 0;
    auto start = Clock::now();
    for (int i = 0; i < kPackets; ++i) {
        // Changing the first byte each pass varies the frame content and its checksum.
        packet[0] = static_cast<uint8_t>(i);
        frameBytes += calvex::EncodeLinkFrame(packet.data(), packet.size(), true, frame);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    char text[160];
    std::snprintf(text, sizeof text, "%.0f MB/s of packet data, %.0f ns per 64-byte packet",
                  kPackets * packet.size() / seconds / 1e6, seconds / kPackets * 1e9);
    Row("Frame writer (checksum mode)", text);

    Bytes stream;
    // The reader gets a thousand copies of the frame buffer in one stream, so each Receive call
    // decodes many frames.
    for (int i = 0; i < 1000; ++i) stream.insert(stream.end(), frame, frame + frameBytes / kPackets);
    long frames = 0;
    // The callback only counts frames, through the pointer to frames, so the timing is mostly the
    // reader's own decoding.
    calvex::TLinkFrameReader reader(true, [](void* n, const uint8_t*, int) { ++*static_cast<long*>(n); }, &frames);
    constexpr int kPasses = 2000;
    start = Clock::now();
    for (int i = 0; i < kPasses; ++i) reader.Receive(stream.data(), stream.size());
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::snprintf(text, sizeof text, "%.0f MB/s of line data, %.0f ns per frame (%ld frames)",
                  kPasses * stream.size() / seconds / 1e6, seconds / frames * 1e9, frames);
    Row("Frame reader (checksum mode)", text);
}

}  // namespace

int main() {
    std::printf("| measurement | result |\n|---|---|\n");
    // Each transport is run with 8-byte and 200-byte packets; TCP gets more rounds.
    RoundTrips("Round trip, pseudo-terminal", false, 8, 2000);
    RoundTrips("Round trip, pseudo-terminal", false, 200, 2000);
    RoundTrips("Round trip, loopback TCP", true, 8, 5000);
    RoundTrips("Round trip, loopback TCP", true, 200, 5000);
    CodecThroughput();
    return 0;
}
