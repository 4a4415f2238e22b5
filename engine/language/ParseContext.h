// The parser's state during one parse, and the services the grammar's
// actions share: running or keeping the statements built, block depth,
// name checks, value nodes and the parse-error reports.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "interpreter/ScriptInterpreter.h"
#include "language/ParseTypes.h"
#include "language/ScanState.h"

namespace calvex {
class TInterpreter;
}

namespace calvex::language {

class TParseContext final : public TScanErrorSink {
public:
    // Bounds that keep evaluation and deletion of what a script builds off
    // deep recursion.
    static constexpr int32_t kMaxExpressionDepth = 500;
    static constexpr int32_t kMaxBlockDepth = 100;

    TParseContext(TInterpreter& interpreter, TScanState& scan, std::string fileName, TParseMode mode);

    TInterpreter& Interpreter() const { return interpreter_; }
    TParseMode Mode() const { return mode_; }
    bool Stopped() const;

    // ---- Statements ----
    // A new statement of type T, or null once the interpreter has stopped.
    template <typename T, typename... Args>
    CmdPtr Build(Args&&... args) {
        if (Stopped()) return nullptr;
        return std::make_unique<T>(&interpreter_, std::forward<Args>(args)...);
    }
    // A reduced statement: run at once and dropped at the top level of an
    // executed script, otherwise handed to the enclosing list.
    CmdPtr Emit(CmdPtr statement);
    // VAR also runs when the statements are only kept, so that the names it
    // declares are known to the checks of the statements after it.
    CmdPtr EmitDeclaration(CmdPtr statement);
    // MAP runs (and is dropped) in the map-command mode wherever it stands.
    CmdPtr EmitMap(CmdPtr statement);

    // ---- Blocks (FOR, IF, WHILE, CALIBRATE VAR) ----
    void OpenBlock(const TSourcePos& where);
    // Returns the line the block opened on.
    int32_t CloseBlock();
    int32_t Depth() const { return static_cast<int32_t>(blockLines_.size()); }

    // ---- Names ----
    // A variable used: reported when the symbol table does not hold it.
    std::string CheckVariable(std::string name);
    // A map name used: reported when no MAP defined it.
    std::string CheckMap(std::string name);
    void DeclareMap(const std::string& name);
    // VAR met: it is allowed at the top level only.
    void BeginDeclaration(const TSourcePos& where);
    // The FOR variable is created (an integer, 0) when it does not exist.
    void DeclareLoopVariable(const std::string& name);
    // A WORD where a variable or a map name belongs.
    void WordForVariable();
    void WordForMap();

    // ---- Values ----
    TExprValue Constant(int32_t value);
    TExprValue Constant(const std::string& text);
    TExprValue Reference(std::string name, TExprValue index, int32_t bit);
    TExprValue Dual(TExprValue left, int32_t code, TExprValue right);
    TExprValue Single(int32_t code, TExprValue operand);
    TExprValue Call(std::string name, TArgList arguments);
    SetPtr Range(TExprValue first, TExprValue last, TExprValue step);
    EnumSetPtr Enumeration(TExprValue first);
    void AddToEnumeration(TSetOfEnums& set, TExprValue element);
    // Evaluated once while parsing (LOG's RECORD).
    int32_t EvaluateNow(TExprValue value);

    // ---- Errors ----
    // A grammar or scanner error at the scanner's position.
    void ParseError(const std::string& message);
    // The same with the caret at `where` when it is on the current line.
    void ParseErrorAt(const TSourcePos& where, const std::string& message);
    // A name error: "Parse error in line %d: %s".
    void LineError(const std::u16string& message);
    void ScanError(const char* message) override { ParseError(message); }

private:
    bool RunsAtOnce() const { return blockLines_.empty() && mode_ == TParseMode::Execute; }
    TExprValue Bounded(ExpressionPtr node, int32_t depth);
    void ReportParseError(int32_t column, const std::string& message);
    // Logs the finished error text and stops the script.
    void StopWith(const std::string& text);

    TInterpreter& interpreter_;
    TScanState& scan_;
    std::string fileName_;
    TParseMode mode_;
    std::vector<int32_t> blockLines_;
    // Names of the MAPs a syntax check has read: they run in no mode but the
    // map-command mode, so the table alone would not know them.
    std::set<std::string, std::less<>> declaredMaps_;
    bool depthReported_ = false;
};

}  // namespace calvex::language
