// The host may use every layer below it.
#include "values/Expression.h"
