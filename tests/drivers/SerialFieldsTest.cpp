// CONFIG_SERIAL's (and CONFIG_RS485's) receive threshold and time-out on
// every board that sends them, against each model's simulated board: each
// travels in one byte, so a value outside 0..255 is refused before anything
// is stored or goes out, and the edges go out as asked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "Qtx80uModel.h"
#include "SimRigs.h"
#include "base/CommandPacket.h"
#include "jigbox/JigboxCards.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

using Fields = std::pair<int32_t, int32_t>;  // threshold, time-out
using Configure = std::function<ThwError_t(TQtxDriver&, int32_t threshold, int32_t timeout)>;

Configure Serial(int32_t channel) {
    return [channel](TQtxDriver& d, int32_t threshold, int32_t timeout) {
        return d.ConfigSerial(channel, 9600, 0, 0, 0, threshold, timeout, 0, 0, true);
    };
}

Configure Rs485(int32_t channel) {
    return [channel](TQtxDriver& d, int32_t threshold, int32_t timeout) {
        return d.ConfigRs485(channel, 9600, 0, threshold, timeout, 0, true);
    };
}

// Where the two bytes sit in a model's settings packet.
struct Layout {
    std::function<bool(const Bytes&)> packet;
    std::function<Fields(const Bytes&)> fields;
};

// The lettered boards' and the cards' 'c': the last two bytes.
Layout LetteredSerial() {
    return {Letter('c'), [](const Bytes& p) { return Fields{p[p.size() - 2], p[p.size() - 1]}; }};
}

struct ModelCase {
    const char* name;
    std::function<std::unique_ptr<Rig>()> make;
    Configure configure;
    Layout layout;
};

std::ostream& operator<<(std::ostream& out, const ModelCase& c) { return out << c.name; }

class SerialFields : public ::testing::TestWithParam<ModelCase> {};

TEST_P(SerialFields, OutsideAByteIsRefusedAndNothingGoesOut) {
    const ModelCase& model = GetParam();
    const std::unique_ptr<Rig> rig = model.make();
    TQtxDriver& driver = rig->Driver();
    ASSERT_TRUE(driver.LinkOpen());
    const size_t from = rig->Packets().Count();
    for (const int32_t bad : {256, -1, 300}) {
        EXPECT_EQ(kHwBadValue, model.configure(driver, bad, 10)) << "threshold " << bad;
        EXPECT_EQ(kHwBadValue, model.configure(driver, 10, bad)) << "time-out " << bad;
    }
    for (const Fields& edges : {Fields{255, 0}, Fields{0, 255}})
        EXPECT_EQ(kHwOk, model.configure(driver, edges.first, edges.second)) << edges.first << ", " << edges.second;
    // An awaited command has reached the board once it is acknowledged.
    std::vector<Fields> sent;
    for (const Bytes& packet : rig->Packets().Since(from, model.layout.packet))
        sent.push_back(model.layout.fields(packet));
    EXPECT_EQ(sent, (std::vector<Fields>{{255, 0}, {0, 255}}));
}

INSTANTIATE_TEST_SUITE_P(
    Models, SerialFields,
    ::testing::Values(
        ModelCase{"QTX80", [] { return std::make_unique<PtyRig<TQtx80, qtxsim::Qtx80Model>>(1); }, Serial(1),
                  LetteredSerial()},
        ModelCase{"QTX80U", [] { return std::make_unique<PtyRig<TQtx80u, qtxsim::Qtx80uModel>>(7); }, Serial(1),
                  LetteredSerial()},
        ModelCase{"QTX80E", [] { return std::make_unique<TcpRig>(); }, Serial(1), LetteredSerial()},
        ModelCase{"QTX60", [] { return std::make_unique<PtyRig<TQtx60, qtxsim::Qtx60Model>>(4); }, Serial(1),
                  LetteredSerial()},
        // 'S': the letter, the baud rate's two bytes, the flags, then the two.
        ModelCase{"QTX50", [] { return std::make_unique<PtyRig<TQtx50, qtxsim::Qtx50Model>>(80, false, 0); }, Serial(1),
                  Layout{Letter('S'),
                         [](const Bytes& p) {
                             return Fields{p[4], p[5]};
                         }}},
        ModelCase{"QTX21", [] { return std::make_unique<CardRig<TQtx21>>(1, 8); }, Serial(101), LetteredSerial()},
        // RS485 settings: the threshold after the index and the flags, the time-out last.
        ModelCase{"QTX22_RS485", [] { return std::make_unique<CardRig<TQtx22>>(2, 9); }, Rs485(201),
                  Layout{Letter(kMultiLetter, 11),
                         [](const Bytes& p) {
                             return Fields{p[5], p[p.size() - 1]};
                         }}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
