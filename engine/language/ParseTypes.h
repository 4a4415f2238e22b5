// The semantic values the grammar's rules hand each other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/Cmd.h"
#include "interpreter/ResultCodes.h"
#include "statements/config/ConfigProgrammerCmd.h"
#include "statements/flow/IfCmd.h"
#include "values/Expression.h"
#include "values/FunctionTable.h"
#include "values/SetOfEnums.h"
#include "values/SetOfValues.h"

namespace calvex::language {

// Where a symbol starts: line and column (from 1) in the script.
struct TSourcePos {
    int32_t line = 0;
    int32_t column = 0;
};

// An expression with the depth of its tree, which the parser bounds so that
// evaluating and deleting it cannot exhaust the stack.
struct TExprValue {
    ExpressionPtr node;
    int32_t depth = 0;

    explicit operator bool() const { return node != nullptr; }
};

struct TArgList {
    ArgumentList arguments;
    int32_t depth = 0;
};

using SetPtr = std::unique_ptr<TSetOfValues>;
using EnumSetPtr = std::unique_ptr<TSetOfEnums>;

// An assignment's target: the variable and its index (none for the whole
// value).
struct TVarTarget {
    std::string name;
    TExprValue index;
};

// A bit or a bit range of MAP; first == last for one bit.
struct TBitRange {
    int32_t first = 0;
    int32_t last = 0;
};

// The failure reaction and message of WAITTX, WAITRX.
struct TElseMessage {
    int32_t mode = kContinue;
    std::string message;
};

// WAITTX, WAITRX after the time-out: the packet count (none for one packet),
// the failure reaction and message.
struct TWaitOptions {
    TExprValue packets;
    TElseMessage reaction;
};

// A field of the serial packet: name, bit (-1 the whole field) and packet
// (-1 unnamed, 1 TX, 2 RX).
struct TFieldRef {
    std::string name;
    int32_t bit = -1;
    int32_t packet = -1;
};

// What follows the head of a TEST statement: the EXPECT condition (none for
// TEST_LIMITS), the failure reaction, the failure message (empty for none)
// and the key-value name and unit.
struct TTestTail {
    TExprValue condition;
    int32_t mode = kContinue;
    std::string message;
    TExprValue kvp;
    TExprValue unit;
};

struct TLogOptions {
    int32_t indent = 0;
    TExprValue record;
};

// The options of CONFIG_PROGRAMMER; RESET and BOOT name digital outputs.
struct TProgrammerOptions {
    int32_t mode = kNormalSequence;
    int32_t supply = 0;
    bool slow = false;
    int32_t serial = 0;
    std::string reset;
    std::string boot;
    int32_t xtal = 0;
};

// ASK after its TYPE: the picture and the time-out (either may be absent)
// and the reaction, ABORT_ALL without ELSE.
struct TAskOptions {
    TExprValue picture;
    TExprValue timeout;
    int32_t mode = kAbortAll;
};

// CALIBRATE's limits: a range, or the name of limits.
struct TCalibrateRange {
    TExprValue low, high;
    TExprValue name;
};

// CALIBRATE's key-value name and unit; both absent without KVP.
struct TCalibrateKvp {
    TExprValue name, unit;
};

// CALIBRATE VAR after its caption.
struct TCalibrateVarTail {
    TExprValue unit, decimals;
    int32_t mode = kContinue;
    TCalibrateKvp kvp;
};

// CALIBRATE VAR up to DO; the block's statements follow.
struct TCalibrateHead {
    std::string variable;
    TCalibrateRange range;
    std::string caption;
    TCalibrateVarTail tail;
};

// RUN's MODE and HIDE: waits by default; HIDE is OFF when not given.
struct TRunOptions {
    bool wait = true;
    TExprValue hide;
};

using IfBranches = std::vector<TIfBranch>;

}  // namespace calvex::language
