// What the person is told when a name breaks the rule for names: what was
// refused (a script name, a PCB name, ...) and why.
#pragma once

#include <QString>

#include "base/PcbFolder.h"

enum class NamedThing { kScript, kPcb, kScriptDirectory, kFile };

// Why the name was refused, as the end of a sentence ("is too long (...)").
QString NameFaultText(NamedThing thing, NameFault fault);

// Both refusals show the name quoted, as typed or read (a long one shortened
// in its middle), so that a space at its end or an empty name shows.
// A typed name: "The specified script name '..' ... .\nPlease enter another value."
QString TypedNameRefusal(NamedThing thing, const QString& name, NameFault fault);
// A name that was stored, read from an archive or taken from a log line:
// "The script name '..' ...".
QString NamedRefusal(NamedThing thing, const QString& name, NameFault fault);

// The two refusals in an error box.
void ShowTypedNameRefused(NamedThing thing, const QString& name, NameFault fault);
void ShowNameRefused(NamedThing thing, const QString& name, NameFault fault);
