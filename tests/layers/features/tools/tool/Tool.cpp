// A tool reaches into the program: the check must refuse it.
#include "base/Base.h"
