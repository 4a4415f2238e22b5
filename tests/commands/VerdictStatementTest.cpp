// SET_KVP, SET_ACTIVE_BOARD and REPAIR against the host's callbacks.
#include "CommandFixture.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One call of the host's repair callback as the fixture records it: the text converted to UTF-8
// and the class value. The defaulted == lets ElementsAre compare recorded items with expected ones
// field by field.
struct RepairItem {
    std::string text;
    int repairClass;
    bool operator==(const RepairItem&) const = default;
};

// The host's answers and what it was handed; the callbacks are plain
// functions, so one fixture at a time.
class VerdictStatementTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // The host callbacks are static functions with no context argument, so they reach the
        // running fixture through current_. It is set only after the base SetUp, so a callback
        // fired during that setup would find nullptr.
        current_ = this;
    }
    void TearDown() override {
        CommandFixture::TearDown();
        // Cleared after the base TearDown, so the callbacks may run until the base teardown is
        // done. Any call after this point would dereference nullptr.
        current_ = nullptr;
    }
    // FromNullable turns a null text into a string before the UTF-8 conversion. The item is stored
    // under lock_, and hostAccepts_ is returned as the host's answer, so a test can make the host
    // refuse.
    static int OnRepair(const char16_t* text, int value) {
        std::lock_guard guard(current_->lock_);
        current_->repairs_.push_back({platform::ToUtf8(platform::FromNullable(text)), value});
        return current_->hostAccepts_;
    }
    // The second argument is ignored; only the board number is recorded. The return value comes
    // from hostAccepts_, as in OnRepair.
    static int OnActiveBoard(int board, int) {
        std::lock_guard guard(current_->lock_);
        current_->boards_.push_back(board);
        return current_->hostAccepts_;
    }
    // Returns a copy taken under the lock, so the test compares a snapshot rather than a vector a
    // callback may still be appending to.
    std::vector<RepairItem> Repairs() {
        std::lock_guard guard(lock_);
        return repairs_;
    }
    std::vector<int> Boards() {
        std::lock_guard guard(lock_);
        return boards_;
    }

    // The host's answer: 1 by default, which the REPAIR log shows as "Success = 1". A test sets 0
    // to refuse.
    int hostAccepts_ = 1;

private:
    static inline VerdictStatementTest* current_ = nullptr;
    std::mutex lock_;
    std::vector<RepairItem> repairs_;
    std::vector<int> boards_;
};

TEST_F(VerdictStatementTest, SetKvpHandsKeyValueUnitAndTagToTheHost) {
    // Two SET_KVP statements in one script. The variable's 12 reaches the host as the text "12".
    // The fourth report field is 1 with TAG = PASSED and 0 where no TAG is given. The statement
    // log ends each SET_KVP line with a tab and leaves out UNIT and TAG.
    EXPECT_EQ(0, Run("VAR #v = 12;\nSET_KVP [\"Vout\"] = #v, UNIT = \"mV\", TAG = PASSED;\n"
                     "SET_KVP [\"Note\"] = \"ok\", UNIT = \"\";"));
    EXPECT_THAT(KeyValues(),
                ElementsAre(KeyValueReport{"Vout", "12", "mV", 1, ""}, KeyValueReport{"Note", "ok", "", 0, ""}));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1)  VAR v = 12", "(  2) SET_KVP KEY = \"Vout\", VALUE = 12\t",
                                              "(  3) SET_KVP KEY = \"Note\", VALUE = ok\t"));
}

TEST_F(VerdictStatementTest, SetKvpRefusedStopsTheScript) {
    // Taking the key-value callback away makes the host refuse. The run then fails with 1, records
    // an explanation and stops before the LOG.
    velSetKeyValueFn(handle, nullptr);
    EXPECT_EQ(1, Run("SET_KVP [\"Vout\"] = 1, UNIT = \"V\";\nLOG \"after\";"));
    EXPECT_THAT(Explanations(), Contains("The key-value pair is not stored in the database"));
    EXPECT_THAT(LinesWith("after", 0), IsEmpty());
}

TEST_F(VerdictStatementTest, SetActiveBoardReachesTheHost) {
    velSetSetActiveBoardFn(handle, OnActiveBoard);
    // CURRENT reaches the host as -1, and the statement log prints it as -1 too, not as the word.
    EXPECT_EQ(0, Run("SET_ACTIVE_BOARD [2];\nSET_ACTIVE_BOARD [CURRENT];"));
    EXPECT_THAT(Boards(), ElementsAre(2, -1));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) SET_ACTIVE_BOARD[2]", "(  2) SET_ACTIVE_BOARD[-1]"));
}

TEST_F(VerdictStatementTest, SetActiveBoardRefusedEndsTheBlockSilently) {
    velSetSetActiveBoardFn(handle, OnActiveBoard);
    // The host refuses the board switch. The run still returns 0 and records no explanation, but
    // the rest of the enclosing IF block, the LOG "inside", is skipped.
    hostAccepts_ = 0;
    EXPECT_EQ(0, Run("IF (1 == 1)\n  SET_ACTIVE_BOARD [2];\n  LOG \"inside\";\nENDIF;"));
    EXPECT_THAT(LinesWith("inside", 0), IsEmpty());
    EXPECT_THAT(Explanations(), IsEmpty());
}

// One row of the REPAIR table: the statement text, the result Run must return, and whether the LOG
// after it must still appear.
struct RepairCase {
    const char* statement;
    int verdict;
    bool continued;  // the LOG after it ran
};

class RepairTable : public VerdictStatementTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(RepairTable, RecordedItemCountsUnlessIgnored) {
    velSetRepairFn(handle, OnRepair);
    // The statement is wrapped in an IF block with a LOG after it, so each reaction's effect on
    // the rest of the block shows up as that LOG appearing or not.
    EXPECT_EQ(GetParam().verdict,
              Run(std::string("IF (1 == 1)\n") + GetParam().statement + "\nLOG \"after\";\nENDIF;"));
    // In every row the item reaches the host once, with ELECTRICAL as class 1. Exactly one level-1
    // line names the item and its type, whatever reaction is chosen.
    EXPECT_THAT(Repairs(), ElementsAre(RepairItem{"C12 missing", 1}));
    EXPECT_THAT(LinesWith("Adding repair item to board: \"C12 missing\", type = Electrical", 1), ::testing::SizeIs(1));
    EXPECT_EQ(GetParam().continued ? 1u : 0u, LinesWith("after", 0).size());
}

// Plain REPAIR fails the run (1) but goes on. IGNORE keeps the run passing (0) and goes on. ABORT
// and ABORT_ALL fail the run and skip the LOG.
INSTANTIATE_TEST_SUITE_P(Reactions, RepairTable,
                         ::testing::Values(RepairCase{"REPAIR \"C12 missing\", CLASS = ELECTRICAL;", 1, true},
                                           RepairCase{"REPAIR \"C12 missing\", CLASS = ELECTRICAL, IGNORE;", 0, true},
                                           RepairCase{"REPAIR \"C12 missing\", CLASS = ELECTRICAL, ABORT;", 1, false},
                                           RepairCase{"REPAIR \"C12 missing\", CLASS = ELECTRICAL, ABORT_ALL;", 1,
                                                      false}));

TEST_F(VerdictStatementTest, RepairClassesAreNamed) {
    velSetRepairFn(handle, OnRepair);
    // Run's result is not checked here. The test only maps class names to values: VISUAL to 0 and
    // MIXED to 2, with ELECTRICAL being 1 in the table above.
    Run("REPAIR \"a\", CLASS = VISUAL, IGNORE;\nREPAIR \"b\", CLASS = MIXED, IGNORE;");
    EXPECT_THAT(Repairs(), ElementsAre(RepairItem{"a", 0}, RepairItem{"b", 2}));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) REPAIR \"a\", type = Visual, Success = 1",
                                              "(  2) REPAIR \"b\", type = Mixed, Success = 1"));
}

TEST_F(VerdictStatementTest, RepairWithoutHostFailsAndStops) {
    // No repair callback is set, so adding the item fails. Even with IGNORE the run returns 1 and
    // stops before the LOG.
    EXPECT_EQ(1, Run("REPAIR \"a\", CLASS = VISUAL, IGNORE;\nLOG \"after\";"));
    EXPECT_THAT(Explanations(), Contains("Adding the repair item failed"));
    EXPECT_THAT(LinesWith("after", 0), IsEmpty());
}

}  // namespace
}  // namespace calvex::test
