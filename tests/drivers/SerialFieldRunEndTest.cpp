// The automatic serial-field packet and the run's end, on the boards that
// send it by themselves: once the run has closed (the engine closes it
// before the board's reset, while the host still reads as running), no
// serial-field packet goes out behind what the end sent, so the unit
// answers no packet of an ended run in the next one. On the boards that
// ask the host whether a test runs, the run ends at the very moment
// between that check and the packet's hand-out. Each row beside its
// control, on which the run goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "Recorder.h"
#include "SimRigs.h"
#include "jigbox/JigboxCards.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"

namespace calvex::test {
namespace {

constexpr int32_t kAutoMode = 1;
constexpr int32_t kEndMv = 1234;    // the group voltage the run's end sends
constexpr int32_t kFenceMv = 2345;  // sent once the poll went on after it

// The host: a test always runs. At the armed check of the serial-field
// poll (the scheduler's thread) it does `atCheck`; set before arming.
struct Host {
    std::function<void()> atCheck;
    std::atomic<bool> armed{false};
    testsupport::Recorder<int> checks;      // every check, the armed one included
    testsupport::Recorder<size_t> armedAt;  // the checks before the armed one

    static Host& Of(void* c) { return *static_cast<Host*>(c); }
    static bool Running(void* c) {
        Host& host = Of(c);
        if (host.armed.exchange(false)) {
            host.armedAt.Add(host.checks.Count());
            host.atCheck();
        }
        host.checks.Add(1);
        return true;
    }
    TQtxDriverCallbacks Callbacks() {
        TQtxDriverCallbacks c;
        c.testRunning = &Running;
        c.context = this;
        return c;
    }
};

using GroupMatch = std::function<bool(const Bytes&, int32_t mv)>;

struct ModelCase {
    const char* name;
    std::function<std::unique_ptr<Rig>(const TQtxDriverCallbacks&)> make;
    int32_t channel;  // the UART and the group the script names
    uint8_t serialLetter;
    GroupMatch groupPacket;
    // Asks the host whether a test runs before it takes the packet out;
    // else sends it while a packet is described, and the poll going on
    // shows in its status requests.
    bool asksTheHost;
};

std::ostream& operator<<(std::ostream& out, const ModelCase& c) { return out << c.name; }

// The lettered boards' 'b': letter, sequence, group, the millivolts low byte first.
bool LetteredGroup(const Bytes& p, int32_t mv) { return p.size() >= 5 && p[0] == 'b' && (p[3] | p[4] << 8) == mv; }
// A card's: letter, sequence, channel, 0, the millivolts.
bool CardGroup(const Bytes& p, int32_t mv) { return p.size() >= 6 && p[0] == 'b' && (p[4] | p[5] << 8) == mv; }
// The QTX50's 'R' carries every group, the first one first.
bool Qtx50Groups(const Bytes& p, int32_t mv) { return p.size() >= 3 && p[0] == 'R' && (p[1] | p[2] << 8) == mv; }

struct EndCase {
    const char* tag;
    bool runEnds;  // else the run goes on (control)
};

std::ostream& operator<<(std::ostream& out, const EndCase& c) { return out << c.tag; }

class SerialFieldRunEnd : public ::testing::TestWithParam<std::tuple<ModelCase, EndCase>> {
protected:
    const ModelCase& Model() const { return std::get<0>(GetParam()); }
    bool RunEnds() const { return std::get<1>(GetParam()).runEnds; }

    void SetUp() override {
        rig = Model().make(host.Callbacks());
        ASSERT_TRUE(Driver().LinkOpen());
        DescribePacket();
        ASSERT_EQ(Driver().ConfigSerial(Model().channel, 9600, 0, kAutoMode, kAutoMode, 32, 10, 0, 0, true), kHwOk);
        // The run opens as the engine opens one.
        Driver().OpenRun();
    }
    TQtxDriver& Driver() { return rig->Driver(); }
    const Wire& Packets() const { return rig->Packets(); }
    std::function<bool(const Bytes&)> Group(int32_t mv) const {
        return [match = Model().groupPacket, mv](const Bytes& p) { return match(p, mv); };
    }

    // TX: Cmd (1 byte), Val (2); RX: Status (1).
    void DescribePacket() {
        TPacketHandler& h = *Driver().GetSerialFieldHandler();
        h.Reset(TPacketHandler::MostSignificantFirst);
        h.SetTxSize(0);
        h.AddTxField(u"Cmd", 1, 0x52);
        h.AddTxField(u"Val", 2, 0);
        h.SetRxSize(0);
        h.AddRxField(u"Status", 1, 0);
        h.Finalize();
    }
    // What the engine does as the run ends: it closes the run, then sends
    // the reset, here a group voltage the wire shows.
    void EndTheRun() {
        if (RunEnds()) Driver().CloseRun();
        EXPECT_EQ(Driver().ConfigDigitalGroup(Model().channel, kEndMv, false), kHwOk);
    }
    // The index on the wire of the first packet from `from` on that `match` takes.
    std::optional<size_t> IndexOf(size_t from, const std::function<bool(const Bytes&)>& match) const {
        if (!Packets().WaitFor(from, match)) return std::nullopt;
        const std::vector<Bytes> packets = Packets().Since(from, [](const Bytes&) { return true; });
        for (size_t i = 0; i < packets.size(); ++i)
            if (match(packets[i])) return from + i;
        return std::nullopt;
    }
    // The poll went on past the end: two more checks, or two more status
    // requests, after it.
    bool PollWentOn(size_t endIndex) {
        if (!Model().asksTheHost) return Packets().WaitForCount(endIndex, Letter('V'), 2);
        const size_t armedAt = host.armedAt.Items().front();
        return host.checks.WaitFor(armedAt + 3, 2000);
    }

    Host host;  // outlives the rig, whose driver calls it
    std::unique_ptr<Rig> rig;
};

TEST_P(SerialFieldRunEnd, NoSerialFieldPacketFollowsTheRunsEnd) {
    const ModelCase& model = Model();
    const auto serial = Letter(model.serialLetter);
    // The run's packets flow.
    ASSERT_TRUE(Packets().WaitFor(Packets().Count(), serial, 3000)) << "no serial-field packet while the run runs";
    const size_t from = Packets().Count();
    if (model.asksTheHost) {
        host.atCheck = [this] { EndTheRun(); };
        host.armed.store(true);
        ASSERT_TRUE(host.armedAt.WaitFor(1, 3000)) << "the poll never checked again";
    } else {
        EndTheRun();
    }
    const std::optional<size_t> end = IndexOf(from, Group(kEndMv));
    ASSERT_TRUE(end) << "what the run's end sent never reached the board";
    ASSERT_TRUE(PollWentOn(*end)) << "the poll stopped";
    // Everything written before the fence is on the wire once it is.
    EXPECT_EQ(Driver().ConfigDigitalGroup(model.channel, kFenceMv, false), kHwOk);
    const std::optional<size_t> fence = IndexOf(*end, Group(kFenceMv));
    ASSERT_TRUE(fence) << "the fence never reached the board";
    const size_t serialAfterEnd = Packets().Since(*end, serial).size() - Packets().Since(*fence, serial).size();
    if (RunEnds())
        EXPECT_EQ(serialAfterEnd, 0u) << "serial-field packet of an ended run sent after the run's end";
    else
        EXPECT_GT(serialAfterEnd, 0u) << "the poll sent no serial-field packet while the run went on";
    // The next run sends again.
    Driver().OpenRun();
    EXPECT_TRUE(Packets().WaitFor(*fence, serial, 3000)) << "no serial-field packet in the next run";
}

const ModelCase kModels[] = {
    {"QTX80",
     [](const TQtxDriverCallbacks& c) {
         return std::make_unique<PtyRig<TQtx80, qtxsim::Qtx80Model>>(1, true, ConnectionComPort, c);
     },
     1, 'g', LetteredGroup, true},
    {"QTX60",
     [](const TQtxDriverCallbacks& c) {
         return std::make_unique<PtyRig<TQtx60, qtxsim::Qtx60Model>>(4, true, ConnectionComPort, c);
     },
     1, 'g', LetteredGroup, true},
    {"QTX21", [](const TQtxDriverCallbacks& c) { return std::make_unique<CardRig<TQtx21>>(1, 8, c); }, 101, 'g',
     CardGroup, true},
    {"QTX50",
     [](const TQtxDriverCallbacks& c) { return std::make_unique<PtyRig<TQtx50, qtxsim::Qtx50Model>>(80, false, 0, c); },
     1, 'Z', Qtx50Groups, false},
};

const EndCase kEnds[] = {{"RunGoesOn", false}, {"RunEnds", true}};

INSTANTIATE_TEST_SUITE_P(Models, SerialFieldRunEnd,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kEnds)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).tag;
                         });

}  // namespace
}  // namespace calvex::test
