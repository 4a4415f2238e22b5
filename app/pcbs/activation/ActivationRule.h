// When a PCB can be activated: at least one test head is required and a
// board of every required type is present.
#pragma once

#include <vector>

#include "controllers/discovery/ControllerConfiguration.h"

bool CanActivate(const std::vector<int>& requiredTypes, const ControllerConfiguration& present);
