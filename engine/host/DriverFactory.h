// Which board driver a board-type code gets, read from the board-model
// table (host/BoardModels.h): the model a code is meant for, and whether
// that model's driver is built, else the dummy.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/QtxDriver.h"
#include "host/BoardModels.h"

namespace calvex {

// The model for a board-type code (any unknown code: Dummy).
TBoardModel ModelOfBoardType(int32_t code);

// The model whose driver is actually created for `model`.
TBoardModel AvailableModel(TBoardModel model);

// `owner` is the host's widget the driver's window may show its controls in.
std::unique_ptr<TQtxDriver> CreateDriver(int32_t boardType, const TQtxDriverCallbacks* callbacks,
                                         const TesterConfigEntry* configuration, bool fixture = false,
                                         void* owner = nullptr);

// Tests put their own driver in place of the table's choice; empty in the
// product.
using DriverMaker = std::function<std::unique_ptr<TQtxDriver>(int32_t boardType, const TQtxDriverCallbacks* callbacks,
                                                              const TesterConfigEntry* configuration)>;
DriverMaker& DriverOverride();

}  // namespace calvex
