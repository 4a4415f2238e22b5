// A screen that uses another screen which uses it back: the check must refuse the pair.
#include "sessions/Pane.h"
