#include "host/BoardModels.h"

#include "dummy/QtxDummy.h"
#include "qtx80/Qtx80.h"
#include "standalone/Standalone.h"

namespace calvex {
namespace {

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

// One row per model. The dummy row comes last and has no codes: it is what
// every unknown code and every model without a maker gets.
const TBoardModelRow kModels[] = {
    {TBoardModel::Qtx80, u"QTX80", {1, 96}, kQtx80Counts, &MakeDriver<TQtx80>},
    {TBoardModel::Qtx60, u"QTX60", {3, 4}, {}, nullptr},
    {TBoardModel::Qtx80e, u"QTX80E", {5}, {}, nullptr},
    {TBoardModel::Standalone, u"Standalone", {6}, {}, &MakeDriver<TStandalone>},
    {TBoardModel::Qtx80u, u"QTX80U", {7}, {}, nullptr},
    {TBoardModel::Jigbox, u"Jigbox", {8, 9, 10}, {}, nullptr},
    {TBoardModel::Qtx50, u"QTX50", {80}, {}, nullptr},
    {TBoardModel::Dummy, u"Dummy", {}, {}, &MakeDriver<TQtxDummy>},
};

}  // namespace

std::span<const TBoardModelRow> BoardModels() { return kModels; }

const TBoardModelRow& BoardModelRow(TBoardModel model) {
    for (const TBoardModelRow& row : kModels)
        if (row.model == model) return row;
    return kModels[std::size(kModels) - 1];
}

}  // namespace calvex
