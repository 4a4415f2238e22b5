// Tells the user, through the prompt service, why the station refused a
// request.
#pragma once

#include "station/Station.h"

// False (after the message) when `refusal` holds one; true when granted.
bool Granted(const Refusal& refusal);
// True when no test runs on the station's engine, or when the person
// agreed to abort the running test and it has ended and been logged, or
// when the run ended on its own while the question was open.
bool AgreeToEndRunningTest(TStation& station);
// Whether the station's engine may be closed now: any refusal is shown, and
// a running test ends first when the person agrees.
bool AgreeToCloseEngine(TStation& station);
