// A board model's window on its driver and simulated board, for the tests
// that put the same hand operation to several models' windows in one table.
#pragma once

#include <memory>
#include <utility>

#include "BoardWindowFixture.h"
#include "SimRigs.h"

namespace calvex::test {

// The window goes with its driver, before the board.
class WindowRig : public WindowHands {
public:
    // `Driver` is the rig's driver as its window takes it; `row` what else
    // the window's constructor takes.
    template <class Window, class Driver, class... Row>
    static std::unique_ptr<WindowRig> Open(std::unique_ptr<Rig> rig, const Row&... row) {
        std::unique_ptr<WindowRig> opened(new WindowRig(std::move(rig)));
        auto& driver = static_cast<Driver&>(opened->rig_->Driver());
        EXPECT_TRUE(driver.LinkOpen());
        auto window = std::make_unique<Window>(driver, row...);
        opened->Hold(window.get(), &opened->rig_->Packets());
        driver.AttachWindow(std::move(window));
        return opened;
    }
    const Wire& Packets() const { return rig_->Packets(); }

private:
    explicit WindowRig(std::unique_ptr<Rig> rig) : rig_(std::move(rig)) {}
    std::unique_ptr<Rig> rig_;
};

}  // namespace calvex::test
