// The QTX80U against the simulated QTX80U over a pseudo-terminal: the poll
// round with 'm' 7 and the expansion board's identity (its USB ports are
// in the table shared with the QTX80E, tests/qtx80e/Qtx80euUsbTest).
#include <gtest/gtest.h>

#include "Qtx80Fixture.h"
#include "Qtx80uModel.h"
#include "SimEntry.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

class Qtx80uWire : public ::testing::Test {
protected:
    Qtx80uWire() : model(new qtxsim::Qtx80uModel), board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) { wire.Add(p.bytes); });
    }
    void SetUp() override {
        const std::string path = board.OpenPty();
        ASSERT_FALSE(path.empty());
        entry = testsupport::PtyEntry(path, 7);
        driver = std::make_unique<TQtx80u>(&callbacks, &entry);
        ASSERT_TRUE(driver->LinkOpen());
    }
    void TearDown() override {
        if (driver) driver->Abort(false);
        driver.reset();
    }

    Wire wire;
    qtxsim::Qtx80uModel* model;  // owned by the board
    qtxsim::SimBoard board;
    TQtxDriverCallbacks callbacks;
    TesterConfigEntry entry{};
    std::unique_ptr<TQtx80u> driver;
};

TEST_F(Qtx80uWire, PollRoundAndExpansionIdKeepTheSequence) {
    model->QueueExpansionId(-1);
    ASSERT_TRUE(wire.WaitFor(
        0, [&](const Bytes&) { return model->Polls() >= 21; }, 3000));
    EXPECT_EQ(driver->GetExpansionBoardId(0), -1);
    EXPECT_EQ(model->PollOrderErrors(), 0);
    EXPECT_EQ(model->Malformed(), 0);
    EXPECT_EQ(driver->SequenceGapCount(), 1) << "only the first reply, against the count's start at 0";
}

}  // namespace
}  // namespace calvex::test
