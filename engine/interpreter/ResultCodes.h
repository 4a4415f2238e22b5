// What each result code makes the error report do.
#pragma once

#include <cstdint>

#include "texts/EngineStrings.h"
#include "values/ResultCode.h"

namespace calvex {

// How the report of one code looks.
enum class MessageForm {
    kFixed,          // the message resource as it is
    kWithText,       // the resource filled with the report's text
    kStatementText,  // the resource filled with the statement's text (ASK)
    kFileOrGeneric,  // with a text: the file message, without: the generic one
    kNone,           // no message and no location (the caller logged its own)
    kLocationOnly,   // no message, only the location
    kInternal,       // the internal-error message
};

struct ResultCodeInfo {
    ResultCode code;
    EngineText resource;   // kNone when the code has no message of its own
    MessageForm form;
    int locationLevel;     // level of the location line
    bool abortsRun;        // moves the run state to aborted whatever the kind
    EngineText alternateResource;  // kFileOrGeneric: message for an empty text
};

// The row of `code`; codes outside the table get the internal-error row.
ResultCodeInfo LookUpResultCode(ResultCode code);

}  // namespace calvex
