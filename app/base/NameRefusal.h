// What the person is told when a name breaks the rule for names: what was
// refused (a script name, a PCB name, ...) and why.
#pragma once

#include <QString>

#include "base/PcbFolder.h"

enum class NamedThing { kScript, kPcb, kScriptDirectory, kFile };

// Why the name was refused, as the end of a sentence ("is too long (...)").
QString NameFaultText(NamedThing thing, NameFault fault);

// A typed name: "The specified script name ... .\nPlease enter another value."
QString TypedNameRefusal(NamedThing thing, NameFault fault);
// A name that was stored, read from an archive or taken from a log line,
// quoted, since the person did not type it: "The script name '..' ...".
QString NamedRefusal(NamedThing thing, const QString& name, NameFault fault);

// The two refusals in an error box.
void ShowTypedNameRefused(NamedThing thing, NameFault fault);
void ShowNameRefused(NamedThing thing, const QString& name, NameFault fault);
