// The Jigbox fixture: its configurations without links, and three simulated
// cards on pseudo-terminals through the USB seam.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "CardFixture.h"
#include "TestProcess.h"
#include "jigbox/Jigbox.h"

namespace calvex::test {
namespace {

// A configuration of the given codes, ended by 0; the cards get no device.
std::vector<TesterConfigEntry> Entries(std::vector<int32_t> codes) {
    // There is one entry more than there are codes; it stays value-initialised, so its boardType
    // of 0 ends the configuration.
    std::vector<TesterConfigEntry> entries(codes.size() + 1);
    for (size_t i = 0; i < codes.size(); ++i) entries[i].boardType = codes[i];
    return entries;
}

// Each code lands at a fixed position whatever its order: 8 at 1, 9 at 2, 10 at 3. The sums follow
// from the cards present: code 8 alone gives 4 and 4, and code 9 alone gives 2 and 4. So code 10
// adds 14 - 4 - 2 = 8 analog and 15 - 4 - 4 = 7 digital inputs, which gives 12 and 11 for codes 10
// and 8. A single card keeps its own name, and code 7 yields no card.
TEST(JigboxConfiguration, CardsByModelNamesAndSums) {
    struct Case {
        std::vector<int32_t> codes;
        std::array<const char16_t*, 3> cards;  // names at positions 1..3, null when empty
        std::u16string name;
        int32_t analogInputs, digitalInputs;
        int32_t boardType;  // the first card's; 0 without a card
    };
    const Case cases[] = {
        {{9}, {nullptr, u"QTX22", nullptr}, u"QTX22", 2, 4, 9},
        {{8, 9, 10}, {u"QTX21", u"QTX22", u"QTX23"}, u"Jigbox", 14, 15, 8},
        {{10, 8}, {u"QTX21", nullptr, u"QTX23"}, u"Jigbox", 12, 11, 8},
        {{8, 7}, {u"QTX21", nullptr, nullptr}, u"Jigbox", 4, 4, 8},
        {{7}, {nullptr, nullptr, nullptr}, u"Internal Error", 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<TesterConfigEntry> entries = Entries(c.codes);
        TJigbox jigbox(nullptr, false, entries.data());
        for (int position = 1; position <= 3; ++position) {
            const char16_t* want = c.cards[static_cast<size_t>(position - 1)];
            TQtxCard* card = jigbox.GetCard(position);
            // Presence is compared first, and the name is read only when both the expected and the
            // actual card exist.
            EXPECT_EQ(want != nullptr, card != nullptr) << position;
            if (want != nullptr && card != nullptr) {
                EXPECT_EQ(want, card->GetBoardName());
            }
        }
        EXPECT_EQ(c.name, jigbox.GetBoardName());
        EXPECT_EQ(c.analogInputs, jigbox.GetAnalogInputCount());
        EXPECT_EQ(c.digitalInputs, jigbox.GetDigitalInputCount());
        EXPECT_EQ(c.boardType, jigbox.GetBoardType(0));
    }
}

TEST(JigboxConfiguration, ForwardingByHundreds) {
    std::vector<TesterConfigEntry> entries = Entries({8, 9, 10});
    TJigbox jigbox(nullptr, false, entries.data());
    // Channel 301 reaches card 3, whose 7 bits match the 7 digital inputs of code 10; channel 202
    // reaches card 2.
    EXPECT_EQ(7, jigbox.GetGroupBitCount(301));
    EXPECT_EQ(4, jigbox.GetGroupBitCount(202));
    // Channels whose hundreds digit names no card (here -50, 0, 99, 400 and 401) are refused by
    // configuration and by reading, and UartIsEolByte answers true for them.
    for (int32_t channel : {-50, 0, 99, 400, 401}) {
        EXPECT_EQ(kHwBadChannel, jigbox.ConfigDigitalGroup(channel, 5000, false)) << channel;
        EXPECT_EQ(TReading::Failed(kHwBadChannel), jigbox.TestAnalog(channel, TSample::Recent)) << channel;
        EXPECT_TRUE(jigbox.UartIsEolByte(channel, 'x')) << channel;
    }
    EXPECT_EQ(kHwOk, jigbox.ConfigDigitalGroup(201, 5000, false));
    EXPECT_EQ(kHwBadChannel, jigbox.ConfigDigitalGroup(203, 5000, false));  // the card checks its own range
    EXPECT_EQ(kHwOk, jigbox.CalibrateSupplyFullScale(101, 500, 0));
    // The calibration is accepted without leaving a packet queued on card 1.
    EXPECT_EQ(0u, jigbox.GetCard(1)->QueuedPackets());
    EXPECT_EQ(0, jigbox.GetCanStatus(201));  // the card's own CAN status
    EXPECT_EQ(24000, jigbox.GetSupplyRangeMv(301));
    EXPECT_EQ(0, jigbox.GetSupplyRangeMv(302));
}

// The second code 8 is refused. All three entries are still counted, but the analog sum holds only
// the code 8 and code 9 cards (4 + 2), and one failure reaches the callbacks.
TEST(JigboxConfiguration, DuplicateCardIsRefused) {
    CardEvents events;
    TQtxDriverCallbacks callbacks = events.Callbacks();
    std::vector<TesterConfigEntry> entries = Entries({8, 8, 9});
    entries[0].name[0] = u'A';
    TJigbox jigbox(&callbacks, false, entries.data());
    EXPECT_EQ(3, jigbox.ConfiguredEntries());
    EXPECT_EQ(4 + 2, jigbox.GetAnalogInputCount());
    std::lock_guard<std::mutex> g(events.lock);
    EXPECT_EQ(1u, events.failures.size());
}

class JigboxBoards : public ThreeSimCards {};

// IsConnected(0) reports on the whole fixture. It turns false once card 2 falls silent, while
// position 1 stays connected, and position 4, which holds no card, reports false.
TEST_F(JigboxBoards, ConnectedWhileEveryCardAnswers) {
    ASSERT_TRUE(testprocess::Eventually([&] { return jigbox->IsConnected(0); }, 3000));
    EXPECT_TRUE(jigbox->IsConnected(2));
    EXPECT_FALSE(jigbox->IsConnected(4));
    cards[1].board.SetSilent(true);
    EXPECT_TRUE(testprocess::Eventually([&] { return !jigbox->IsConnected(0); }, 5000));
    EXPECT_FALSE(jigbox->IsConnected(2));
    EXPECT_TRUE(jigbox->IsConnected(1));
    std::lock_guard<std::mutex> g(events.lock);
    EXPECT_EQ(u"Jigbox assembly", events.recordName);
    EXPECT_EQ(0, events.recordSerial);
}

// A status packet from card 3 is reported once, as -2, and is followed by a reset on all three
// cards.
TEST_F(JigboxBoards, OneCardsStatusChangeResetsEveryCard) {
    cards[2].board.SendPacket(cards[2].model->InfoPacket(0));
    ASSERT_TRUE(events.statuses.WaitFor(1, 3000));
    EXPECT_EQ(std::vector<int32_t>{-2}, events.statuses.Items());
    for (SimCard& card : cards) EXPECT_TRUE(testprocess::Eventually([&] { return card.model->Resets() >= 1; }, 3000));
}

// Each call reaches only its own card: card 3 sees no 'a' packet, because the supply call went to
// card 1.
TEST_F(JigboxBoards, ChannelsReachTheirCards) {
    cards[2].model->SetAnalogInput(0, 4711);
    EXPECT_EQ(kHwOk, jigbox->ConfigSupply(101, 5000, 500, true));
    EXPECT_EQ(kHwOk, jigbox->SetDigital(201, 1, 2, 3, true));
    EXPECT_EQ(TReading::Of(4711), jigbox->TestAnalog(301, TSample::Fresh));
    EXPECT_TRUE(cards[0].wire.WaitFor(0, Letter('a')));
    EXPECT_TRUE(cards[1].wire.WaitFor(0, Letter('e')));
    EXPECT_TRUE(cards[2].wire.Since(0, Letter('a')).empty());
    for (SimCard& card : cards) EXPECT_EQ(0, card.model->Malformed());
}

}  // namespace
}  // namespace calvex::test
