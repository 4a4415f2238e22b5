#include "host/DriverFactory.h"

#include "dummy/QtxDummy.h"
#include "qtx80/Qtx80.h"
#include "standalone/Standalone.h"

namespace calvex {

TBoardModel ModelOfBoardType(int32_t code) {
    switch (code) {
    case 1: case 96: return TBoardModel::Qtx80;
    case 3: case 4: return TBoardModel::Qtx60;
    case 5: return TBoardModel::Qtx80e;
    case 6: return TBoardModel::Standalone;
    case 7: return TBoardModel::Qtx80u;
    case 8: case 9: case 10: return TBoardModel::Jigbox;
    case 80: return TBoardModel::Qtx50;
    default: return TBoardModel::Dummy;
    }
}

// The one place that says which model drivers exist. Models whose driver is
// not built yet run on the dummy: every hardware statement then answers
// "not supported" instead of the engine refusing to open.
TBoardModel AvailableModel(TBoardModel model) {
    switch (model) {
    case TBoardModel::Standalone: return TBoardModel::Standalone;
    case TBoardModel::Qtx80: return TBoardModel::Qtx80;
    case TBoardModel::Qtx60:      // not built yet
    case TBoardModel::Qtx80e:     // not built yet
    case TBoardModel::Qtx80u:     // not built yet
    case TBoardModel::Jigbox:     // not built yet
    case TBoardModel::Qtx50:      // not built yet
    case TBoardModel::Dummy: return TBoardModel::Dummy;
    }
    return TBoardModel::Dummy;
}

std::unique_ptr<TQtxDriver> CreateDriver(int32_t boardType, const TQtxDriverCallbacks* callbacks,
                                         const TesterConfigEntry* configuration) {
    if (const DriverMaker& maker = DriverOverride()) return maker(boardType, callbacks, configuration);
    const TBoardModel model = AvailableModel(ModelOfBoardType(boardType));
    if (model == TBoardModel::Standalone) return std::make_unique<TStandalone>(callbacks, configuration);
    if (model == TBoardModel::Qtx80) return std::make_unique<TQtx80>(callbacks, configuration);
    return std::make_unique<TQtxDummy>(callbacks, configuration);
}

DriverMaker& DriverOverride() {
    static DriverMaker maker;
    return maker;
}

}  // namespace calvex
