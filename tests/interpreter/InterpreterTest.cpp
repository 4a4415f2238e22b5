/*
 * Runs the interpreter over LineParser scripts through the exported API. The tests check path
 * handling, the log banner, unreadable scripts, failure reactions, board filtering, aborts and the
 * input callback. ServicesTest then calls the interpreter's services directly after one finished
 * run has defined the predefined symbols. Those services cover order data keys, limit checks,
 * key-value reports, logging and the channel registries. Most tests go through the fixture's Run,
 * which waits for the host's finished notice before the interpreter and trace are read.
 */
#include <thread>

#include "InterpreterFixture.h"
#include "values/Variable.h"

namespace calvex::test {
namespace {

using Clock = std::chrono::steady_clock;

class RunTest : public InterpreterFixture {};

TEST_F(RunTest, ScriptNameAndDirectoryFromThePath) {
    // A name written with backslashes: the name is what follows the last
    // one, the directory keeps every backslash doubled.
    const std::u16string path = Script("sub\\dir\\t.tdl", "ok\n");
    Run(path);
    EXPECT_EQ(interpreter->ScriptName(), u"t.tdl");
    EXPECT_EQ(platform::ToUtf8(interpreter->ScriptDirectory()), folder.string() + "/sub\\\\dir\\\\");
}

TEST_F(RunTest, BannerThenStatementsThenFinishedNotice) {
    const std::u16string path = Script("a.tdl", "log one\n\nlog two\n");
    Run(path);
    const auto lines = host.Texts(VelLogDebug);
    const std::string stars(96, '*');
    // The banner is three debug lines, stars, then the path after "*** ", then stars again. The
    // statements' own output follows it.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_NE(lines[0].find(stars), std::string::npos);
    EXPECT_NE(lines[1].find("*** " + platform::ToUtf8(path)), std::string::npos);
    EXPECT_NE(lines[2].find(stars), std::string::npos);
    EXPECT_NE(lines[3].find("one"), std::string::npos);
    EXPECT_NE(lines[4].find("two"), std::string::npos);
    EXPECT_EQ(trace.Lines(), (std::vector<int>{1, 3}));
    const auto notices = debug.WaitFor(1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].file, "a.tdl");
    EXPECT_EQ(notices[0].line, 0);
    EXPECT_EQ(notices[0].state, 3);
    EXPECT_EQ(notices[0].thread, "GUI");
}

TEST_F(RunTest, MissingScriptIsReportedAndFailsTheTest) {
    const std::u16string path = platform::ToUtf16((folder / "none.tdl").string());
    Run(path);
    EXPECT_TRUE(HasLine("Cannot open script file '" + platform::ToUtf8(path) + "'"));
    // A script that cannot be opened still ends the run, with verdict 1.
    EXPECT_EQ(host.Finished().back().first, 1);
}

TEST_F(RunTest, MapCommandsModeLogsNothingAndMissingFileIsSilent) {
    const std::u16string present = Script("m.tdl", "log hidden\n");
    const std::u16string missing = platform::ToUtf16((folder / "none.tdl").string());
    // Both files are given, the missing one first. The call succeeds, and the present file's
    // statement runs without its log line reaching the host.
    ASSERT_EQ(1, velExecuteMapCommands(handle, missing.c_str(), present.c_str()));
    ASSERT_EQ(debug.WaitFor(1).size(), 1u);  // the missing file posts no notice
    EXPECT_FALSE(HasLine("hidden"));
    EXPECT_FALSE(HasLine("Cannot open"));
    EXPECT_EQ(trace.Lines(), (std::vector<int>{1}));
}

TEST_F(RunTest, FolderAsScriptIsReportedAndTheEngineRunsOn) {
    // The folder itself is given as the script, and opening it fails like opening a missing file.
    const std::u16string path = platform::ToUtf16(folder.string());
    Run(path);
    EXPECT_TRUE(HasLine("Cannot open script file '" + platform::ToUtf8(path) + "'"));
    EXPECT_EQ(host.Finished().back().first, 1);
    // A second run passes afterward, so the failed open left the engine usable. The count 2
    // includes the first run's finished notice.
    Run(Script("after.tdl", "ok\n"), 2);
    EXPECT_EQ(host.Finished().back().first, 0);
}

TEST_F(RunTest, HexFileSymbolIsTheFileTheHostSet) {
    // The hex file set through the export before the run becomes the _HEX_FILE_ symbol once the
    // run defines its symbols.
    ASSERT_EQ(1, velSetHexFile(handle, 0, u"board.hex"));
    Run(Script("h.tdl", "ok\n"));
    EXPECT_EQ(interpreter->FindVariable(u"_HEX_FILE_")->GetStringValue(kNoIndex), u"board.hex");
}

// What stops a run while none is going belongs to no run: the next run's
// preparation and tests run as if it never came.
struct IdleStop {
    // Used as the generated test name.
    const char* name;
    // Called with the engine handle before any run is started.
    void (*stop)(VelHandle handle);
};

class IdleStopTest : public InterpreterFixture, public ::testing::WithParamInterface<IdleStop> {};

TEST_P(IdleStopTest, DoesNotFailTheNextRun) {
    // The stop comes while no run exists. Verdict 0 and both traced lines show the later run
    // ignored it.
    GetParam().stop(handle);
    const std::u16string preparation = Script("prep.tdl", "ok\n");
    const std::u16string test = Script("t.tdl", "ok\n");
    const char16_t* scripts[] = {test.c_str()};
    ASSERT_EQ(1, velExecuteTests(handle, preparation.c_str(), u"", u"", scripts, 1, 0, 0));
    ASSERT_TRUE(host.WaitFinished(1));
    EXPECT_EQ(host.Finished().back().first, 0);
    EXPECT_EQ(trace.Lines(), (std::vector<int>{1, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, IdleStopTest,
    ::testing::Values(
        IdleStop{"Abort", [](VelHandle h) { velAbort(h); }},
        IdleStop{"SupplyOverload", [](VelHandle h) { static_cast<TTestExecuter*>(h)->OnSupplyOverload(1, 900); }},
        IdleStop{"UsbVoltageLow", [](VelHandle h) { static_cast<TTestExecuter*>(h)->OnUsbVoltageLow(2); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A test's scripts go to a folder of its own under the temporary folder,
// removed whole at the test's end, whether the test is a table's row or not.
class ScriptFolder : public testsupport::LeavesNoFolder<InterpreterFixture>,
                     public ::testing::WithParamInterface<const char*> {
protected:
    void RunInTheFolder() {
        // The folder sits directly in the temporary folder for plain tests and table rows alike.
        EXPECT_EQ(std::filesystem::temp_directory_path(), folder.parent_path());
        Run(Script("f.tdl", "ok\n"));
        EXPECT_EQ(host.Finished().back().first, 0);
    }
};

// Control: a plain test's name holds no '/'.
TEST_F(ScriptFolder, OfAPlainTestIsRemovedWhole) { RunInTheFolder(); }

TEST_P(ScriptFolder, OfATableRowIsRemovedWhole) { RunInTheFolder(); }

INSTANTIATE_TEST_SUITE_P(Rows, ScriptFolder, ::testing::Values("First", "Second"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// One row: the script text, the expected verdict and the statement lines traced in order.
struct Outcome {
    const char* script;
    int verdict;             // the run's result: 0 passed, 1 failed
    std::vector<int> lines;  // statements that ran
};

class ReactionTest : public InterpreterFixture, public ::testing::WithParamInterface<Outcome> {};

TEST_P(ReactionTest, FailureReactionDecidesVerdictAndWhatRuns) {
    // The verdict is the first member of the last finished notice.
    Run(Script("r.tdl", GetParam().script));
    EXPECT_EQ(host.Finished().back().first, GetParam().verdict);
    EXPECT_EQ(trace.Lines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Reactions, ReactionTest,
                         ::testing::Values(Outcome{"ok\nok\n", 0, {1, 2}},
                                           Outcome{"fail 1 8\nok\n", 1, {1, 2}},    // CONTINUE: counted, goes on
                                           Outcome{"fail 3 8\nok\n", 0, {1, 2}},    // IGNORE: not counted
                                           Outcome{"fail 0 8\nok\n", 1, {1}},       // ABORT: the script stops
                                           Outcome{"fail 2 8\nok\n", 1, {1}},       // ABORT_ALL
                                           Outcome{"loop 3\nfail 1 8\n", 1, {2, 2, 2}}));

TEST_F(RunTest, HardwareCodeLogsMessageAndLocationOfTheStatement) {
    // Code -3 with reaction kind 1 logs the hardware message, then the location built from the
    // statement's line and the script name.
    Run(Script("h.tdl", "ok\nfail 1 -3\n"));
    EXPECT_TRUE(HasLine("Command not supported by the tester hardware"));
    EXPECT_TRUE(HasLine("Error occured near line 2 in \"h.tdl\""));
}

TEST_F(RunTest, ErrorsOfAnotherBoardAreNotCounted) {
    velSetBoard(handle, u"T", u"", u"1", u"", 2, 1, 2);
    interpreter->SetActiveBoard(3);
    Run(Script("b.tdl", "fail 1 8\nok\n"));
    EXPECT_EQ(host.Finished().back().first, 0);
}

// velNewInput arrives on the host's thread while RUN registers and drops
// its program: once unregistered, no character can still reach a context
// that is then freed (the sanitizer build sees a use after free).
TEST_F(RunTest, InputCallbackIsGoneBeforeItsContext) {
    std::atomic<bool> stop{false};
    // This thread plays the host, feeding characters without pause for the whole loop.
    std::thread hostThread([&] {
        while (!stop.load()) interpreter->NewInput('x');
    });
    int late = 0;
    // Each pass registers a fresh counter, unregisters it, and adds any increment seen after
    // unregistering to late. The counter is freed at the end of the pass.
    for (int i = 0; i < 2000; ++i) {
        auto count = std::make_unique<std::atomic<int>>(0);
        interpreter->SetInputCallback([](int, void* context) { static_cast<std::atomic<int>*>(context)->fetch_add(1); },
                                      count.get());
        interpreter->SetInputCallback(nullptr, nullptr);
        const int atUnregister = count->load();
        // Another character plus a yield gives a late delivery the chance to show up.
        interpreter->NewInput('y');
        std::this_thread::yield();
        late += count->load() - atUnregister;
    }
    stop.store(true);
    hostThread.join();
    EXPECT_EQ(0, late);
}

TEST_F(RunTest, AbortFromAnotherThreadEndsAWaitAndStopsTheScript) {
    const std::u16string path = Script("w.tdl", "wait 10000\nok\n");
    const char16_t* scripts[] = {path.c_str()};
    const auto start = Clock::now();
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
    // Waiting for the trace makes sure the abort lands inside the wait, not before the statement
    // begins.
    ASSERT_TRUE(trace.WaitFor(1));  // the waiting statement has begun
    velAbort(handle);
    ASSERT_TRUE(host.WaitFinished(1));
    // Far below the 10000 ms wait, so the abort cut the wait short.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(trace.Lines(), (std::vector<int>{1}));
    EXPECT_EQ(host.Finished().back().first, 1);
}

// ---- Services used directly (the worker is idle) ----

class ServicesTest : public InterpreterFixture {
protected:
    void SetUp() override {
        InterpreterFixture::SetUp();
        // Each test thus starts with an idle worker and with the predefined symbols present.
        Run(Script("s.tdl", "ok\n"));  // defines the predefined symbols
    }
    // FindVariable's result is used unchecked, so the name must already be defined.
    int32_t Int(const char16_t* name) { return interpreter->FindVariable(name)->GetIntValue(kNoIndex); }
    std::u16string Text(const char16_t* name) { return interpreter->FindVariable(name)->GetStringValue(kNoIndex); }
};

TEST_F(ServicesTest, OrderDataKeys) {
    struct Case { const char16_t* key; const char16_t* value; int result; };
    // Keys match by exact case, so "orderqty" returns 0. "abc" for OrderQty is accepted yet leaves
    // quantity at 0.
    for (const Case& c : {Case{u"OperatorName", u"Ann", 1}, Case{u"OrderLine", u"7b", 1},
                          Case{u"OrderQty", u"abc", 1}, Case{u"orderqty", u"5", 0}, Case{u"Other", u"x", 0}})
        EXPECT_EQ(velSetKey(handle, c.key, c.value), c.result) << platform::ToUtf8(c.key);
    const TOrderData order = interpreter->OrderData();
    EXPECT_EQ(order.operatorName, u"Ann");
    EXPECT_EQ(order.orderLine, u"7b");
    EXPECT_EQ(order.quantity, 0);
    EXPECT_EQ(velSetKey(handle, u"OrderQty", u"12"), 1);
    EXPECT_EQ(interpreter->OrderData().quantity, 12);
}

TEST_F(ServicesTest, LimitChecksWithOneOrBothBounds) {
    // V has both bounds, 10 and 20, each inclusive. H has only a high bound of 5, so any value up
    // to 5 passes, even -1000.
    interpreter->ReportLimits(u"V", true, 10, true, 20);
    interpreter->ReportLimits(u"H", false, 0, true, 5);
    struct Case { const char16_t* limit; int32_t value; bool pass; };
    for (const Case& c : {Case{u"V", 10, true}, Case{u"V", 20, true}, Case{u"V", 9, false}, Case{u"V", 21, false},
                          Case{u"H", -1000, true}, Case{u"H", 6, false}})
        EXPECT_EQ(interpreter->CheckLimit(c.value, c.limit), c.pass) << platform::ToUtf8(c.limit) << c.value;
    // After the checks, the limit symbols describe the last limit checked, H, with its missing low
    // bound shown as 0.
    EXPECT_EQ(Text(u"_LIMIT_NAME_"), u"H");
    EXPECT_EQ(Int(u"_HIGH_LIMIT_"), 5);
    EXPECT_EQ(Int(u"_LOW_LIMIT_"), 0);
    // Values outside their limits do not raise the error count.
    EXPECT_EQ(interpreter->GetErrorCount(), 0);
}

TEST_F(ServicesTest, MissingLimitsAreReportedWithTheirCode) {
    interpreter->ReportLimits(u"H", false, 0, true, 5);
    int32_t value = -1;
    // Each of the three misses logs its message and counts one error, giving 3. The high-bound
    // lookup on H succeeds.
    EXPECT_FALSE(interpreter->CheckLimit(1, u"None"));
    EXPECT_TRUE(HasLine("The specified limit ('None') is not defined"));
    EXPECT_FALSE(interpreter->GetLowLimit(u"H", value));
    EXPECT_TRUE(HasLine("The specified limit ('H') has no LOW value defined"));
    EXPECT_TRUE(interpreter->GetHighLimit(u"H", value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(interpreter->FindLimit(u"Q", value, false));
    EXPECT_TRUE(HasLine("The referenced key-value pair 'Q' is not defined"));
    EXPECT_EQ(interpreter->GetErrorCount(), 3);
}

TEST_F(ServicesTest, KeyValueReportSetsSymbols) {
    interpreter->ReportKeyValue(u"Volt", u"3300", u"mV", 1, u"", u"");
    EXPECT_EQ(Text(u"_KVP_NAME_"), u"Volt");
    EXPECT_EQ(Text(u"_KVP_VALUE_"), u"3300");
    EXPECT_EQ(Text(u"_KVP_UNIT_"), u"mV");
    int32_t value = 0;
    // The reported value text "3300" reads back as the integer 3300.
    EXPECT_TRUE(interpreter->FindLimit(u"Volt", value, true));
    EXPECT_EQ(value, 3300);
}

TEST_F(ServicesTest, LogOfAnEmptyExpandedTextLogsNothing) {
    const size_t before = host.Lines().size();
    // An empty text returns false and logs nothing; a plain text adds exactly one host line.
    EXPECT_FALSE(interpreter->Log(u"", 1, 0, 0, true));
    EXPECT_TRUE(interpreter->Log(u"plain", 4, 0, 0, true));
    EXPECT_EQ(host.Lines().size(), before + 1);
}

// Records aborts and destruction in a shared event list, tagged by name, so the test can check
// their order. state_ is the value GetAutoClose reports.
class FakeChannel final : public TScriptChannel {
public:
    FakeChannel(int32_t state, std::vector<std::string>& events, std::string name)
        : state_(state), events_(events), name_(std::move(name)) {}
    ~FakeChannel() override { events_.push_back("delete " + name_); }
    void Abort() override { events_.push_back("abort " + name_); }
    int32_t GetAutoClose() const override { return state_; }

private:
    int32_t state_;
    std::vector<std::string>& events_;
    std::string name_;
};

TEST_F(ServicesTest, ChannelRegistriesCloseByStateAndAbortAll) {
    std::vector<std::string> events;
    // Number 0 is refused with -2 and the channel is destroyed at once. A second add on number 2
    // returns 24 and destroys the newcomer, so "open" stays.
    EXPECT_EQ(interpreter->AddTcpChannel(0, std::make_unique<FakeChannel>(0, events, "x")), -2);
    EXPECT_EQ(interpreter->AddTcpChannel(1, std::make_unique<FakeChannel>(1, events, "closed")), 0);
    EXPECT_EQ(interpreter->AddTcpChannel(2, std::make_unique<FakeChannel>(0, events, "open")), 0);
    EXPECT_EQ(interpreter->AddTcpChannel(2, std::make_unique<FakeChannel>(0, events, "again")), 24);
    interpreter->ComChannels().Add(1, std::make_unique<FakeChannel>(0, events, "com"));
    velAbort(handle);
    // Each registered channel is aborted once before any is deleted. Then the TCP channel with
    // GetAutoClose 1 and the COM channel go, leaving only "open", which goes with true.
    interpreter->CloseAllChannels(false);
    EXPECT_EQ(interpreter->TcpChannels().Size(), 1u);
    EXPECT_EQ(interpreter->ComChannels().Size(), 0u);
    interpreter->CloseAllChannels(true);
    EXPECT_EQ(interpreter->TcpChannels().Size(), 0u);
    EXPECT_EQ(events, (std::vector<std::string>{"delete x", "delete again", "abort closed", "abort open", "abort com",
                                                "delete closed", "delete com", "delete open"}));
}

}  // namespace
}  // namespace calvex::test
