// A value that reaches up into the host: the layer check must refuse it.
#include "host/TestExecuter.h"
