// The core reaches up into its screens: the check must refuse it.
#include "sessions/Screen.h"
