// CONFIG_DIGITAL_GROUP's voltage on every board that sends it in a 16-bit
// field, against each model's simulated board: a voltage outside the
// board's range is refused before anything goes out, one inside it still
// goes out as asked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Qtx60Model.h"
#include "Qtx80uModel.h"
#include "SimRigs.h"
#include "jigbox/JigboxCards.h"
#include "qtx60/Qtx60.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

struct ModelCase {
    const char* name;
    std::function<std::unique_ptr<Rig>()> make;
    int32_t group;
    int32_t highestMv;
};

std::ostream& operator<<(std::ostream& out, const ModelCase& c) { return out << c.name; }

// The voltage of a group voltage packet: its last two bytes, low first.
int32_t VoltageOf(const Bytes& packet) { return packet[packet.size() - 2] | packet[packet.size() - 1] << 8; }

class GroupVoltage : public ::testing::TestWithParam<ModelCase> {};

TEST_P(GroupVoltage, OutsideTheBoardsRangeIsRefusedAndNothingGoesOut) {
    const ModelCase& model = GetParam();
    const std::unique_ptr<Rig> rig = model.make();
    TQtxDriver& driver = rig->Driver();
    ASSERT_TRUE(driver.LinkOpen());
    const size_t from = rig->Packets().Count();
    // Below 0, just above the range, and values a 16-bit field would cut.
    for (const int32_t mv : {-1, model.highestMv + 1, 65535, 65536, 70000})
        EXPECT_EQ(kHwBadValue, driver.ConfigDigitalGroup(model.group, mv, true)) << mv;
    for (const int32_t mv : {model.highestMv, 0})
        EXPECT_EQ(kHwOk, driver.ConfigDigitalGroup(model.group, mv, true)) << mv;
    // An awaited command has reached the board once it is acknowledged.
    std::vector<int32_t> sent;
    for (const Bytes& packet : rig->Packets().Since(from, Letter('b'))) sent.push_back(VoltageOf(packet));
    EXPECT_EQ(sent, (std::vector<int32_t>{model.highestMv, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Models, GroupVoltage,
    ::testing::Values(
        ModelCase{"QTX80", [] { return std::make_unique<PtyRig<TQtx80, qtxsim::Qtx80Model>>(1); }, 1, 24000},
        ModelCase{"QTX80U", [] { return std::make_unique<PtyRig<TQtx80u, qtxsim::Qtx80uModel>>(7); }, 6, 24000},
        ModelCase{"QTX80E", [] { return std::make_unique<TcpRig>(); }, 4, 24000},
        ModelCase{"QTX60", [] { return std::make_unique<PtyRig<TQtx60, qtxsim::Qtx60Model>>(4); }, 5, 15000},
        ModelCase{"QTX21", [] { return std::make_unique<CardRig<TQtx21>>(1, 8); }, 101, 24000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
