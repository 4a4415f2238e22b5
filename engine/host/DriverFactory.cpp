#include "host/DriverFactory.h"

#include <algorithm>

namespace calvex {

TBoardModel ModelOfBoardType(int32_t code) {
    if (code == 0) return TBoardModel::Dummy;
    for (const TBoardModelRow& row : BoardModels())
        if (std::ranges::find(row.codes, code) != row.codes.end()) return row.model;
    return TBoardModel::Dummy;
}

// A model without its driver yet runs on the dummy: every hardware statement
// then answers "not supported" instead of the engine refusing to open.
TBoardModel AvailableModel(TBoardModel model) { return BoardModelRow(model).make ? model : TBoardModel::Dummy; }

namespace {

// The driver's window, when the screens are linked in and can make one here.
std::unique_ptr<TQtxDriver> WithWindow(std::unique_ptr<TQtxDriver> driver, void* owner) {
    if (driver && DriverWindowMaker() != nullptr)
        if (std::unique_ptr<TDriverWindow> window = DriverWindowMaker()(*driver, owner))
            driver->AttachWindow(std::move(window));
    return driver;
}

}  // namespace

std::unique_ptr<TQtxDriver> CreateDriver(int32_t boardType, const TQtxDriverCallbacks* callbacks,
                                         const TesterConfigEntry* configuration, bool fixture, void* owner) {
    if (const DriverMaker& maker = DriverOverride())
        return WithWindow(maker(boardType, callbacks, configuration), owner);
    const TBoardModelRow& row = BoardModelRow(AvailableModel(ModelOfBoardType(boardType)));
    return WithWindow(row.make(callbacks, configuration, fixture), owner);
}

DriverMaker& DriverOverride() {
    static DriverMaker maker;
    return maker;
}

}  // namespace calvex
