// A screen may use its own core and the base.
#include "base/Base.h"
#include "sessions/model/Model.h"
