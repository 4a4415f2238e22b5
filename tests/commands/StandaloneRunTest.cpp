/*
 * Runs short scripts on the standalone driver, where outputs succeed and inputs read 0, and checks
 * the return code, the statement lines and the final verdict banner.
 */
#include "ScriptFixture.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// The product's standalone driver: every output succeeds, every input
// reads 0.
TEST_F(ScriptFixture, AShortTestRunsOnTheStandaloneDriver) {
    // SET_SUPPLY ON is logged as -1, and 0xA5 written to eight bits is logged as 0xa5.
    EXPECT_EQ(0, Run("SET_SUPPLY [1] = ON;\nSET_DIGITAL [GROUP 1, BIT 1 .. 8] = 0xA5;\n"
                     "TEST_ANALOG [1] EXPECT == 0;\nTEST_DIGITAL [1 .. 4] EXPECT == 0;"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) SET_SUPPLY[1] = -1\tSuccess = 1",
                                              "(  2) SET_DIGITAL[G1 bit 1..8] = 0xa5\tSuccess = 1",
                                              "(  3) TEST_ANALOG[1]\tInput = 0 mV, Success = 1",
                                              "(  4) TEST_DIGITAL[1..4]\tInput = 0, Success = 1"));
    EXPECT_THAT(recorder.Texts(), Contains("\n***    PASSED    ***\n"));

    // A reading of 0 cannot pass EXPECT > 10, so this run returns 1 and both failure banners
    // appear.
    EXPECT_EQ(1, Run("TEST_ANALOG [1] EXPECT > 10;"));
    EXPECT_THAT(recorder.Texts(), Contains("\n***    FAILED    ***\n"));
    EXPECT_THAT(recorder.Texts(), Contains("====              One or more tests FAILED              ===="));
}

}  // namespace
}  // namespace calvex::test
