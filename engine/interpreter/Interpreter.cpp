/*
 * Runs a script file for its host and serves the statements the parser builds while it runs.
 * ParseScript resets the run counters and tables, reads the file and hands its text to the parser.
 * Statements then call back here for logging, error reports, symbols, key-value limits, channels,
 * breakpoints and dialogs. Each error report is planned by PlanErrorReport, and ScriptResult turns
 * the resulting run state and error count into the script's result. Abort may come from any
 * thread. It only raises a flag, signals an event and aborts channels, and the worker writes the
 * report through ApplyPendingAbort at waits, breakpoint checks and around the parse. Dialogs are
 * set up on the worker, and their show request is posted to the host, whose GUI thread carries it
 * out through HandleRequest.
 */
#include "interpreter/Interpreter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <utility>

#include "base/PacketHandler.h"
#include "channels/BoundaryScan.h"
#include "channels/PortCommunication.h"
#include "channels/SoundPlayerCommand.h"
#include "interpreter/Cmd.h"
#include "interpreter/ErrorReportPlan.h"
#include "interpreter/StringExpander.h"
#include "platform/Clock.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"
#include "values/CaseMapping.h"
#include "values/MapTable.h"
#include "values/ValueText.h"
#include "values/Variable.h"

namespace calvex {
namespace {

// Requests the interpreter posts to the host's GUI thread.
enum TRequest : int {
    kRequestCalibrate = 1,
    kRequestAsk = 2,
    kRequestAbortBoard = 3,
    kRequestDebugNotice = 4,
    kRequestShowMessage = 5,
    kRequestHideMessage = 6
};

enum TDebuggerState : int32_t { kDebugStopped = 2, kDebugFinished = 3 };

// A decimal text as an integer; 0 when it is not one.
int32_t DecimalOrZero(std::u16string_view text) { return ParseInteger(text).value_or(0); }

// Passes one byte less than the zeroed buffer, so the name stays terminated even if it is cut
// short. A failing call gives an empty name.
std::u16string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return platform::ToUtf16(name);
}

std::u16string DoubledBackslashes(std::u16string_view text) {
    std::u16string doubled;
    for (char16_t c : text) {
        doubled += c;
        if (c == u'\\') doubled += u'\\';
    }
    return doubled;
}

}  // namespace

// The dialog factory is optional, and without it every dialog pointer stays empty. The parser is
// built last from *this, after the members it may use. The new interpreter then becomes the active
// service provider.
TInterpreter::TInterpreter(IScriptHost& executer, IScriptHardware& hardware, ScriptParserFactory parser,
                           ScriptDialogFactory dialogs)
    : hardware_(hardware), executer_(executer), functions_(*this) {
    if (dialogs) dialogs_ = dialogs();
    parser_ = parser(*this);
    SetActiveServices(this);
}

// Unregisters only if it is still the active provider, so that an interpreter registered later is
// left in place.
TInterpreter::~TInterpreter() {
    MapTable().Clear();
    if (ActiveServices() == this) SetActiveServices(nullptr);
}

// ---- Runs ----

void TInterpreter::Reset(bool full) {
    // A full reset also drops the GLOBAL variables and every stored key-value. A partial one keeps
    // both.
    ClearTables(full);
    abortFlag_.store(false);
    abortReported_.store(false);
    if (full) keyValues_.clear();
    if (dialogs_.message) dialogs_.message->SetResetMark();
}

// Clears both abort flags, so that an abort from an earlier run neither stops this run nor stays
// marked as already reported.
void TInterpreter::BeginRun() {
    abortFlag_.store(false);
    abortReported_.store(false);
}

// A re-run keeps the GLOBAL variables; a fresh run (allSymbols) does not.
void TInterpreter::ClearTables(bool allSymbols) {
    MapTable().Clear();
    symbols_.Clear(allSymbols);
    functions_.Clear(false);
    // The external I/O is set back only when a board driver is present.
    if (hardware_.HasDriver()) hardware_.ConfigExtIo(0, 0);
}

// The order matters. The counters and run state are cleared before anything can report an error.
// The abort event is reset before the parse, so a signal from an earlier run cannot wake a wait. A
// pending abort is reported before the parse, so an aborted run is not parsed at all, and again
// after it, for an abort that arrived during the last statement.
int TInterpreter::ParseScript(const std::u16string& path, bool reset, TParseMode mode, int testNumber, int testCount) {
    parseMode_ = mode;
    errorCount_ = 0;
    runState_ = kRunning;
    lastCategory_ = 0;
    SetScriptPath(path);
    if (reset) ResetScriptTables(testNumber, testCount);
    boardDetection_.store(true);

    std::string text;
    if (!OpenScript(path, text)) {
        // While only MAP commands are gathered, a script that cannot be opened is skipped silently
        // and counts as success.
        if (mode == TParseMode::MapCommands) return kScriptOk;
        Log(EngineStrings().Format16(EngineText::kCannotOpenScript, platform::ToUtf8(path).c_str()), kLogExplain, 0, 0,
            true);
        return kScriptStop;
    }
    LogBanner(path);
    // A field that one test set must not reach the next test.
    if (TPacketHandler* packets = hardware_.HasDriver() ? hardware_.GetPacketHandler() : nullptr)
        packets->RestoreTxDefaults();
    abortEvent_.Reset();
    ApplyPendingAbort();
    if (parser_ && !IsStopped()) parser_->Parse(text, platform::ToUtf8(scriptName_), mode);
    HideMessage();
    ApplyPendingAbort();
    PostDebugNotice(0, kDebugFinished);
    return ScriptResult();
}

// Paths here use '/' while scripts written elsewhere name folders with
// '\\': the name is what follows either; the directory keeps its
// separators, each backslash doubled.
void TInterpreter::SetScriptPath(const std::u16string& path) {
    // Example: "/tests/a/run.scr" gives the directory "/tests/a/", while "C:\x\t.scr" gives
    // "C:\\x\\". A path with no separator gives an empty directory. scriptFolder_ falls back to
    // "/" for a file directly under the root, or to "." when the path has no directory part.
    scriptName_ = platform::FileNameOf(path);
    scriptNameLower_ = ToLowerText(scriptName_);
    const size_t separator = path.find_last_of(u"/\\");
    scriptDirectory_ = separator == std::u16string::npos ? u"" : DoubledBackslashes(path.substr(0, separator + 1));
    scriptFolder_ = platform::DirectoryOf(platform::ToUtf8(path));
    if (scriptFolder_.empty()) scriptFolder_ = separator == 0 ? "/" : ".";
}

// Resolves the name against the script's folder. The result is empty unless that path is a
// readable regular file.
std::optional<std::string> TInterpreter::FindScriptFile(std::u16string_view name) const {
    std::string path = platform::JoinPath(scriptFolder_, platform::ToNativeSeparators(platform::ToUtf8(name)));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), R_OK) != 0) return {};
    return path;
}

// Created on first use and kept for the interpreter's lifetime.
platform::SoundPlayer& TInterpreter::Sounds() {
    if (!sounds_) sounds_ = std::make_unique<platform::SoundPlayer>(SoundPlayerCommand());
    return *sounds_;
}

// Clears the board mappings and the non-global tables, then defines the predefined symbols from a
// fresh snapshot of host, board and order values.
void TInterpreter::ResetScriptTables(int testNumber, int testCount) {
    if (hardware_.HasDriver()) hardware_.ClearMappings();
    ClearTables(false);
    DefinePredefinedSymbols(symbols_, CurrentValues(testNumber, testCount));
}

// Only a regular file is a script: a folder or a device would fail (or
// block) in the middle of the read.
bool TInterpreter::OpenScript(const std::u16string& path, std::string& text) {
    // O_NONBLOCK keeps the open itself from waiting on a FIFO or device. The fstat check below
    // then refuses anything that is not a regular file.
    const int fd = ::open(platform::ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    text.clear();
    char buffer[65536];
    // Reads in 64 KiB chunks until end of file and retries a read interrupted by a signal. Any
    // other read error gives false and may leave part of the file in text.
    while (read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            read = false;
        else
            text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return read;
}

void TInterpreter::LogBanner(const std::u16string& path) {
    const std::u16string stars(96, u'*');
    Log(stars, kLogStatement, 0, 0, true);
    Log(u"*** " + path, kLogStatement, 0, 0, true);
    Log(stars, kLogStatement, 0, 0, true);
}

// A stop gives a failed result, and a run that finished with at least one counted error also
// fails. An aborted run, or any other state, gives kScriptStop.
int32_t TInterpreter::ScriptResult() const {
    switch (runState_) {
    case kStopped: return kScriptFailed;
    case kRunning: return errorCount_ != 0 ? kScriptFailed : kScriptOk;
    default: return kScriptStop;
    }
}

// Returns 0 when no parser was created.
int32_t TInterpreter::ParserLine() const { return parser_ ? parser_->CurrentLine() : 0; }

// The flag reaches only the TCP and VISA collections. COM and boundary-scan channels are closed in
// every case.
void TInterpreter::CloseAllChannels(bool all) {
    tcp_.CloseClosed(all);
    visa_.CloseClosed(all);
    com_.CloseAll();
    boundaryScan_.CloseAll();
}

int32_t TInterpreter::AddTcpChannel(int32_t slot, std::unique_ptr<TScriptChannel> channel) {
    return tcp_.Add(slot, std::move(channel));
}

int32_t TInterpreter::AddComChannel(int32_t slot, std::unique_ptr<TScriptChannel> channel) {
    return com_.Add(slot, std::move(channel));
}

int32_t TInterpreter::AddVisaChannel(int32_t slot, std::unique_ptr<TScriptChannel> channel) {
    return visa_.Add(slot, std::move(channel));
}

// Null when the slot's channel is not a TPortCommunication. The same holds for the COM and VISA
// getters below.
TPortCommunication* TInterpreter::GetTcpChannel(int32_t slot) const {
    return dynamic_cast<TPortCommunication*>(tcp_.Find(slot));
}

TPortCommunication* TInterpreter::GetComChannel(int32_t slot) const {
    return dynamic_cast<TPortCommunication*>(com_.Find(slot));
}

TPortCommunication* TInterpreter::GetVisaChannel(int32_t slot) const {
    return dynamic_cast<TPortCommunication*>(visa_.Find(slot));
}

int32_t TInterpreter::AddBoundaryScanChannel(int32_t slot, std::unique_ptr<TScriptChannel> controller) {
    constexpr int32_t kSlotTaken = 24;
    constexpr int32_t kControllerTaken = 28;
    const int32_t code = boundaryScan_.Add(slot, std::move(controller));
    // The collection's slot-taken code is reported as the controller-taken code. Every other code
    // passes through unchanged.
    return code == kSlotTaken ? kControllerTaken : code;
}

TBoundaryScan* TInterpreter::GetBoundaryScanChannel(int32_t slot) const {
    return dynamic_cast<TBoundaryScan*>(boundaryScan_.Find(slot));
}

// ---- Abort and hardware notices: any thread ----

// The host's thread only raises the flag, signals and aborts the channels;
// the worker writes the report (error count, run state, symbols) itself.
void TInterpreter::Abort() {
    // Raises the flag before signalling, so that a wait woken by the event already sees it. The
    // open dialogs and channels are cancelled so that nothing keeps the worker blocked.
    abortFlag_.store(true);
    abortEvent_.Set();
    if (dialogs_.calibration) dialogs_.calibration->Hide();
    if (dialogs_.ask) dialogs_.ask->Hide();
    tcp_.AbortAll();
    com_.AbortAll();
    visa_.AbortAll();
    boundaryScan_.AbortAll();
}

void TInterpreter::ApplyPendingAbort() {
    // The exchange makes each abort report only once until BeginRun or Reset clears the flags.
    // Each report sets _ERROR_ and _TEST_FAILED_ to 3.
    if (!abortFlag_.load() || abortReported_.exchange(true)) return;
    ReportError(kAbort, 0, nullptr, u"");
    SetErrorSymbols(3);
}

// Writes straight to the host log without expansion, then raises the abort like Abort, but leaves
// the dialogs and channels alone.
void TInterpreter::ReportHardwareError(const std::u16string& text) {
    executer_.WriteLogLine(text, kLogExplain, 0, 0);
    abortFlag_.store(true);
    abortEvent_.Set();
}

// ---- Logging and errors ----

bool TInterpreter::Log(std::u16string_view text, int level, int32_t value, uint32_t tick, bool expand) {
    // While gathering MAP commands nothing is logged, yet the result is success.
    if (parseMode_ == TParseMode::MapCommands) return true;
    std::u16string line(text);
    // Only levels 0, 1 and 5 are expanded. When expansion returns 0, nothing is written and the
    // result is false. A tick of 0 is replaced by the current tick.
    if (expand && (level == 0 || level == 1 || level == 5) && ExpandString(line, false, nullptr) == 0) return false;
    executer_.WriteLogLine(line, level, value, tick == 0 ? platform::TickCount() : tick);
    return true;
}

void TInterpreter::Log(std::u16string_view text, int level) { Log(text, level, 0, 0, false); }

void TInterpreter::ReportError(int32_t kind, ResultCode code, const TCmd* statement, std::u16string_view text,
                               int32_t fileLine) {
    ErrorReportRequest request;
    request.kind = kind;
    request.code = code;
    request.hasStatement = statement != nullptr;
    if (statement) request.statementText = statement->ReportText();
    // A block's statements run once the block is parsed, when the scanner
    // has left them: a value's failure names the statement evaluating it.
    request.line = statement ? statement->Line() : (executingLine_ != 0 ? executingLine_ : ParserLine());
    request.text = std::u16string(text);
    request.fileLine = fileLine;
    request.scriptName = scriptName_;
    request.runState = runState_;
    request.countSuppressed = countSuppressed_;
    const ErrorReportPlan plan = PlanErrorReport(request);
    // The planned lines are logged unexpanded, so a '#' inside a message or file name is not read
    // as a variable reference.
    for (const PlannedLogLine& line : plan.lines) Log(line.text, line.level, 0, 0, false);
    if (plan.count) ++errorCount_;
    runState_ = plan.runState;
}

// The value model's reports also advance valueFailures_. A statement compares it with the count it
// took when it began, which is how OperandFailed tells that an operand failed.
void TInterpreter::ReportError(int kind, int code, std::u16string_view text) {
    ++valueFailures_;
    ReportError(kind, code, nullptr, text);
}

int TInterpreter::ExpandString(std::u16string& text, bool raw, std::vector<uint8_t>* bytes) {
    return calvex::ExpandString(text, raw, bytes, *this);
}

int TInterpreter::ExpandString(std::u16string& text) { return ExpandString(text, false, nullptr); }

int TInterpreter::WaitMs(uint32_t ms) {
    const int result = executer_.WaitMs(ms);
    // An abort that came during the wait is reported before the caller continues.
    ApplyPendingAbort();
    return result;
}

// ---- Debugger ----

void TInterpreter::BreakpointCommand(int32_t command, std::u16string_view text, int32_t line) {
    breakpoints_.Command(command, text, line);
}

int TInterpreter::CheckBreakpoint(const TCmd& statement) { return CheckBreakpointAt(statement.Line()); }

// Returns 2 to stop and 0 to go on. A pending abort stops at any line. Breakpoints are matched
// against the lower-cased script name. Any host answer other than kWaitContinue stops the run, and
// ScriptResult then reports failure.
int TInterpreter::CheckBreakpointAt(int32_t line) {
    if (abortFlag_.load()) {
        ApplyPendingAbort();
        return 2;
    }
    if (!breakpoints_.Has(scriptNameLower_, line)) return 0;
    if (executer_.StopAtBreakpoint(scriptName_, line) == kWaitContinue) return 0;
    runState_ = kStopped;
    return 2;
}

void TInterpreter::PostDebugNotice(int32_t line, int32_t state) { executer_.PostDebugNotice(scriptName_, line, state); }

// ---- Variables ----

TVariable* TInterpreter::FindVariable(std::u16string_view name) { return symbols_.Find(name); }
TFunctionDecl* TInterpreter::FindFunction(std::u16string_view name) { return functions_.Find(name); }

TVariable* TInterpreter::AddIntVariable(std::u16string name, int32_t value, bool global, bool array) {
    return symbols_.AddIntVariable(std::move(name), value, global, array);
}

TVariable* TInterpreter::AddStringVariable(std::u16string name, std::u16string value, bool global, bool array) {
    return symbols_.AddStringVariable(std::move(name), std::move(value), global, array);
}

// An undefined symbol is ignored, and the same holds for the text setter below.
void TInterpreter::SetIntSymbol(std::u16string_view name, int32_t value, int32_t index) {
    if (TVariable* variable = symbols_.Find(name)) variable->SetIntValue(value, index);
}

void TInterpreter::SetTextSymbol(std::u16string_view name, std::u16string value, int32_t index) {
    if (TVariable* variable = symbols_.Find(name)) variable->SetStringValue(std::move(value), index);
}

void TInterpreter::SetInInt(int32_t value, int32_t index) { SetIntSymbol(u"_IN_", value, index); }
void TInterpreter::SetInText(std::u16string value, int32_t index) { SetTextSymbol(u"_IN_", std::move(value), index); }
void TInterpreter::SetOutInt(int32_t value, int32_t index) { SetIntSymbol(u"_OUT_", value, index); }
void TInterpreter::SetOutText(std::u16string value, int32_t index) { SetTextSymbol(u"_OUT_", std::move(value), index); }

// -1 when _IN_ is not defined, as for _OUT_ below.
int32_t TInterpreter::GetInInt(int32_t index) {
    TVariable* variable = symbols_.Find(u"_IN_");
    return variable ? variable->GetIntValue(index) : -1;
}

// Null when _IN_ is not defined.
std::unique_ptr<TConstant> TInterpreter::GetInValue(int32_t index) {
    TVariable* variable = symbols_.Find(u"_IN_");
    return variable ? variable->Evaluate(index) : nullptr;
}

int32_t TInterpreter::GetOutInt(int32_t index) {
    TVariable* variable = symbols_.Find(u"_OUT_");
    return variable ? variable->GetIntValue(index) : -1;
}

void TInterpreter::SetKvpSymbols(const std::u16string& name, const std::u16string& value, const std::u16string& unit) {
    SetTextSymbol(u"_KVP_NAME_", name, kNoIndex);
    SetTextSymbol(u"_KVP_VALUE_", value, kNoIndex);
    SetTextSymbol(u"_KVP_UNIT_", unit, kNoIndex);
}

// _TEST_FAILED_ is only ever raised. After SetErrorSymbols(2) and then SetErrorSymbols(0), _ERROR_
// is 0 while _TEST_FAILED_ stays 2.
void TInterpreter::SetErrorSymbols(int32_t value) {
    SetIntSymbol(u"_ERROR_", value, kNoIndex);
    if (value != 0) SetIntSymbol(u"_TEST_FAILED_", value, kNoIndex);
}

// Also stores the limit name, which CheckLimit uses. The high-limit setter below does the same.
void TInterpreter::SetLowLimitSymbols(std::u16string_view name, int32_t value) {
    currentLimitName_ = std::u16string(name);
    SetTextSymbol(u"_LIMIT_NAME_", currentLimitName_, kNoIndex);
    SetIntSymbol(u"_LOW_LIMIT_", value, kNoIndex);
}

void TInterpreter::SetHighLimitSymbols(std::u16string_view name, int32_t value) {
    currentLimitName_ = std::u16string(name);
    SetTextSymbol(u"_LIMIT_NAME_", currentLimitName_, kNoIndex);
    SetIntSymbol(u"_HIGH_LIMIT_", value, kNoIndex);
}

// A snapshot taken when the tables are reset. qtxId is -1 without a board driver,
// previousTestsPassed becomes 1 or 0, and the order data is copied under its lock.
PredefinedValues TInterpreter::CurrentValues(int32_t testNumber, int32_t numberOfTests) {
    PredefinedValues v;
    v.testNumber = testNumber;
    v.numberOfTests = numberOfTests;
    v.scriptDirectory = scriptDirectory_;
    v.boardPosition = executer_.GetBoardPosition();
    v.uutType = executer_.GetUutType();
    v.serialNumber = executer_.GetSerialNumberText();
    v.snPrefix = executer_.GetSnPrefix();
    v.snCounter = executer_.GetSnCounter();
    v.snSuffix = executer_.GetSnSuffix();
    v.uutNumber = executer_.GetUutNr();
    v.numberOfUuts = executer_.GetNumOfUuts();
    v.qtxId = hardware_.HasDriver() ? hardware_.GetSerialNumber(0) : -1;
    v.qtxType = hardware_.GetBoardName();
    v.moduleId = hardware_.GetModuleId();
    v.expansionBoardId = hardware_.GetExpansionBoardId();
    v.hexFile = executer_.GetHexFileOfSlot(0);
    v.previousTestsPassed = executer_.PreviousTestsPassed() ? 1 : 0;
    const platform::LocalTime now = platform::Now();
    v.year = now.year;
    v.month = now.month;
    v.day = now.day;
    v.hour = now.hour;
    v.minute = now.minute;
    v.hostName = HostName();
    const TOrderData order = OrderData();
    v.operatorName = order.operatorName;
    v.operatorCode = order.operatorCode;
    v.companyName = order.companyName;
    v.companyCode = order.companyCode;
    v.orderNumber = order.orderNumber;
    v.orderLine = order.orderLine;
    v.orderQuantity = order.quantity;
    return v;
}

// ---- Order data and key-value results ----

int TInterpreter::SetOrderData(const std::u16string& key, const std::u16string& value) {
    // Keys must match exactly, case included. A known key gives 1 and any other key gives 0.
    // OrderQty text that is not a decimal number stores 0.
    std::lock_guard guard(orderLock_);
    std::u16string* const texts[] = {&order_.operatorName, &order_.operatorCode, &order_.companyName,
                                     &order_.companyCode,  &order_.orderNumber,  &order_.orderLine};
    const char16_t* const keys[] = {u"OperatorName", u"OperatorCode", u"CompanyName",
                                    u"CompanyCode",  u"OrderNumber",  u"OrderLine"};
    for (size_t i = 0; i < std::size(keys); ++i) {
        if (key == keys[i]) {
            *texts[i] = value;
            return 1;
        }
    }
    if (key != u"OrderQty") return 0;
    order_.quantity = DecimalOrZero(value);
    return 1;
}

// Returns a copy under the lock, so the caller never sees the texts being changed by another
// thread.
TOrderData TInterpreter::OrderData() const {
    std::lock_guard guard(orderLock_);
    return order_;
}

bool TInterpreter::ReportKeyValue(const std::u16string& name, const std::u16string& value, const std::u16string& unit,
                                  int32_t kind, const std::u16string& text5, const std::u16string& text6) {
    // A second report under the same name replaces the first. The result is true when the host's
    // callback returns non-zero.
    keyValues_[name] = Kvp_t{name, value, unit, kind};
    SetKvpSymbols(name, value, unit);
    return executer_.CallKeyValue(name, value, unit, kind, text5, text6) != 0;
}

// A stored value that is not a decimal number reads as 0 and still counts as found. Quiet lookups
// only return false. Otherwise the missing name is logged and the script is aborted.
bool TInterpreter::FindLimit(std::u16string_view name, int32_t& value, bool quiet) {
    auto it = keyValues_.find(name);
    if (it != keyValues_.end()) {
        value = DecimalOrZero(it->second.value);
        return true;
    }
    value = 0;
    if (!quiet) {
        Log(EngineStrings().Format16(EngineText::kKeyValueUndefined, platform::ToUtf8(name).c_str()), kLogExplain, 0, 0,
            true);
        ReportError(kAbort, result::kMessageLogged, nullptr, u"");
    }
    return false;
}

bool TInterpreter::ReportLimits(const std::u16string& name, bool hasLow, int32_t low, bool hasHigh, int32_t high) {
    bool reported = true;
    // The call is placed before the &&, so the high limit is still reported after the low one has
    // failed. Each entry is stored under name plus "_low" or "_high" with kind 3.
    if (hasLow) reported = ReportKeyValue(name + u"_low", IntToText(low), u"", 3, u"", u"") && reported;
    if (hasHigh) reported = ReportKeyValue(name + u"_high", IntToText(high), u"", 3, u"", u"") && reported;
    return reported;
}

// Example: with V_low 10 and V_high 20, a value of 15 passes and 25 fails. With only V_low stored,
// the missing high side is not checked, though _HIGH_LIMIT_ is set to 0. With neither stored, the
// script is aborted with kLimitUndefined.
bool TInterpreter::CheckLimit(int32_t value, std::u16string_view name) {
    const std::u16string limit(name);
    int32_t high = 0, low = 0;
    const bool hasHigh = FindLimit(limit + u"_high", high, true);
    const bool hasLow = FindLimit(limit + u"_low", low, true);
    SetHighLimitSymbols(limit, high);
    SetLowLimitSymbols(limit, low);
    if (!hasHigh && !hasLow) {
        ReportError(kAbort, result::kLimitUndefined, limit);
        return false;
    }
    currentLimitName_ = limit;
    return (!hasLow || low <= value) && (!hasHigh || value <= high);
}

// Example: GetLowLimit("V") with only V_high stored reports kNoLowLimit. With neither V_low nor
// V_high stored it reports kLimitUndefined.
bool TInterpreter::GetLimit(std::u16string_view name, std::u16string_view first, std::u16string_view second,
                            ResultCode missingFirst, int32_t& value) {
    const std::u16string limit(name);
    if (FindLimit(limit + std::u16string(first), value, true)) return true;
    int32_t other = 0;
    const bool hasOther = FindLimit(limit + std::u16string(second), other, true);
    ReportError(kAbort, hasOther ? missingFirst : result::kLimitUndefined, limit);
    return false;
}

bool TInterpreter::GetLowLimit(std::u16string_view name, int32_t& value) {
    return GetLimit(name, u"_low", u"_high", result::kNoLowLimit, value);
}

bool TInterpreter::GetHighLimit(std::u16string_view name, int32_t& value) {
    return GetLimit(name, u"_high", u"_low", result::kNoHighLimit, value);
}

bool TInterpreter::SetActiveBoard(int32_t board) {
    const int32_t position = executer_.GetBoardPosition();
    // Errors stop counting only when the host has a board position of 1 or more and another
    // specific board is chosen. Example: position 2 with board 3 suppresses counting, while board
    // 2, board -1 or position 0 keep it.
    countSuppressed_ = !(position < 1 || board == -1 || board == position);
    return executer_.CallSetActiveBoard(board) != 0;
}

int TInterpreter::Repair(const std::u16string& text, int32_t value) { return executer_.CallRepair(text, value); }

void TInterpreter::SetInputCallback(InputCallback callback, void* context) {
    std::lock_guard guard(inputLock_);
    inputCallback_ = callback;
    inputContext_ = context;
}

// Under the lock: the callback and its context are one pair, and the
// context cannot be unregistered and freed while a character is on its way.
void TInterpreter::NewInput(uint8_t character) {
    std::lock_guard guard(inputLock_);
    if (inputCallback_) inputCallback_(character, inputContext_);
}

// ---- Dialogs ----

void TInterpreter::ShowCalibration(const TCalibrationSetup& setup) {
    // Only prepares the dialog and marks it pending. It is shown once OpenCalibration or
    // WaitAnswer posts the request to the host. The answer callback sets the host's answer event,
    // and the sampling callback reads the board.
    if (!dialogs_.calibration) return;
    dialogs_.calibration->Setup([this](int32_t answer) { executer_.SetAnswerEvent(answer); },
                                [this](int32_t kind, int32_t channel) { return SampleInput(kind, channel); }, setup);
    pendingDialog_ = kRequestCalibrate;
}

// On the GUI thread, for the calibration dialog: the reading at hand,
// never a wait for the board.
TReading TInterpreter::SampleInput(int32_t inputKind, int32_t channel) {
    // Without a board driver the reading fails with kHwNotSupported.
    if (!hardware_.HasDriver()) return TReading::Failed(kHwNotSupported);
    return inputKind == kCalibrateDigital ? hardware_.TestDigital(channel, TSample::AtHand)
                                          : hardware_.TestAnalog(channel, TSample::AtHand);
}

void TInterpreter::ShowAsk(const TAskSetup& setup) {
    if (!dialogs_.ask) return;
    dialogs_.ask->Setup([this](int32_t answer) { executer_.SetAnswerEvent(answer); }, setup);
    pendingDialog_ = kRequestAsk;
}

void TInterpreter::ShowMessage(const std::u16string& text, const std::u16string& picture) {
    if (!dialogs_.message) return;
    dialogs_.message->Setup(text, picture);
    executer_.PostToHost(kRequestShowMessage);
}

void TInterpreter::HideMessage() {
    if (dialogs_.message) executer_.PostToHost(kRequestHideMessage);
}

// The dialog's request goes out together with the wait, so that the answer
// events are cleared before the operator can answer.
int TInterpreter::WaitAnswer() {
    // Without a pending request the host is not asked, and the answer is kAnswerAborted. Any wait
    // result other than the three answers also maps to aborted.
    const int request = std::exchange(pendingDialog_, 0);
    const int wait = request == 0 ? kWaitAborted : executer_.AskHost(request);
    ApplyPendingAbort();
    switch (wait) {
    case kWaitAnswer1: return kAnswerOkYes;
    case kWaitAnswer2: return kAnswerNoCancel;
    case kWaitAnswer3: return kAnswerTimedOut;
    default: return kAnswerAborted;
    }
}

void TInterpreter::OpenCalibration() {
    // Posts the pending request without waiting, and clears it so that it is not posted a second
    // time.
    if (const int request = std::exchange(pendingDialog_, 0); request != 0) executer_.PostToHost(request);
}

void TInterpreter::CloseCalibration() {
    if (dialogs_.calibration) dialogs_.calibration->Hide();
}

// Defaults for a missing dialog: an ask result of 0, an empty answer, a calibration value of -1,
// Done true and the state cancelled. A loop polling CalibrationDone therefore ends at once without
// a dialog.
int32_t TInterpreter::AskResult() const { return dialogs_.ask ? dialogs_.ask->Result() : 0; }
std::u16string TInterpreter::AskAnswer() const { return dialogs_.ask ? dialogs_.ask->Answer() : u""; }
int32_t TInterpreter::CalibrationResult() const { return dialogs_.calibration ? dialogs_.calibration->Value() : -1; }
void TInterpreter::SetCalibrationValue(int32_t value) {
    if (dialogs_.calibration) dialogs_.calibration->SetValue(value);
}
bool TInterpreter::CalibrationDone() const { return dialogs_.calibration ? dialogs_.calibration->Done() : true; }
int32_t TInterpreter::CalibrationState() const {
    return dialogs_.calibration ? dialogs_.calibration->State() : kCalibrationCancelled;
}

// Runs on the host's GUI thread for each posted code. The board abort stops the hardware before
// the interpreter's own Abort. Codes without a case are ignored.
void TInterpreter::HandleRequest(int code) {
    switch (code) {
    case kRequestCalibrate:
        if (dialogs_.calibration) dialogs_.calibration->Show();
        break;
    case kRequestAsk:
        if (dialogs_.ask) dialogs_.ask->Show();
        break;
    case kRequestAbortBoard:
        hardware_.Abort(true);
        Abort();
        break;
    case kRequestShowMessage:
        if (dialogs_.message) dialogs_.message->Show();
        break;
    case kRequestHideMessage:
        if (dialogs_.message) dialogs_.message->Hide();
        break;
    default: break;
    }
}

}  // namespace calvex
