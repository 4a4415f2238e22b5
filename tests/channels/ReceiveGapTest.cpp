// Every receive ring that drops what does not fit (the script channels'
// ring of TCP and COM, the board UART's and RS485's rings, the CAN queue),
// fed as its receiver would and read as the statements read it: a capture
// is bytes the peer sent in a row, never two pieces spliced over a drop;
// a line longer than the buffer is read in parts, each going on where the
// last ended, and a drop at a part's edge fails the read going on with the
// line. The oracle is what the peer sent.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ProbeDriver.h"
#include "RingChannel.h"
#include "channels/ChannelResults.h"
#include "channels/EolMode.h"
#include "link/ReceiveRing.h"

namespace calvex::test {
namespace {

// Every ring reports the board UART's receive buffer overflow.
static_assert(channel::kReceiveOverflow == kHwRxOverflow);
constexpr int32_t kCapacity = 99;  // the board lines' capture buffer
constexpr uint32_t kReadWaitMs = 20;

// A line read: the code (0 read, kOverflow, or a time-out) and the capture.
struct LineRead {
    int32_t code;
    std::string text;
};

// One ring as the statements see it.
class Ring {
public:
    virtual ~Ring() = default;
    virtual void Feed(const std::string& bytes) = 0;
    virtual LineRead Read() = 0;
    // What a request does before it sends.
    virtual void Flush() = 0;
    virtual int32_t Usable() const = 0;
    virtual int32_t TimedOut() const = 0;
};

class ChannelRing final : public Ring {
public:
    void Feed(const std::string& bytes) override { channel_.Feed({bytes.begin(), bytes.end()}); }
    void Flush() override { channel_.Send(nullptr, 0); }
    LineRead Read() override {
        const ReadOutcome out = ReadFrom(channel_, kReadWaitMs, kCapacity, 0);
        return {out.result, {out.bytes.begin(), out.bytes.end()}};
    }
    int32_t Usable() const override { return TPortCommunication::kRingSize - 1; }
    int32_t TimedOut() const override { return channel::kTimeout; }

private:
    RingChannel channel_{kEolCrLf};
};

// The board's UART (channel 1) or RS485 line on a driver core.
class BoardRing final : public Ring {
public:
    explicit BoardRing(bool rs485) : rs485_(rs485) {}
    void Feed(const std::string& bytes) override {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        if (rs485_)
            driver_.PutRs485Rx(1, data, bytes.size());
        else
            driver_.PutUartRx(1, data, bytes.size());
    }
    void Flush() override {
        if (rs485_)
            driver_.Rs485Flush(1);
        else
            driver_.UartFlush(1);
    }
    LineRead Read() override {
        uint8_t buffer[kCapacity] = {};
        int32_t count = kCapacity;
        const int32_t code = rs485_ ? driver_.Rs485Read(1, kReadWaitMs, buffer, &count, 0)
                                    : driver_.UartRead(1, kReadWaitMs, buffer, &count, 0);
        return {code, std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count))};
    }
    int32_t Usable() const override { return static_cast<int32_t>(TReceiveRing::kStorage) - 1; }
    int32_t TimedOut() const override { return kHwRxTimeout; }

private:
    TProbeDriver driver_;
    bool rs485_;
};

struct RingKind {
    const char* name;
    std::function<std::unique_ptr<Ring>()> make;
};

const RingKind kKinds[] = {
    {"TCP and COM channel", [] { return std::make_unique<ChannelRing>(); }},
    {"board UART", [] { return std::make_unique<BoardRing>(false); }},
    {"RS485", [] { return std::make_unique<BoardRing>(true); }},
};

// What the peer sends, and what each read gives, in turn.
struct Step {
    enum Kind { Send, Line, Overflow, Nothing, Flush } kind;
    std::string bytes;  // Send: what the peer sends; Line: the capture
};

Step Send(std::string bytes) { return {Step::Send, std::move(bytes)}; }
Step Reads(std::string text) { return {Step::Line, std::move(text)}; }
Step Overflows() { return {Step::Overflow, {}}; }
Step TimesOut() { return {Step::Nothing, {}}; }
Step Flushes() { return {Step::Flush, {}}; }
// A time-out inside a line keeps what came of it.
Step TimesOutAfter(std::string part) { return {Step::Nothing, std::move(part)}; }

const std::string kFloodLine = std::string(18, 'A') + "\r\n";

// Whole lines that leave `free` bytes of the ring free; the lines' count
// goes to `lines`.
std::string Flood(int32_t usable, int32_t free, int32_t& lines) {
    const int32_t bytes = usable - free;
    lines = bytes / static_cast<int32_t>(kFloodLine.size());
    std::string flood;
    for (int32_t n = 0; n < lines; ++n) flood += kFloodLine;
    // Leading line ends, which no read delivers, fill up to the wanted size.
    flood.insert(0, std::string(static_cast<size_t>(bytes) - flood.size(), '\n'));
    return flood;
}

struct Case {
    const char* name;
    // The steps for a ring of `usable` bytes.
    std::function<std::vector<Step>(int32_t usable)> steps;
};

// The flood's lines, read whole: they lie before any drop.
void ReadFlood(std::vector<Step>& steps, int32_t lines) {
    for (int32_t n = 0; n < lines; ++n) steps.push_back(Reads(std::string(18, 'A')));
}

// A flood that leaves `free` bytes of the ring free, then `sent` in turn
// into what is left; the flood's lines are read, then `after` happens.
std::vector<Step> AfterAFlood(int32_t usable, int32_t free, const std::vector<std::string>& sent,
                              const std::vector<Step>& after) {
    int32_t lines = 0;
    std::vector<Step> steps{Send(Flood(usable, free, lines))};
    for (const std::string& bytes : sent) steps.push_back(Send(bytes));
    ReadFlood(steps, lines);
    steps.insert(steps.end(), after.begin(), after.end());
    return steps;
}

// A line longer than the capacity whose middle ("DDD") a full ring drops,
// `beyond` bytes after the first part's end.
std::vector<Step> LongLineOverDrop(int32_t usable, int32_t beyond) {
    return AfterAFlood(usable, kCapacity + beyond, {std::string(static_cast<size_t>(kCapacity + beyond), 'C'), "DDD"},
                       {Send("EE\r\n"), Reads(std::string(kCapacity, 'C')), Overflows(), Send("OK\r\n"), Reads("OK")});
}

// A long line whose bytes past `kCapacity + beyond` a full ring drops with
// its end (`dropped`), `beyond` being -1, 0 or 1: the drop falls one before,
// at or one after the first part's edge. The read that reaches the drop
// fails and the line after it is whole. The control keeps the line whole.
std::vector<Step> LineEndNearAPartsEdge(int32_t usable, int32_t beyond, bool dropped) {
    const std::string held(static_cast<size_t>(kCapacity + beyond), 'C');
    const std::string rest = "DDD\r\n";
    const int32_t free = static_cast<int32_t>(held.size() + (dropped ? 0 : rest.size()));
    std::vector<Step> steps = AfterAFlood(usable, free, {held, rest}, {Send("NEXT\r\nLAST\r\n")});
    // The parts the ring holds whole, then the drop or the line's last part.
    const std::string line = dropped ? held : held + "DDD";
    const size_t part = kCapacity;
    for (size_t at = 0; at + part <= line.size(); at += part) steps.push_back(Reads(line.substr(at, part)));
    if (dropped)
        steps.push_back(Overflows());
    else if (line.size() % part != 0)
        steps.push_back(Reads(line.substr(line.size() - line.size() % part)));
    steps.push_back(Reads("NEXT"));
    return steps;
}

// A long line's first part fills the buffer at the ring's end; the full
// ring drops the line's rest and end, and then `between` happens before
// the line after comes: the read then, or the request's flush then.
std::vector<Step> PartThenDroppedEnd(int32_t usable, std::vector<Step> between) {
    between.insert(between.begin(), Reads(std::string(kCapacity, 'C')));
    between.push_back(Send("NEXT\r\nLAST\r\n"));
    return AfterAFlood(usable, kCapacity, {std::string(kCapacity, 'C'), "DDD\r\n"}, between);
}

// A line sent as "1234", "5" and "67" into a ring with `free` bytes left,
// which drops what does not fit: no read joins the two sides of the drop,
// and the line after is whole.
std::vector<Step> GapInALine(int32_t usable, int32_t free) {
    return AfterAFlood(usable, free, {"1234", "5"}, {Send("67\r\n"), Overflows(), Send("OK\r\n"), Reads("OK")});
}

// A line a time-out cut after "1234", which filled the ring: it dropped
// the `rest` that followed, and then the peer sends `then`.
std::vector<Step> CutLineOverDrop(int32_t usable, const std::string& rest, const std::string& then) {
    return AfterAFlood(usable, 4, {"1234", rest}, {TimesOutAfter("1234"), Send(then), Reads("OK")});
}

const Case kCases[] = {
    {"control: a ring that never filled reads whole",
     [](int32_t usable) {
         return AfterAFlood(usable, 9, {"1234567\r\n"}, {Reads("1234567"), TimesOut()});
     }},
    {"gap before the pattern, after a whole dropped line: the next line is whole",
     [](int32_t usable) {
         return AfterAFlood(usable, 0, {"XYZ\r\n"}, {Send("1234567\r\n"), Reads("1234567")});
     }},
    {"gap before the pattern, inside a dropped line: its rest is no line",
     [](int32_t usable) { return GapInALine(usable, 0); }},
    {"gap inside the capture", [](int32_t usable) { return GapInALine(usable, 4); }},
    {"a line cut by a time-out: its rest is no line",
     [](int32_t) {
         return std::vector<Step>{Send("1234"), TimesOutAfter("1234"), Send("567\r\nOK\r\n"), Reads("OK")};
     }},
    {"a line whose end comes before the time-out (control)",
     [](int32_t) {
         return std::vector<Step>{Send("1234"), Send("567\r\nOK\r\n"), Reads("1234567"), Reads("OK")};
     }},
    {"a line cut by a time-out, a request's flush, then its rest: the rest is no line",
     [](int32_t) {
         return std::vector<Step>{Send("1234"), TimesOutAfter("1234"), Flushes(), Send("567\r\nOK\r\n"), Reads("OK")};
     }},
    {"a line cut by a time-out whose end came before the request's flush (control)",
     [](int32_t) {
         return std::vector<Step>{Send("1234"), TimesOutAfter("1234"), Send("567\r\n"),
                                  Flushes(),    Send("OK\r\n"),        Reads("OK")};
     }},
    {"a time-out between lines (control)",
     [](int32_t) {
         return std::vector<Step>{Send("1234\r\n"), Reads("1234"), TimesOut(), Send("OK\r\n"), Reads("OK")};
     }},
    {"line longer than the capacity: read in parts",
     [](int32_t) {
         return std::vector<Step>{Send(std::string(kCapacity + 5, 'B') + "\r\nOK\r\n"),
                                  Reads(std::string(kCapacity, 'B')), Reads("BBBBB"), Reads("OK")};
     }},
    {"a long line's second part would cross a drop", [](int32_t usable) { return LongLineOverDrop(usable, 3); }},
    {"a long line's first part ends just before a drop: the second would start after it",
     [](int32_t usable) { return LongLineOverDrop(usable, 0); }},
    {"a long line's part, a request's flush, then its rest: the rest is no line",
     [](int32_t) {
         return std::vector<Step>{Send(std::string(kCapacity + 5, 'B')), Reads(std::string(kCapacity, 'B')), Flushes(),
                                  Send("BBB\r\nOK\r\n"), Reads("OK")};
     }},
    {"a long line's part whose end came before the request's flush (control)",
     [](int32_t) {
         return std::vector<Step>{Send(std::string(kCapacity + 5, 'B') + "\r\n"), Reads(std::string(kCapacity, 'B')),
                                  Flushes(), Send("OK\r\n"), Reads("OK")};
     }},
    {"a line exactly the capacity, its end after the request's flush (control)",
     [](int32_t) {
         return std::vector<Step>{Send(std::string(kCapacity, 'B')), Reads(std::string(kCapacity, 'B')), Flushes(),
                                  Send("\r\nOK\r\n"), Reads("OK")};
     }},
    {"a long line read in parts while the ring never filled (control)",
     [](int32_t usable) {
         return AfterAFlood(
             usable, kCapacity + 6, {std::string(kCapacity + 3, 'C'), "DDD"},
             {Send("EE\r\n"), Reads(std::string(kCapacity, 'C')), Reads("CCCDDDEE"), Send("OK\r\n"), Reads("OK")});
     }},
    {"a line's rest dropped with its end one before a part's edge",
     [](int32_t usable) { return LineEndNearAPartsEdge(usable, -1, true); }},
    {"the same line whole, one before a part's edge (control)",
     [](int32_t usable) { return LineEndNearAPartsEdge(usable, -1, false); }},
    {"a line's rest dropped with its end at a part's edge",
     [](int32_t usable) { return LineEndNearAPartsEdge(usable, 0, true); }},
    {"the same line whole, at a part's edge (control)",
     [](int32_t usable) { return LineEndNearAPartsEdge(usable, 0, false); }},
    {"a line's rest dropped with its end one after a part's edge",
     [](int32_t usable) { return LineEndNearAPartsEdge(usable, 1, true); }},
    {"the same line whole, one after a part's edge (control)",
     [](int32_t usable) { return LineEndNearAPartsEdge(usable, 1, false); }},
    {"a part, a read that times out with nothing, then the line after the dropped end: the line stays open",
     [](int32_t usable) {
         std::vector<Step> steps = PartThenDroppedEnd(usable, {TimesOut()});
         steps.push_back(Overflows());
         steps.push_back(Reads("NEXT"));
         return steps;
     }},
    {"a part, then the request's flush after the ring dropped the line's end: the line after is whole",
     [](int32_t usable) {
         std::vector<Step> steps = PartThenDroppedEnd(usable, {Flushes()});
         steps.push_back(Reads("NEXT"));
         return steps;
     }},
    {"a line cut by a time-out whose rest the ring dropped with its end: the line after is whole",
     [](int32_t usable) { return CutLineOverDrop(usable, "567\r\n", "OK\r\n"); }},
    {"a line cut by a time-out whose rest the ring dropped in part: its end is skipped (control)",
     [](int32_t usable) { return CutLineOverDrop(usable, "56", "7\r\nOK\r\n"); }},
    {"line as long as the capacity (control)",
     [](int32_t) {
         const std::string full(kCapacity, 'B');
         return std::vector<Step>{Send(full + "\r\nOK\r\n"), Reads(full), Reads("OK")};
     }},
};

TEST(ReceiveGap, ACaptureIsWhatThePeerSentInARow) {
    for (const RingKind& kind : kKinds) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            const std::unique_ptr<Ring> ring = kind.make();
            int step = 0;
            for (const Step& s : c.steps(ring->Usable())) {
                SCOPED_TRACE("step " + std::to_string(step++));
                if (s.kind == Step::Send) {
                    ring->Feed(s.bytes);
                    continue;
                }
                if (s.kind == Step::Flush) {
                    ring->Flush();
                    continue;
                }
                const LineRead read = ring->Read();
                switch (s.kind) {
                case Step::Line: EXPECT_EQ(0, read.code); break;
                case Step::Overflow:
                    EXPECT_EQ(kHwRxOverflow, read.code) << "a read joined the two sides of a drop";
                    break;
                default: EXPECT_EQ(ring->TimedOut(), read.code); break;
                }
                EXPECT_EQ(s.bytes, read.text) << "a failed read captures nothing but a line's start before a time-out";
            }
        }
    }
}

// A receiver goes on while a request flushes the ring: what it stores after
// the flush took its place stays, and what it drops there, against the read
// index the flush has not yet moved, is a drop inside the capture that
// follows. The flush's own look for a line's end is where the receiver runs.
TEST(ReceiveGap, AByteDroppedWhileAFlushRunsKeepsItsMark) {
    const auto bytes = [](const std::string& text) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    constexpr uint32_t kStorage = 16;  // 15 bytes usable
    const std::string before = "ab";
    const std::string fits(kStorage - 1 - before.size(), 'c');  // fills what the flushed bytes leave
    for (const bool receiverFills : {false, true}) {
        SCOPED_TRACE(receiverFills ? "the receiver fills the ring during the flush"
                                   : "control: the receiver stores what fits during the flush");
        TReceiveRing ring(kStorage);
        ring.Put(bytes(before));
        bool fed = false;
        ring.Flush([&](uint8_t byte) {
            if (!fed) ring.Put(bytes(receiverFills ? fits + "XY" : fits));
            fed = true;
            return byte == '\n';
        });
        ring.Put(bytes("z\n"));
        uint8_t buffer[kStorage * 2];
        int32_t delivered = 0;
        const TRingReadRequest request{.buffer = buffer,
                                       .capacity = sizeof buffer,
                                       .isEol = [](uint8_t b) { return b == '\n'; },
                                       .wait = [] { return TRingWait::TimedOut; }};
        const TRingRead read = ReadRing(ring, request, delivered);
        if (receiverFills) {
            EXPECT_EQ(TRingRead::Broken, read) << "the bytes on the two sides of \"XY\" read as one line";
        } else {
            EXPECT_EQ(TRingRead::Read, read);
            EXPECT_EQ(fits + "z", std::string(buffer, buffer + delivered));
        }
    }
}

// The CAN queue drops whole messages: the receive after a drop reports it
// once, the message behind it is read next.
TEST(ReceiveGap, CanQueueReportsLostMessagesOnce) {
    struct CanCase {
        const char* name;
        uint32_t sent;  // messages the peer sends before the first receive
        std::vector<ThwError_t> codes;
    };
    const uint32_t usable = TCanQueue::kEntries - 1;
    const std::vector<CanCase> cases = {
        {"control: a queue that never filled", usable, std::vector<ThwError_t>(usable, kHwOk)},
        {"messages dropped after the last stored", usable + 3, std::vector<ThwError_t>(usable, kHwOk)},
    };
    for (const CanCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProbeDriver driver;
        const uint8_t data[1] = {0};
        for (uint32_t id = 0; id < c.sent; ++id) driver.PutCanRx(1, id, data, 1);
        TCanMessage m;
        for (size_t n = 0; n < c.codes.size(); ++n) {
            ASSERT_EQ(c.codes[n], driver.CanReceive(1, 10, &m));
            EXPECT_EQ(n, m.identifier);
        }
        // After the drop the peer sends on: the first message behind the
        // drop comes with its report.
        driver.PutCanRx(1, 500, data, 1);
        const bool dropped = c.sent > usable;
        EXPECT_EQ(dropped ? kHwRxOverflow : kHwOk, driver.CanReceive(1, 10, &m));
        if (dropped) {
            EXPECT_EQ(kHwOk, driver.CanReceive(1, 10, &m));
        }
        EXPECT_EQ(500u, m.identifier);
    }
}

}  // namespace
}  // namespace calvex::test
