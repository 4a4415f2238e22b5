// What the tester hardware reports to its owner, the test executer. The
// calls come from the driver's threads and must not block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace calvex {

class IHardwareListener {
public:
    virtual ~IHardwareListener() = default;
    virtual void ReportStatus(int32_t connected, int32_t moduleId, int32_t placed, int32_t cover,
                              const std::u16string& boardName, int32_t serial, int32_t firmware) = 0;
    virtual void ReportProgress(const std::u16string& text, int32_t value) = 0;
    // The block telling the operator about the board's firmware.
    virtual void ReportFirmwareNotice(const std::vector<std::u16string>& lines) = 0;
    virtual void WriteLogLine(const std::u16string& text, int32_t kind, int32_t value, uint32_t tick) = 0;
    virtual void OnSupplyOverload(int32_t supply, int32_t milliamperes) = 0;
    virtual void OnUsbVoltageLow(int32_t fixtureType) = 0;
    virtual void OnCoverOpened() = 0;
    virtual void OnBoardPlaced(bool placed) = 0;
    // The board lost its link or was reset; `text` names the head and what
    // happened. A run in progress must not pass.
    virtual void OnBoardInterrupted(const std::u16string& text) = 0;
    virtual std::u16string GetHexFileOfSlot(int32_t slot) = 0;
    virtual bool IsBusy() const = 0;
};

}  // namespace calvex
