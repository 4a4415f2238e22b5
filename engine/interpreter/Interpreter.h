// TInterpreter: the one script interpreter of an engine. The executer hands
// it each script of a run; it parses and runs the script on the worker
// thread and owns what lives for a script: symbols and functions, the
// key-value store and its limits, the open channels, the dialogs, the
// breakpoints and the run state every statement consults.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "interpreter/Breakpoints.h"
#include "interpreter/ChannelRegistry.h"
#include "interpreter/ResultCodes.h"
#include "interpreter/ScriptDialogs.h"
#include "interpreter/ScriptHardware.h"
#include "interpreter/ScriptHost.h"
#include "interpreter/ScriptInterpreter.h"
#include "interpreter/ScriptParser.h"
#include "platform/Event.h"
#include "platform/SoundPlayer.h"
#include "values/FunctionTable.h"
#include "values/PredefinedSymbols.h"
#include "values/ScriptServices.h"
#include "values/SymbolTable.h"

namespace calvex {

class TCmd;
class TBoundaryScan;
class TPortCommunication;

struct Kvp_t {
    std::u16string name;
    std::u16string value;
    std::u16string unit;
    int32_t kind = 0;
};

struct TOrderData {
    std::u16string operatorName, operatorCode, companyName, companyCode, orderNumber, orderLine;
    int32_t quantity = 0;
};

using InputCallback = void (*)(int character, void* context);

class TInterpreter final : public IScriptInterpreter, public ScriptServices, private PredefinedSymbolProvider {
public:
    TInterpreter(IScriptHost& executer, IScriptHardware& hardware, ScriptParserFactory parser,
                 ScriptDialogFactory dialogs = nullptr);
    ~TInterpreter() override;

    // ---- IScriptInterpreter (worker thread unless said) ----
    int ParseScript(const std::u16string& path, bool reset, TParseMode mode, int testNumber, int testCount) override;
    void Reset(bool full) override;
    void BeginRun() override;
    void CloseAllChannels(bool all) override;
    void Abort() override;                      // any thread
    void NewInput(uint8_t character) override;  // host thread
    int SetOrderData(const std::u16string& key, const std::u16string& value) override;
    void HandleRequest(int code) override;  // host thread
    void ReportHardwareError(const std::u16string& text) override;
    bool BoardDetectionActive() const override { return boardDetection_.load(); }
    void AddBreakpoint(const std::u16string& file, int line) override { BreakpointCommand(2, file, line); }
    void RemoveBreakpoint(const std::u16string& file, int line) override { BreakpointCommand(3, file, line); }
    void ClearBreakpoints() override { BreakpointCommand(4, u"", 0); }
    void BreakpointCommand(int32_t command, std::u16string_view text, int32_t line);  // host thread

    bool IsStopped() const { return runState_ != kRunning; }
    int32_t RunState() const { return runState_; }
    int32_t GetErrorCount() const { return errorCount_; }
    // How many failures the value model has reported (an operand that could
    // not be evaluated); a statement compares it with its count at its start.
    uint64_t ValueFailures() const { return valueFailures_; }
    IScriptHardware& GetTesterHardware() const { return hardware_; }
    // The line the scanner is on, for the statements being built.
    int32_t ParserLine() const;
    // The line of the statement being executed (0: none); the old one back.
    int32_t SwapExecutingLine(int32_t line) { return std::exchange(executingLine_, line); }
    const std::u16string& ScriptName() const { return scriptName_; }
    const std::u16string& ScriptDirectory() const { return scriptDirectory_; }
    // The folder of the running script, as a path ("." for a bare name).
    const std::string& ScriptFolder() const { return scriptFolder_; }
    // A file the script names (picture, sound) beside the script: its path
    // when it can be read, else nothing.
    std::optional<std::string> FindScriptFile(std::u16string_view name) const;
    // The player of PLAY_SOUND, made when first asked for.
    platform::SoundPlayer& Sounds();

    // ---- Services for statements (worker thread) ----
    // `fileLine`: the line of the file `text` names that the fault is on, else 0.
    void ReportError(int32_t kind, ResultCode code, const TCmd* statement, std::u16string_view text,
                     int32_t fileLine = 0);
    bool Log(std::u16string_view text, int level, int32_t value, uint32_t tick, bool expand);
    // kWaitElapsed when the whole time passed, kWaitAborted when interrupted.
    int WaitMs(uint32_t ms);
    // 0 to run the statement, 2 to skip it (aborted or stopped at a breakpoint).
    int CheckBreakpoint(const TCmd& statement);
    // The same for a line a statement spans beyond its first (an ELIF).
    int CheckBreakpointAt(int32_t line);
    // Text mode (bytes null) or raw mode; the result is the length, 0 on failure.
    int ExpandString(std::u16string& text, bool raw, std::vector<uint8_t>* bytes);
    TVariable* AddIntVariable(std::u16string name, int32_t value, bool global, bool array);
    TVariable* AddStringVariable(std::u16string name, std::u16string value, bool global, bool array);
    TSymbolTable& Symbols() { return symbols_; }

    bool ReportKeyValue(const std::u16string& name, const std::u16string& value, const std::u16string& unit,
                        int32_t kind, const std::u16string& text5, const std::u16string& text6);
    bool FindLimit(std::u16string_view name, int32_t& value, bool quiet);
    bool ReportLimits(const std::u16string& name, bool hasLow, int32_t low, bool hasHigh, int32_t high);
    // False when the host refused the board or has no callback for it.
    bool SetActiveBoard(int32_t board);
    int Repair(const std::u16string& text, int32_t value);
    // Null unregisters; it returns once a character being handed over has
    // been delivered, so the context may then go.
    void SetInputCallback(InputCallback callback, void* context);
    TOrderData OrderData() const;
    const std::map<std::u16string, Kvp_t, std::less<>>& KeyValues() const { return keyValues_; }

    // The category of the last statement run (TEST statements read it).
    int32_t LastCategory() const { return lastCategory_; }
    void SetLastCategory(int32_t category) { lastCategory_ = category; }
    const std::u16string& CurrentLimitName() const { return currentLimitName_; }
    void ClearCurrentLimitName() { currentLimitName_.clear(); }
    void SetBoardDetectionFlag(bool on) { boardDetection_.store(on); }
    platform::Event& AbortEvent() { return abortEvent_; }

    // Predefined variables; index -1 is no element. Missing variables are
    // skipped (setters) or give -1 / null (getters).
    void SetInInt(int32_t value, int32_t index);
    void SetInText(std::u16string value, int32_t index);
    int32_t GetInInt(int32_t index);
    std::unique_ptr<TConstant> GetInValue(int32_t index);
    void SetOutInt(int32_t value, int32_t index);
    void SetOutText(std::u16string value, int32_t index);
    int32_t GetOutInt(int32_t index);
    void SetKvpSymbols(const std::u16string& name, const std::u16string& value, const std::u16string& unit);
    void SetErrorSymbols(int32_t value);

    // Channel registries by the script's channel number (worker thread; the
    // host's Abort walks them under their locks). Add: -2 for a number below
    // 1, 24 when it is taken, else 0 and the registry owns the channel. Get:
    // null for a number not registered. Close: -2 for a number not
    // registered, else 0 (the channel is closed and deleted).
    TChannelRegistry& TcpChannels() { return tcp_; }
    TChannelRegistry& ComChannels() { return com_; }
    TChannelRegistry& VisaChannels() { return visa_; }
    TChannelRegistry& BoundaryScanControllers() { return boundaryScan_; }
    int32_t AddTcpChannel(int32_t slot, std::unique_ptr<TScriptChannel> channel);
    int32_t AddComChannel(int32_t slot, std::unique_ptr<TScriptChannel> channel);
    int32_t AddVisaChannel(int32_t slot, std::unique_ptr<TScriptChannel> channel);
    TPortCommunication* GetTcpChannel(int32_t slot) const;
    TPortCommunication* GetComChannel(int32_t slot) const;
    TPortCommunication* GetVisaChannel(int32_t slot) const;
    int32_t CloseTcpChannel(int32_t slot) { return tcp_.Close(slot); }
    int32_t CloseComChannel(int32_t slot) { return com_.Close(slot); }
    int32_t CloseVisaChannel(int32_t slot) { return visa_.Close(slot); }
    // A number already configured gives 28.
    int32_t AddBoundaryScanChannel(int32_t slot, std::unique_ptr<TScriptChannel> controller);
    TBoundaryScan* GetBoundaryScanChannel(int32_t slot) const;
    int32_t CloseBoundaryScanChannel(int32_t slot) { return boundaryScan_.Close(slot); }
    // True once an abort has been asked for in this run (any thread).
    bool AbortRequested() const { return abortFlag_.load(); }

    // Dialog requests: fill the dialog; ASK and CALIBRATE post their request
    // in WaitAnswer, the message box at once.
    void ShowCalibration(const TCalibrationSetup& setup);
    void ShowAsk(const TAskSetup& setup);
    void ShowMessage(const std::u16string& text, const std::u16string& picture);
    void HideMessage();
    // Posts the pending ASK or CALIBRATE request and waits: the dialog's
    // answer (kAnswerOkYes, kAnswerNoCancel, kAnswerTimedOut), or
    // kAnswerAborted when the run was aborted or no dialog was asked.
    int WaitAnswer();
    // Posts the pending CALIBRATE request without waiting (CALIBRATE VAR).
    void OpenCalibration();
    // Takes the calibration dialog down (any thread).
    void CloseCalibration();
    int32_t AskResult() const;
    std::u16string AskAnswer() const;
    int32_t CalibrationResult() const;
    void SetCalibrationValue(int32_t value);
    bool CalibrationDone() const;
    int32_t CalibrationState() const;

    // ---- ScriptServices ----
    void Log(std::u16string_view text, int level) override;
    void ReportError(int kind, int code, std::u16string_view text) override;
    TVariable* FindVariable(std::u16string_view name) override;
    TFunctionDecl* FindFunction(std::u16string_view name) override;
    bool CheckLimit(int32_t value, std::u16string_view name) override;
    bool GetLowLimit(std::u16string_view name, int32_t& value) override;
    bool GetHighLimit(std::u16string_view name, int32_t& value) override;
    void SetLowLimitSymbols(std::u16string_view name, int32_t value) override;
    void SetHighLimitSymbols(std::u16string_view name, int32_t value) override;
    int ExpandString(std::u16string& text) override;

private:
    PredefinedValues CurrentValues(int32_t testNumber, int32_t numberOfTests) override;
    void SetScriptPath(const std::u16string& path);
    void ClearTables(bool allSymbols);
    void ResetScriptTables(int testNumber, int testCount);
    bool OpenScript(const std::u16string& path, std::string& text);
    void LogBanner(const std::u16string& path);
    void PostDebugNotice(int32_t line, int32_t state);
    void ApplyPendingAbort();
    int32_t ScriptResult() const;
    bool GetLimit(std::u16string_view name, std::u16string_view first, std::u16string_view second,
                  ResultCode missingFirst, int32_t& value);
    void SetIntSymbol(std::u16string_view name, int32_t value, int32_t index);
    TReading SampleInput(int32_t inputKind, int32_t channel);
    void SetTextSymbol(std::u16string_view name, std::u16string value, int32_t index);

    IScriptHardware& hardware_;
    IScriptHost& executer_;
    TScriptDialogs dialogs_;
    std::mutex inputLock_;  // velNewInput calls from the host's thread
    InputCallback inputCallback_ = nullptr;
    void* inputContext_ = nullptr;
    std::unique_ptr<platform::SoundPlayer> sounds_;
    TChannelRegistry tcp_, com_, visa_, boundaryScan_;
    std::map<std::u16string, Kvp_t, std::less<>> keyValues_;
    int32_t errorCount_ = 0;
    uint64_t valueFailures_ = 0;
    int32_t executingLine_ = 0;
    bool countSuppressed_ = false;
    int32_t runState_ = kRunning;
    std::u16string scriptName_;
    std::u16string scriptNameLower_;
    std::u16string scriptDirectory_;
    std::string scriptFolder_;
    std::atomic<bool> boardDetection_{true};
    mutable std::mutex orderLock_;  // velSetKey writes from the host's thread
    TOrderData order_;
    int pendingDialog_ = 0;
    TSymbolTable symbols_;
    TFunctionTable functions_;
    TParseMode parseMode_ = TParseMode::Execute;
    int32_t lastCategory_ = 0;
    std::u16string currentLimitName_;
    TBreakpoints breakpoints_;
    // Set by Abort from any thread; the worker applies the report when it
    // next looks, so the host never writes the worker's tables.
    std::atomic<bool> abortFlag_{false};
    std::atomic<bool> abortReported_{false};
    platform::Event abortEvent_{false, false};
    std::unique_ptr<IScriptParser> parser_;
};

}  // namespace calvex
