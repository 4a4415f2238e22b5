// The board's side rig the driver tests play the board with: the packets
// reach the board in the order the product's scheduler sends them, and the
// replies reach the driver on the rig's own receive thread, once the link
// delivers them, or, on a stalled host, once a wait asks for them.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "BoardSide.h"
#include "GenericBoardModel.h"
#include "NumberedPollDriver.h"
#include "ScopedSeam.h"
#include "base/BoardClock.h"

namespace calvex::test {
namespace {

// The generic board, keeping the number of each packet it takes.
class NumbersTaken final : public GenericBoardModel {
public:
    std::vector<qtxsim::Bytes> OnPacket(const qtxsim::Bytes& packet) override {
        numbers.push_back(SequenceOf(packet));
        return GenericBoardModel::OnPacket(packet);
    }
    std::vector<uint8_t> numbers;  // the rig's sending thread only
};

// The driver, keeping the thread that handled each reply.
class HandlingThreads final : public NumberedPollDriver {
public:
    using NumberedPollDriver::NumberedPollDriver;
    void DispatchReply(const uint8_t* packet, int32_t length) override {
        NumberedPollDriver::DispatchReply(packet, length);
        std::lock_guard<std::mutex> lock(lock_);
        threads_.push_back(std::this_thread::get_id());
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard<std::mutex> lock(lock_);
        return threads_;
    }

private:
    std::mutex lock_;
    std::vector<std::thread::id> threads_;
};

class BoardSideTest : public ::testing::Test {
protected:
    static constexpr uint32_t kLateMs = 100;

    BoardSideTest() { boardSideNowMs.store(1000); }
    ~BoardSideTest() override { side.Detach(); }

    testsupport::ScopedSeam<TTickSource> clock{BoardClock(), &BoardSideTick};
    NumbersTaken board;
    HandlingThreads driver;
    BoardSide side;
};

TEST_F(BoardSideTest, PacketsReachTheBoardInTheOrderTheyWereNumbered) {
    side.Attach(driver, board, {});
    for (const auto& c : NumberedPollDriver::kQueuedCases) {
        board.numbers.clear();
        driver.QueueAtNextPoll(c.when);
        side.Tick();
        ASSERT_EQ(2u, board.numbers.size()) << c.what << ": the poll and the command";
        EXPECT_EQ((board.numbers[0] + 1) % 256, int{board.numbers[1]}) << c.what << ": out of numbering order";
    }
}

TEST_F(BoardSideTest, RepliesReachTheDriverOnTheReceiveThreadOnceTheLinkDeliversThem) {
    side.dueAt = [](uint32_t sentMs) { return sentMs + kLateMs; };
    side.Attach(driver, board, {});
    side.Tick();
    EXPECT_EQ(0u, driver.acknowledged.Count()) << "a reply reached the host before the link delivered it";
    side.Advance(kLateMs);
    side.AwaitHandedOver();
    EXPECT_EQ(board.numbers.size(), driver.acknowledged.Count()) << "a reply the link delivered was not handled";
    for (const std::thread::id thread : driver.Threads())
        EXPECT_NE(std::this_thread::get_id(), thread) << "a reply handled on the sending thread";
}

TEST_F(BoardSideTest, AStalledHostsRepliesWaitUntilAWaitAsks) {
    side.Attach(driver, board, {});
    side.SetStalled(true);
    side.Exchange();
    EXPECT_EQ(0u, driver.acknowledged.Count()) << "a reply handled while the host stood still";
    EXPECT_FALSE(side.Drained()) << "the link held replies";
    EXPECT_EQ(board.numbers.size(), driver.acknowledged.Count()) << "the ask left a reply on the link";
    side.SetSilent(true);
    EXPECT_TRUE(side.Drained()) << "the silent board's link held a reply";
    for (const std::thread::id thread : driver.Threads())
        EXPECT_NE(std::this_thread::get_id(), thread) << "a reply handled on the asking thread";
}

}  // namespace
}  // namespace calvex::test
