/*
 * Gives the parser's grammar actions their semantic side. Statements are run at once, returned to
 * be collected, or run and dropped, depending on the parse mode. An open-block stack holds the
 * line where each block opens. Names are checked against the interpreter's variables and the map
 * table, and expression trees are built with a depth bound. Every parse or line error is formatted
 * with the scanner's state, logged, and reported to the interpreter as an abort.
 */
#include "language/ParseContext.h"

#include <algorithm>

#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"
#include "values/DualOperandExpression.h"
#include "values/FunctionCall.h"
#include "values/MapTable.h"
#include "values/SingleOperandCondition.h"
#include "values/ValueRange.h"
#include "values/VariableReference.h"

namespace calvex::language {

TParseContext::TParseContext(TInterpreter& interpreter, TScanState& scan, std::string fileName, TParseMode mode)
    : interpreter_(interpreter), scan_(scan), fileName_(std::move(fileName)), mode_(mode) {}

bool TParseContext::Stopped() const { return interpreter_.IsStopped(); }

// ---- Statements ----

CmdPtr TParseContext::Emit(CmdPtr statement) {
    // When RunsAtOnce holds, the statement runs now and nullptr tells the caller there is nothing
    // to keep. Otherwise the caller collects the statement.
    if (!statement || !RunsAtOnce()) return statement;
    statement->Execute(0);
    return nullptr;
}

CmdPtr TParseContext::EmitDeclaration(CmdPtr statement) {
    if (!statement || RunsAtOnce()) return Emit(std::move(statement));
    // In ParseOnly and MapCommands modes a declaration is also run now, so the names it declares
    // exist for the checks on later lines. The statement is still returned.
    if (mode_ != TParseMode::Execute) statement->Execute(0);
    return statement;
}

CmdPtr TParseContext::EmitMap(CmdPtr statement) {
    // Only MapCommands mode runs map statements during the parse and then drops them.
    if (!statement || mode_ != TParseMode::MapCommands) return Emit(std::move(statement));
    statement->Execute(0);
    return nullptr;
}

// ---- Blocks ----

void TParseContext::OpenBlock(const TSourcePos& where) {
    blockLines_.push_back(where.line);
    // The error fires only when Depth() is exactly one past kMaxBlockDepth.
    if (Depth() == kMaxBlockDepth + 1) ParseErrorAt(where, EngineStrings().Text(EngineText::kBlocksTooDeep));
}

int32_t TParseContext::CloseBlock() {
    // A close with no open block answers the scanner's current line.
    if (blockLines_.empty()) return scan_.line;
    const int32_t line = blockLines_.back();
    blockLines_.pop_back();
    return line;
}

// ---- Names ----

std::string TParseContext::CheckVariable(std::string name) {
    // The name is returned even when it is unknown, so parsing can go on after the error.
    if (!interpreter_.FindVariable(platform::ToUtf16(name)))
        LineError(EngineStrings().Format16(EngineText::kUnknownVariable, name.c_str()));
    return name;
}

std::string TParseContext::CheckMap(std::string name) {
    // A map passes if it is in the map table or was declared earlier in this parse.
    if (!MapTable().Find(platform::ToUtf16(name)) && !declaredMaps_.contains(name))
        LineError(EngineStrings().Format16(EngineText::kUnknownMap, name.c_str()));
    return name;
}

void TParseContext::DeclareMap(const std::string& name) {
    // Declared names are remembered only in ParseOnly mode.
    if (mode_ == TParseMode::ParseOnly) declaredMaps_.insert(name);
}

void TParseContext::BeginDeclaration(const TSourcePos& where) {
    // Variables may be declared only outside every block.
    if (!blockLines_.empty()) ParseErrorAt(where, EngineStrings().Text(EngineText::kTopLevelVariables));
}

void TParseContext::DeclareLoopVariable(const std::string& name) {
    if (Stopped()) return;
    const std::u16string name16 = platform::ToUtf16(name);
    // An unknown loop variable is created as an integer with the value 0. Nothing is added once
    // the run is stopped.
    if (!interpreter_.FindVariable(name16)) interpreter_.AddIntVariable(name16, 0, false, false);
}

void TParseContext::WordForVariable() { ParseError(EngineStrings().Text(EngineText::kVariableSign)); }

void TParseContext::WordForMap() { ParseError(EngineStrings().Text(EngineText::kMapSign)); }

// ---- Values ----

TExprValue TParseContext::Bounded(ExpressionPtr node, int32_t depth) {
    if (depth <= kMaxExpressionDepth) return {std::move(node), depth};
    // Only the first expression that is too deep is reported in this context.
    if (!depthReported_) {
        depthReported_ = true;
        ParseError(EngineStrings().Text(EngineText::kExpressionTooDeep));
    }
    // The tree stops growing here, so nothing deeper is ever built.
    return {std::make_unique<TConstant>(0), 1};
}

TExprValue TParseContext::Constant(int32_t value) { return {std::make_unique<TConstant>(value), 1}; }

TExprValue TParseContext::Constant(const std::string& text) {
    return {std::make_unique<TConstant>(platform::ToUtf16(text)), 1};
}

TExprValue TParseContext::Reference(std::string name, TExprValue index, int32_t bit) {
    // Depth counts the nodes on the longest path. Example: in a+(b*c), each leaf is 1, b*c is 2
    // and the sum is 3.
    const int32_t depth = index.depth + 1;
    return Bounded(std::make_unique<TVariableReference>(interpreter_, platform::ToUtf16(name), std::move(index.node),
                                                        bit),
                   depth);
}

TExprValue TParseContext::Dual(TExprValue left, int32_t code, TExprValue right) {
    const int32_t depth = std::max(left.depth, right.depth) + 1;
    return Bounded(std::make_unique<TDualOperandExpression>(std::move(left.node), code, std::move(right.node)), depth);
}

TExprValue TParseContext::Single(int32_t code, TExprValue operand) {
    const int32_t depth = operand.depth + 1;
    return Bounded(std::make_unique<TSingleOperandCondition>(interpreter_, code, std::move(operand.node)), depth);
}

TExprValue TParseContext::Call(std::string name, TArgList arguments) {
    const int32_t depth = arguments.depth + 1;
    return Bounded(
        std::make_unique<TFunctionCall>(interpreter_, platform::ToUtf16(name), std::move(arguments.arguments)),
        depth);
}

SetPtr TParseContext::Range(TExprValue first, TExprValue last, TExprValue step) {
    return std::make_unique<TValueRange>(std::move(first.node), std::move(last.node), std::move(step.node));
}

EnumSetPtr TParseContext::Enumeration(TExprValue first) { return std::make_unique<TSetOfEnums>(std::move(first.node)); }

void TParseContext::AddToEnumeration(TSetOfEnums& set, TExprValue element) { set.Add(std::move(element.node)); }

// An empty value evaluates to 0.
int32_t TParseContext::EvaluateNow(TExprValue value) { return value ? value.node->GetIntValue(kNoIndex) : 0; }

// ---- Errors ----

void TParseContext::ParseError(const std::string& message) { ReportParseError(scan_.SymbolColumn(), message); }

void TParseContext::ParseErrorAt(const TSourcePos& where, const std::string& message) {
    // The given column is used only when the position is on the scanner's current line; otherwise
    // the column of the current symbol is used.
    ReportParseError(where.line == scan_.line ? where.column : scan_.SymbolColumn(), message);
}

void TParseContext::ReportParseError(int32_t column, const std::string& message) {
    std::string line = scan_.lineText;
    // Tabs become single blanks so that the "^" marker lines up under the reported column.
    std::replace(line.begin(), line.end(), '\t', ' ');
    StopWith(EngineStrings().Format(EngineText::kParseError, line.c_str(), column, "^", fileName_.c_str(), scan_.line, column,
                              message.c_str()));
}

void TParseContext::LineError(const std::u16string& message) {
    StopWith(EngineStrings().Format(EngineText::kLineError, scan_.line, platform::ToUtf8(message).c_str()));
}

void TParseContext::StopWith(const std::string& text) {
    interpreter_.Log(platform::ToUtf16(text), kLogExplain, 0, 0, false);
    // The text is already logged, so the error is reported with no message of its own and an empty
    // text.
    interpreter_.ReportError(kAbort, result::kSuccess, nullptr, u"");
}

}  // namespace calvex::language
