// The board models the engine knows, one row each: the model's name, the
// board-type codes that select it, what the board has, and the function
// that makes its driver. DriverFactory reads nothing else.
//
// Adding a model: write its driver folder under drivers/, then fill in its
// row in BoardModels.cpp (codes, counts, MakeDriver<TYourDriver>). A row
// without a maker is a model whose driver is not built yet; its codes get
// the dummy driver.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/QtxDriver.h"

namespace calvex {

enum class TBoardModel { Qtx80, Qtx60, Qtx80e, Standalone, Qtx80u, Jigbox, Qtx50, Dummy };

// What a model's board carries, as the windows and statements count it.
struct TBoardCounts {
    int32_t supplies = 0;
    int32_t digitalGroups = 0;
    int32_t digitalInputs = 0;
    int32_t analogInputs = 0;
    int32_t analogOutputs = 0;
    int32_t pwmOutputs = 0;
    int32_t counters = 0;
    int32_t uarts = 0;
    int32_t rs485 = 0;
    int32_t can = 0;
    int32_t spi = 0;
    int32_t i2c = 0;
    int32_t programmerPorts = 0;
    int32_t testHeads = 0;
};

// The fixture flag only matters to models with test heads.
using TDriverMakerFn = std::unique_ptr<TQtxDriver> (*)(const TQtxDriverCallbacks* callbacks,
                                                       const TesterConfigEntry* configuration, bool fixture);

template <class Driver>
std::unique_ptr<TQtxDriver> MakeDriver(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* configuration,
                                       bool /*fixture*/) {
    return std::make_unique<Driver>(callbacks, configuration);
}

// Code 0 never selects a model (it asks for a probe), so it fills unused
// places of `codes`.
inline constexpr size_t kMaxCodesPerModel = 4;

struct TBoardModelRow {
    TBoardModel model;
    std::u16string_view name;
    std::array<int32_t, kMaxCodesPerModel> codes;
    TBoardCounts counts;
    TDriverMakerFn make;  // null: not built yet
};

// Every model, the dummy last.
std::span<const TBoardModelRow> BoardModels();

// The row of `model`; every model has one.
const TBoardModelRow& BoardModelRow(TBoardModel model);

}  // namespace calvex
