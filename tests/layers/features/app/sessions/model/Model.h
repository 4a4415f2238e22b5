// The feature's widget-free core.
#pragma once
