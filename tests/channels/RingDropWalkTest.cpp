// The receive ring every byte stream a script reads goes through (TCP and
// COM channels, the board UART, RS485), walked against a peer that sends
// lines of every length while a small ring drops what does not fit, the
// reader reading lines in parts as it goes. Each data byte of the stream is
// unique, so every capture is told back to the places it came from; the
// oracle is the stream and which of its bytes the ring stored:
// - a capture is bytes the peer sent in a row within one line,
// - a read starts a line, or goes on with the line the last part left
//   open: one that would go on past a drop fails instead,
// - a capture ends at its line's stored end or fills the buffer,
// - every line the ring stored whole (its data and its end) is delivered.
// Seeded walks; the rows add time-outs with nothing read, time-outs inside
// a line and a request's flush between reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "link/ReceiveRing.h"

namespace calvex::test {
namespace {

constexpr char kJoined[] = "a read joined two sides of a drop";
constexpr char kLost[] = "a line the ring stored whole was lost";

constexpr uint32_t kStorage = 12;  // 11 bytes usable
constexpr int32_t kCapacity = 4;   // the reader's buffer: lines are read in parts
constexpr int kSeeds = 3000;

bool IsEol(uint8_t b) { return b == '\r' || b == '\n'; }

// A peer's stream of lines, every data byte a value of its own.
struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<int> lineOf;              // per byte: its line (terminators belong to the line they end)
    std::vector<int> lineStart, lineEnd;  // per line: first data byte, first terminator byte
};

Stream MakeStream(std::mt19937& random) {
    static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\n"};
    Stream s;
    uint8_t value = 0;
    const auto nextValue = [&value] {
        do ++value;
        while (value == 0 || IsEol(value));
        return value;
    };
    int dataBytes = 0;
    for (int line = 0; dataBytes < 200; ++line) {
        const int length = std::uniform_int_distribution<int>(0, 2 * kCapacity + 2)(random);
        s.lineStart.push_back(static_cast<int>(s.bytes.size()));
        for (int i = 0; i < length; ++i, ++dataBytes) {
            s.bytes.push_back(nextValue());
            s.lineOf.push_back(line);
        }
        s.lineEnd.push_back(static_cast<int>(s.bytes.size()));
        for (const char* e = kEnds[random() % 4]; *e; ++e) {
            s.bytes.push_back(static_cast<uint8_t>(*e));
            s.lineOf.push_back(line);
        }
    }
    return s;
}

struct Row {
    const char* what;
    int emptyTimeoutPercent;  // a wait with nothing read times out
    int cutTimeoutPercent;    // a wait inside a line times out
    int flushPercent;         // a request's flush between reads
};

// One walk; returns the first breach it finds, "" when none.
class Walk {
public:
    Walk(const Row& row, unsigned seed) : row_(row), random_(seed), stream_(MakeStream(random_)), ring_(kStorage) {
        stored_.assign(stream_.bytes.size(), false);
        excused_.assign(stream_.lineStart.size(), false);
    }

    std::string Run() {
        int idleReads = 0;
        while (idleReads < 2) {
            Feed(Uniform(0, 14));
            if (Percent(row_.flushPercent)) Flush();
            const std::string breach = ReadOnce(idleReads);
            if (!breach.empty()) return breach;
        }
        return LostLine();
    }

private:
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool Percent(int p) { return Uniform(0, 99) < p; }

    void Feed(int count) {
        for (; count > 0 && sent_ < stream_.bytes.size(); --count, ++sent_)
            stored_[sent_] = ring_.Put(std::span<const uint8_t>(&stream_.bytes[sent_], 1));
    }
    void Flush() {
        // Every line with a byte sent so far and not delivered is left to the flush.
        for (size_t i = 0; i < sent_; ++i) excused_[static_cast<size_t>(stream_.lineOf[i])] = true;
        ring_.Flush(IsEol);
        partOpen_ = false;
        flushed_ = true;
    }

    std::string ReadOnce(int& idleReads) {
        uint8_t buffer[kCapacity] = {};
        int32_t delivered = 0;
        const TRingReadRequest request{
            .buffer = buffer,
            .capacity = kCapacity,
            .isEol = IsEol,
            .size = 0,
            .wait =
                [&] {
                    if (sent_ == stream_.bytes.size()) return TRingWait::TimedOut;
                    if (delivered == 0 && Percent(row_.emptyTimeoutPercent)) return TRingWait::TimedOut;
                    if (Percent(row_.cutTimeoutPercent)) return TRingWait::TimedOut;
                    Feed(Uniform(1, 20));
                    return TRingWait::Data;
                },
        };
        const TRingRead result = ReadRing(ring_, request, delivered);
        std::vector<int> at;
        for (int32_t i = 0; i < delivered; ++i) at.push_back(PlaceOf(buffer[i]));
        std::ostringstream trace;
        trace << "read " << reads_++ << ": result " << static_cast<int>(result) << ", " << delivered << " bytes at";
        for (const int p : at) trace << ' ' << p;
        if (result == TRingRead::TimedOut && delivered == 0 && sent_ == stream_.bytes.size()) ++idleReads;
        return Judge(result, at, trace.str());
    }

    int PlaceOf(uint8_t value) const {
        for (size_t i = 0; i < stream_.bytes.size(); ++i)
            if (stream_.bytes[i] == value) return static_cast<int>(i);
        return -1;
    }

    std::string Judge(TRingRead result, const std::vector<int>& at, const std::string& trace) {
        if (result == TRingRead::Broken) {
            if (!at.empty()) return trace + ": a failed read delivered bytes";
            partOpen_ = false;
            return {};
        }
        for (size_t i = 0; i < at.size(); ++i) {
            if (at[i] < 0 || !stored_[static_cast<size_t>(at[i])]) return trace + ": a byte never stored";
            if (i > 0 && at[i] != at[i - 1] + 1) return trace + ": " + kJoined + " (bytes not in a row)";
            delivered_.insert(at[i]);
        }
        if (at.empty()) return {};  // a time-out with nothing: the line stays as it was
        const int line = stream_.lineOf[static_cast<size_t>(at.front())];
        const bool startsLine = at.front() == stream_.lineStart[static_cast<size_t>(line)];
        const bool goesOn = partOpen_ && at.front() == lastPlace_ + 1;
        if (partOpen_ && !goesOn && !flushed_)
            return trace + ": " + kJoined + " (a line read in part was left for another without failing)";
        if (!startsLine && !goesOn && !flushed_) return trace + ": " + kJoined + " (a capture starts inside a line)";
        lastPlace_ = at.back();
        const bool endsLine = lastPlace_ + 1 == stream_.lineEnd[static_cast<size_t>(line)];
        if (result == TRingRead::Read) {
            if (!endsLine && static_cast<int32_t>(at.size()) != kCapacity)
                return trace + ": a capture ends inside its line";
            if (endsLine && static_cast<int32_t>(at.size()) != kCapacity &&
                !stored_[static_cast<size_t>(lastPlace_ + 1)])
                return trace + ": " + kJoined + " (a line's end taken from after a drop)";
            partOpen_ = static_cast<int32_t>(at.size()) == kCapacity && !endsLine;
        } else {
            excused_[static_cast<size_t>(line)] = true;  // cut by the time-out: its rest is skipped
            partOpen_ = false;
        }
        flushed_ = false;
        return {};
    }

    // A line whose data and first terminator byte the ring stored, read by
    // nobody.
    std::string LostLine() const {
        for (size_t line = 0; line < stream_.lineStart.size(); ++line) {
            const int start = stream_.lineStart[line], end = stream_.lineEnd[line];
            if (start == end || excused_[line]) continue;
            bool whole = stored_[static_cast<size_t>(end)];
            for (int p = start; p < end && whole; ++p) whole = stored_[static_cast<size_t>(p)];
            if (!whole) continue;
            for (int p = start; p < end; ++p)
                if (delivered_.count(p) == 0)
                    return std::string(kLost) + ": line " + std::to_string(line) + " at " + std::to_string(start) +
                           ".." + std::to_string(end);
        }
        return {};
    }

    const Row& row_;
    std::mt19937 random_;
    Stream stream_;
    TReceiveRing ring_;
    size_t sent_ = 0;
    std::vector<bool> stored_;
    std::vector<bool> excused_;
    std::set<int> delivered_;
    bool partOpen_ = false;
    bool flushed_ = false;
    int lastPlace_ = -1;
    int reads_ = 0;
};

const Row kRows[] = {
    {"a reader that always waits", 0, 0, 0},
    {"time-outs with nothing read", 30, 0, 0},
    {"time-outs inside lines", 0, 15, 0},
    {"a request's flush between reads", 0, 0, 10},
    {"all of them", 20, 10, 10},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }

class RingDropWalk : public ::testing::TestWithParam<Row> {};

TEST_P(RingDropWalk, NoCaptureJoinsADropAndNoWholeLineIsLost) {
    int breaches = 0;
    std::string first;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        const std::string breach = Walk(GetParam(), static_cast<unsigned>(seed)).Run();
        if (breach.empty()) continue;
        if (breaches++ == 0) first = "seed " + std::to_string(seed) + ": " + breach;
    }
    EXPECT_EQ(0, breaches) << breaches << " of " << kSeeds << " walks; first: " << first;
}

INSTANTIATE_TEST_SUITE_P(Readers, RingDropWalk, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return "Row" + std::to_string(info.index); });

}  // namespace
}  // namespace calvex::test
