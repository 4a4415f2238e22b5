// The connected state reaches the executer in the order it changed, on
// every path where a report reads the state another thread changes: the
// tester hardware's own reports beside the scheduler's status record, and
// the fixture's merged record beside each card's.
//
// The interleaving is forced: while the first report is being posted, the
// second change is made and posted on another thread to its end.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "host/TesterHardware.h"
#include "jigbox/Jigbox.h"

namespace calvex::test {
namespace {

// Records the connected state of each status report; the first report
// runs `during` on another thread and waits for it before it is recorded.
class OrderListener : public IHardwareListener {
public:
    void ReportStatus(int32_t connected, int32_t, int32_t, int32_t, const std::u16string&, int32_t, int32_t) override {
        std::function<void()> inject;
        {
            std::lock_guard lock(lock_);
            inject = std::exchange(during_, nullptr);
        }
        if (inject) std::thread(inject).join();
        std::lock_guard lock(lock_);
        connected_.push_back(connected);
    }
    void ReportProgress(const std::u16string&, int32_t) override {}
    void ReportFirmwareNotice(const std::vector<std::u16string>&) override {}
    void WriteLogLine(const std::u16string&, int32_t, int32_t, uint32_t) override {}
    void OnSupplyOverload(int32_t, int32_t) override {}
    void OnUsbVoltageLow(int32_t) override {}
    void OnCoverOpened() override {}
    void OnBoardPlaced(bool) override {}
    void OnBoardInterrupted(const std::u16string&) override {}
    std::u16string GetHexFileOfSlot(int32_t) override { return {}; }
    bool IsBusy() const override { return false; }

    std::vector<int32_t> Connected() {
        std::lock_guard lock(lock_);
        return connected_;
    }

    // Runs during the first report from now on.
    void During(std::function<void()> inject) {
        std::lock_guard lock(lock_);
        during_ = std::move(inject);
    }

private:
    std::function<void()> during_;
    std::mutex lock_;
    std::vector<int32_t> connected_;
};

using Report = std::function<void(TTesterHardware&)>;

struct OrderCase {
    const char* what;
    std::vector<int32_t> codes;  // board-type codes of the entries
    Report first;                // reads the state as it is
    Report second;               // brings the link up
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.what; }

const TQtxDriverCallbacks& Own(TTesterHardware& h) { return h.Callbacks(); }
const TQtxDriverCallbacks& Card(TTesterHardware& h, int position) {
    return *static_cast<TJigbox*>(h.Driver())->GetCard(position)->ReportRecord();
}
void Up(const TQtxDriverCallbacks& c) { c.statusRecord(true, 0, false, 0, u"QTX21", 5, 0x0102, c.context); }

class StatusOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(StatusOrder, TheLastReportHoldsTheLastState) {
    const OrderCase& c = GetParam();
    TesterConfigEntry entries[4] = {};
    for (size_t i = 0; i < c.codes.size(); ++i) entries[i].boardType = c.codes[i];
    OrderListener listener;
    TTesterHardware hardware(listener, entries, false);
    ASSERT_TRUE(hardware.HasDriver());
    listener.During([&] { c.second(hardware); });
    c.first(hardware);
    const std::vector<int32_t> connected = listener.Connected();
    ASSERT_FALSE(connected.empty());
    EXPECT_EQ(1, connected.back()) << ::testing::PrintToString(connected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, StatusOrder,
    ::testing::Values(OrderCase{"ModuleIdBesideTheRecord",
                                {6},
                                [](TTesterHardware& h) { Own(h).statusChanged(7, Own(h).context); },
                                [](TTesterHardware& h) { Up(Own(h)); }},
                      OrderCase{"BoardDetectBesideTheRecord",
                                {6},
                                [](TTesterHardware& h) { Own(h).boardDetectChanged(true, Own(h).context); },
                                [](TTesterHardware& h) { Up(Own(h)); }},
                      OrderCase{"CoverBesideTheRecord",
                                {6},
                                [](TTesterHardware& h) { Own(h).coverState(1, Own(h).context); },
                                [](TTesterHardware& h) { Up(Own(h)); }},
                      OrderCase{"FirmwareBesideTheRecord",
                                {6},
                                [](TTesterHardware& h) { Own(h).firmwareInfo(0, 0, 0x0102, Own(h).context); },
                                [](TTesterHardware& h) { Up(Own(h)); }},
                      OrderCase{"OneCardBesideTheOther",
                                {8, 9},
                                [](TTesterHardware& h) { Up(Card(h, 1)); },
                                [](TTesterHardware& h) { Up(Card(h, 2)); }}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace calvex::test
