// Uses the screen that uses it.
#pragma once
#include "sessions/Screen.h"
