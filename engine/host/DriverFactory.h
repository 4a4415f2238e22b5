// Which board driver a board-type code gets. The model table names the
// driver each code is meant for; the availability table says what is built
// today, so a model without its driver yet gets the dummy.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/QtxDriver.h"

namespace calvex {

enum class TBoardModel { Qtx80, Qtx60, Qtx80e, Standalone, Qtx80u, Jigbox, Qtx50, Dummy };

// The model for a board-type code (any unknown code: Dummy).
TBoardModel ModelOfBoardType(int32_t code);

// The model whose driver is actually created for `model`.
TBoardModel AvailableModel(TBoardModel model);

std::unique_ptr<TQtxDriver> CreateDriver(int32_t boardType, const TQtxDriverCallbacks* callbacks,
                                         const TesterConfigEntry* configuration);

// Tests put their own driver in place of the table's choice; empty in the
// product.
using DriverMaker = std::function<std::unique_ptr<TQtxDriver>(int32_t boardType, const TQtxDriverCallbacks* callbacks,
                                                              const TesterConfigEntry* configuration)>;
DriverMaker& DriverOverride();

}  // namespace calvex
