/*
 * Binds a call to its declaration when it is built, and evaluates by calling that declaration. An
 * unknown name or a wrong argument count is logged and reported with kLocationOnly and kAbort at
 * construction. An unbound call evaluates to the integer 0 and is never a string.
 */
#include "values/FunctionCall.h"

#include "platform/Text.h"
#include "values/Reporting.h"
#include "values/ResultCode.h"

namespace calvex {

TFunctionCall::TFunctionCall(ScriptServices& interpreter, std::u16string name, ArgumentList arguments)
    : TExpression(NodeKind::FunctionCall),
      name_(std::move(name)),
      arguments_(std::move(arguments)),
      declaration_(interpreter.FindFunction(name_)) {
    // The name is formatted into the messages as UTF-8.
    const std::string name8 = platform::ToUtf8(name_);
    if (!declaration_) {
        ReportMessage(&interpreter, result::kLocationOnly, kAbort, EngineText::kUnknownFunction, name8.c_str());
        return;
    }
    // A count mismatch is only reported; the declaration stays bound, so Evaluate still calls it
    // with the given arguments.
    if (declaration_->ParameterCount() != arguments_.size())
        ReportMessage(&interpreter, result::kLocationOnly, kAbort, EngineText::kParameterCount,
                      static_cast<int>(declaration_->ParameterCount()), name8.c_str(),
                      static_cast<int>(arguments_.size()));
}

std::unique_ptr<TConstant> TFunctionCall::Evaluate(int32_t) {
    if (!declaration_) return std::make_unique<TConstant>(0);
    return declaration_->Call(arguments_);
}

// Both getters call the function again on every read.
int32_t TFunctionCall::GetIntValue(int32_t index) { return Evaluate(index)->GetIntValue(index); }

std::u16string TFunctionCall::GetStringValue(int32_t index) { return Evaluate(index)->GetStringValue(index); }

bool TFunctionCall::IsString() { return declaration_ && declaration_->ResultType() == ValueType_t::String; }

}  // namespace calvex
