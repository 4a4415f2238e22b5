/*
 * One table row per board model, giving its codes, display name, I/O counts and driver maker.
 * BoardModels() exposes the whole table, and BoardModelRow() finds the row for a model. Counts
 * come from each driver's constants, with fixed numbers where the model gives none. Fields not
 * named in a designated initialiser take their defaults.
 */
#include "host/BoardModels.h"

#include "dummy/QtxDummy.h"
#include "jigbox/Jigbox.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"
#include "standalone/Standalone.h"

namespace calvex {
namespace {

// Only the QTX80E row also sets CAN and SPI; QTX80 and QTX80U set UART and I2C alone.
constexpr TBoardCounts kQtx80Counts{.supplies = TQtx80::kSupplies,
                                    .digitalGroups = TQtx80::kGroups,
                                    .digitalInputs = TQtx80::kModel.digitalInputs,
                                    .analogInputs = TQtx80::kAnalogInputs,
                                    .analogOutputs = TQtx80::kAnalogOutputs,
                                    .pwmOutputs = TQtx80::kPwmOutputs,
                                    .counters = TQtx80::kCounters,
                                    .uarts = 1,
                                    .i2c = 1,
                                    .programmerPorts = TQtx80::kModel.programmerPorts};

constexpr TBoardCounts kQtx80eCounts{.supplies = TQtx80e::kSupplies,
                                     .digitalGroups = TQtx80e::kGroups,
                                     .digitalInputs = TQtx80e::kModel.digitalInputs,
                                     .analogInputs = TQtx80e::kAnalogInputs,
                                     .analogOutputs = TQtx80e::kAnalogOutputs,
                                     .pwmOutputs = TQtx80e::kPwmOutputs,
                                     .counters = TQtx80e::kCounters,
                                     .uarts = 1,
                                     .can = 1,
                                     .spi = 1,
                                     .i2c = 1,
                                     .programmerPorts = TQtx80e::kModel.programmerPorts};

constexpr TBoardCounts kQtx80uCounts{.supplies = TQtx80u::kSupplies,
                                     .digitalGroups = TQtx80u::kGroups,
                                     .digitalInputs = TQtx80u::kModel.digitalInputs,
                                     .analogInputs = TQtx80u::kAnalogInputs,
                                     .analogOutputs = TQtx80u::kAnalogOutputs,
                                     .pwmOutputs = TQtx80u::kPwmOutputs,
                                     .counters = TQtx80u::kCounters,
                                     .uarts = 1,
                                     .i2c = 1,
                                     .programmerPorts = TQtx80u::kModel.programmerPorts};

// QTX60 and QTX50 have two programmer ports fixed here rather than taken from their drivers.
constexpr TBoardCounts kQtx60Counts{.supplies = TQtx60::kSupplies,
                                    .digitalGroups = TQtx60::kGroups,
                                    .digitalInputs = TQtx60::kDigitalInputs,
                                    .analogInputs = TQtx60::kAnalogInputs,
                                    .analogOutputs = TQtx60::kAnalogOutputs,
                                    .uarts = 1,
                                    .programmerPorts = 2};

// Mixes constants from the qtx50 namespace with those of the TQtx50 class.
constexpr TBoardCounts kQtx50Counts{.supplies = qtx50::kSupplies,
                                    .digitalGroups = qtx50::kGroups,
                                    .digitalInputs = TQtx50::kDigitalInputs,
                                    .analogInputs = TQtx50::kAnalogInputs,
                                    .analogOutputs = qtx50::kAnalogOutputs,
                                    .uarts = 1,
                                    .programmerPorts = 2};

// The most a fixture carries: one card of each model.
constexpr TBoardCounts kJigboxCounts{.supplies = 3,
                                     .digitalGroups = 5,
                                     .digitalInputs = 15,
                                     .analogInputs = 14,
                                     .analogOutputs = 8,
                                     .uarts = 2,
                                     .rs485 = 1,
                                     .can = 1,
                                     .i2c = 1};

// The fixture's cards take the fixture flag (short labels in a test head).
std::unique_ptr<TQtxDriver> MakeJigbox(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* configuration,
                                       bool fixture) {
    // TJigbox takes the fixture flag before the configuration, unlike the order of this function's
    // own parameters.
    return std::make_unique<TJigbox>(callbacks, fixture, configuration);
}

// One row per model. The dummy row comes last and has no codes: it is what
// every unknown code and every model without a maker gets.
const TBoardModelRow kModels[] = {
    {TBoardModel::Qtx80, u"QTX80", {1, 96}, kQtx80Counts, &MakeDriver<TQtx80>},
    {TBoardModel::Qtx60, u"QTX60", {3, 4}, kQtx60Counts, &MakeDriver<TQtx60>},
    {TBoardModel::Qtx80e, u"QTX80E", {5}, kQtx80eCounts, &MakeDriver<TQtx80e>},
    {TBoardModel::Standalone, u"Standalone", {6}, {}, &MakeDriver<TStandalone>},
    {TBoardModel::Qtx80u, u"QTX80U", {7}, kQtx80uCounts, &MakeDriver<TQtx80u>},
    {TBoardModel::Jigbox, u"Jigbox", {8, 9, 10}, kJigboxCounts, &MakeJigbox},
    {TBoardModel::Qtx50, u"QTX50", {80}, kQtx50Counts, &MakeDriver<TQtx50>},
    {TBoardModel::Dummy, u"Dummy", {}, {}, &MakeDriver<TQtxDummy>},
};

}  // namespace

// The span covers every row, the dummy row included.
std::span<const TBoardModelRow> BoardModels() { return kModels; }

// Linear search by model. A model with no row gets the last row, the dummy one.
const TBoardModelRow& BoardModelRow(TBoardModel model) {
    for (const TBoardModelRow& row : kModels)
        if (row.model == model) return row;
    return kModels[std::size(kModels) - 1];
}

}  // namespace calvex
