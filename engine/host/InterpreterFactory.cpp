/*
 * A function-local static, so the factory is shared process-wide and stays empty until assigned.
 */
#include "host/InterpreterFactory.h"

namespace calvex {

InterpreterFactory& DefaultInterpreterFactory() {
    static InterpreterFactory factory;
    return factory;
}

}  // namespace calvex
