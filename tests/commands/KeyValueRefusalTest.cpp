// Every statement that reports a key-value pair to the host fails when the
// host refuses to store it: the result would be lost, so the statement
// fails with "The key-value pair is not stored in the database" and the
// script stops. The same statement with the host storing the pair is the
// control that passes.
#include "CommandFixture.h"
#include "ScriptedDialogs.h"

namespace calvex::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kNotStored[] = "The key-value pair is not stored in the database";
// Every row reports under a name with this prefix; nothing else is refused.
constexpr char kRefusedPrefix[] = "k";
constexpr char kAfter[] = "LOG \"after\"";

struct RefusalCase {
    const char* name;
    const char* setup;       // a file run before, "" for none
    const char* statements;  // the last one reports a pair named "k..."
    const char* head;        // how its line starts
    const char* refusedEnd;  // how its line ends when the host refuses the pair
    const char* storedEnd;   // how it ends when the host stores it
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class KeyValueRefusalTable : public CommandFixture, public ::testing::WithParamInterface<RefusalCase> {
protected:
    ScriptDialogFactory Dialogs() override { return dialogs.Factory(); }
    int RunRow() {
        if (*GetParam().setup) {
            EXPECT_EQ(0, Run(GetParam().setup));
        }
        dialogs.PlanCalibration({kAnswerOkYes, 1000});
        return Run(std::string(GetParam().statements) + "\n" + kAfter + ";");
    }
    // The line of the statement that reported the pair.
    std::string ReportingLine() {
        for (const std::string& line : StatementLines())
            if (line.find(GetParam().head) == 0) return line;
        return "";
    }
    bool ReportedUnderRefusedName() {
        for (const KeyValueReport& report : KeyValues())
            if (report.name.rfind(kRefusedPrefix, 0) == 0) return true;
        return false;
    }

    DialogScript dialogs;
};

TEST_P(KeyValueRefusalTable, RefusedPairFailsTheStatementAndTheRun) {
    const RefusalCase& c = GetParam();
    HostRefusesKeysStartingWith(kRefusedPrefix);
    EXPECT_EQ(1, RunRow());
    EXPECT_TRUE(ReportedUnderRefusedName());
    EXPECT_THAT(ReportingLine(), AllOf(StartsWith(c.head), EndsWith(c.refusedEnd)));
    EXPECT_THAT(Explanations(), Contains(kNotStored));
    EXPECT_THAT(StatementLines(), Not(Contains(HasSubstr(kAfter))));
}

TEST_P(KeyValueRefusalTable, ControlStoredPairPasses) {
    const RefusalCase& c = GetParam();
    EXPECT_EQ(0, RunRow());
    EXPECT_TRUE(ReportedUnderRefusedName());
    EXPECT_THAT(ReportingLine(), AllOf(StartsWith(c.head), EndsWith(c.storedEnd)));
    EXPECT_THAT(Explanations(), IsEmpty());
    EXPECT_THAT(StatementLines(), Contains(HasSubstr(kAfter)));
}

INSTANTIATE_TEST_SUITE_P(
    Reports, KeyValueRefusalTable,
    ::testing::Values(
        RefusalCase{"TestAnalog", "", "TEST_ANALOG [1] EXPECT == 0, KVP = \"kvin\", UNIT = \"mV\";",
                    "(  1) TEST_ANALOG[1]\tInput = 0 mV", "Success = 0", "Success = 1"},
        RefusalCase{"TestDigital", "", "TEST_DIGITAL [1], KVP = \"kin\";", "(  1) TEST_DIGITAL[1..1]", "Success = 0",
                    "Success = 1"},
        RefusalCase{"TestSupplyCurrent", "", "TEST_SUPPLYCURRENT [1], KVP = \"ki\";", "(  1) TEST_SUPPLYCURRENT[1]",
                    "Success = 0", "Success = 1"},
        RefusalCase{"TestCounter", "", "TEST_COUNTER [1], KVP = \"kc\";", "(  1) TEST_COUNTER[1]", "Success = 0",
                    "Success = 1"},
        RefusalCase{"TestTime", "", "TEST_TIME, KVP = \"kt\";", "(  1) TEST_TIME", "Success = 0", "Success = 1"},
        RefusalCase{"TestSerialField",
                    "[PACKETDEFINITIONS]\nENDIANESS = MSBYTE_FIRST;\n[TX]\n$Cmd: SIZE = 2, DEFAULT = 4660;\n"
                    "[RX]\n$State: SIZE = 1;\n",
                    "TEST_SERIALFIELD [1] [TX.$Cmd] EXPECT == 4660, KVP = \"kf\", UNIT = \"\";",
                    "(  1) TEST_SERIALFIELD[1]", "Success = 0", "Success = 1"},
        RefusalCase{"TestLimits", "",
                    "CONFIG_LIMITS [\"v\"] LOW = -1, HIGH = 1;\nTEST_LIMITS [\"v\"] ON 0, KVP = \"kl\", UNIT = \"\";",
                    "(  2) TEST_LIMITS[v]", "Success = 0", "Success = 1"},
        RefusalCase{"ConfigLimits", "", "CONFIG_LIMITS [\"kv\"] LOW = 1, HIGH = 2;", "(  1) CONFIG_LIMITS['kv']",
                    "Success = 0", "Success = 1"},
        RefusalCase{"SetKvp", "", "SET_KVP [\"kn\"] = INT 1, UNIT = \"\";", "(  1) SET_KVP KEY = \"kn\"", "VALUE = 1\t",
                    "VALUE = 1\t"},
        // The operator's verdict stands on the dialog's line; the refusal
        // follows it and fails the run.
        RefusalCase{"Calibrate", "",
                    "CALIBRATE ANALOG [3] { 900 .. 1100 }, CAPTION = \"Trim\", KVP = \"kcal\", UNIT = \"mV\";",
                    "(  1) Calibrate ANALOG [3]", "Success = 1", "Success = 1"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
