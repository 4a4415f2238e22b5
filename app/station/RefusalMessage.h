// Tells the user, through the prompt service, why the station refused a
// request.
#pragma once

#include "station/Station.h"

// False (after the message) when `refusal` holds one; true when granted.
bool Granted(const Refusal& refusal);
