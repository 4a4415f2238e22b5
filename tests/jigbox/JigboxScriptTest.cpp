// Scripts through the exports and the real interpreter on a Jigbox of three
// simulated cards: each statement reaches the card its number names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "CardFixture.h"
#include "ScriptFixture.h"

namespace calvex::test {
namespace {

using ::testing::ElementsAre;

// Three simulated cards are configured as codes 8, 9 and 10. Card 3's analog input 0 is set to
// 4711 before any script reads it.
class JigboxScript : public ScriptFixture {
protected:
    void ConfigureBoard(TesterConfigEntry& first) override {
        first = cards[0].Entry(8);
        configuration[1] = cards[1].Entry(9);
        configuration[2] = cards[2].Entry(10);
        cards[2].model->SetAnalogInput(0, 4711);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        // Each card must have received an 'i' packet before a test starts.
        for (SimCard& card : cards) ASSERT_TRUE(card.wire.WaitFor(0, Letter('i')));
    }

    // Declared before cards, so it is built before them and destroyed after them.
    UsbOverPty usb;
    std::array<SimCard, 3> cards{SimCard{1}, SimCard{2}, SimCard{3}};
};

// The hundreds digit of each channel picks the card: 101 goes to card 1, 201 to card 2 and 301 to
// card 3. That is why only card 3's 4711 can satisfy the TEST_ANALOG.
TEST_F(JigboxScript, StatementsReachTheirCards) {
    EXPECT_EQ(0, Run("SET_SUPPLY [101] = ON;\n"
                     "SET_DIGITAL [GROUP 201, BIT 1 .. 4] = 0x5;\n"
                     "TEST_ANALOG [301] EXPECT == 4711;"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) SET_SUPPLY[101] = -1\tSuccess = 1",
                                              "(  2) SET_DIGITAL[G201 bit 1..4] = 0x5\tSuccess = 1",
                                              "(  3) TEST_ANALOG[301]\tInput = 4711 mV, Success = 1"));
    const auto supply = cards[0].wire.WaitFor(0, Letter('f'));
    ASSERT_TRUE(supply);
    EXPECT_EQ(1, (*supply)[3]);
    const auto outputs = cards[1].wire.WaitFor(0, Letter('e'));
    ASSERT_TRUE(outputs);
    EXPECT_EQ((Bytes{1, 5, 0}), Bytes(outputs->begin() + 2, outputs->end()));
    for (SimCard& card : cards) EXPECT_EQ(0, card.model->Malformed());
}

}  // namespace
}  // namespace calvex::test
