// A reading after a stimulus asks the board for a fresh sample, whatever
// statements that take no sample of their own (limits, time; passing,
// failing, undefined, in a block or polled) stand between them. The rows
// with a reading in place of the stimulus are the controls: there the
// reading shares the earlier one's sample.
#include "CommandFixture.h"

namespace calvex::test {
namespace {

struct Reading {
    const char* statement;  // reads input or channel 3 first
    const char* operation;
};

const Reading kReadings[] = {
    {"TEST_ANALOG [3];", "TestAnalog"},
    {"TEST_DIGITAL [3];", "TestDigital"},
    {"TEST_COUNTER [3];", "TestCounter"},
    {"TEST_SUPPLYCURRENT [3];", "TestSupplyCurrent"},
    {"WAITWHILE (30) ELSE IGNORE TEST_ANALOG [3] EXPECT > 100000;", "TestAnalog"},
};

const char* const kStimuli[] = {
    "SET_ANALOG [1] = 5;",
    "SET_DIGITAL [GROUP 1, BIT 1] = 1;",
    "SET_SUPPLY [1] = ON;",
    "RESET_COUNTER [1];",
};

struct Between {
    const char* statements;
    bool controlWaits;  // the reading after a reading and these
};

const Between kBetween[] = {
    {"", false},
    {"TEST_LIMITS [\"lim\"] ON 5;", false},
    {"TEST_LIMITS [\"lim\"] ON 50 ELSE IGNORE;", false},
    {"TEST_LIMITS [\"lim\"] ON 50 ELSE CONTINUE;", false},
    {"TEST_TIME;", false},
    {"TEST_TIME EXPECT < 0 ELSE IGNORE;", false},
    {"TEST_TIME; TEST_LIMITS [\"lim\"] ON 5;", false},
    {"IF (1 == 1) TEST_LIMITS [\"lim\"] ON 5; ENDIF;", false},
    {"FOR #i { 1 .. 2 } TEST_LIMITS [\"lim\"] ON #i; ENDFOR;", false},
    {"WAITWHILE (20) ELSE IGNORE TEST_LIMITS [\"lim\"] ON 50;", true},
    {"WAITMS 1;", true},
    {"TEST_SUPPLYCURRENT [1];", true},
};

// The wait flag of the reading's first call (input or channel 3).
bool FirstWait(const std::vector<DriverCall>& calls, const std::string& operation, bool* found) {
    for (const DriverCall& call : calls) {
        if (call.operation == operation && !call.arguments.empty() && call.arguments[0] == 3) {
            *found = true;
            return call.wait;
        }
    }
    *found = false;
    return false;
}

class SampleAfterStimulus : public CommandFixture {
protected:
    void Expect(const std::string& before, const Between& between, const Reading& reading, bool waits) {
        driver->Default("TestAnalog", 1);
        const size_t start = driver->Calls().size();
        const std::string script = std::string("VAR #i;\nCONFIG_LIMITS [\"lim\"] LOW = 0, HIGH = 10;\n") + before +
                                   "\n" + between.statements + "\n" + reading.statement;
        EXPECT_NE(-1, Run(script)) << script;
        const std::vector<DriverCall> all = driver->Calls();
        bool found = false;
        const bool waited =
            FirstWait(std::vector<DriverCall>(all.begin() + static_cast<std::ptrdiff_t>(start), all.end()),
                      reading.operation, &found);
        ASSERT_TRUE(found) << script << "\n"
                           << ::testing::PrintToString(StatementLines()) << ::testing::PrintToString(Explanations());
        EXPECT_EQ(waits, waited) << script;
    }
};

TEST_F(SampleAfterStimulus, AReadingAfterAStimulusWaitsForAFreshSample) {
    for (const Reading& reading : kReadings)
        for (const Between& between : kBetween) {
            for (const char* stimulus : kStimuli) Expect(stimulus, between, reading, true);
            Expect("TEST_ANALOG [2];", between, reading, between.controlWaits);
        }
}

}  // namespace
}  // namespace calvex::test
