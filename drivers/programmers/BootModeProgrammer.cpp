/*
 * Base for a programmer that talks to a device's boot loader over one UART channel of the driver,
 * with reset and boot outputs and an abort flag that another thread may set. Every helper except
 * Flush checks the flag before its driver call. The reading helpers check it again afterwards, so
 * a subclass's chain of calls stops with kHwAborted at its next step once Abort runs.
 */
#include "programmers/BootModeProgrammer.h"

#include "base/QtxDriver.h"
#include "programmers/HexFileReader.h"

namespace calvex {

TBootModeProgrammer::TBootModeProgrammer(int32_t word, TQtxDriver* driver, int32_t uartChannel, TOutputBit reset,
                                         TOutputBit boot)
    : driver_(driver), uartChannel_(uartChannel), reset_(reset), boot_(boot), word_(word) {}

TBootModeProgrammer::~TBootModeProgrammer() = default;

void TBootModeProgrammer::Abort() {
    aborted_.store(true);
    wait_.Set();
}

// The event is cleared before the pause and the flag is read again afterwards, so an Abort that
// lands during the pause returns kHwAborted.
int32_t TBootModeProgrammer::Wait(uint32_t ms) {
    if (Aborted()) return kHwAborted;
    wait_.Reset();
    wait_.Wait(ms);
    return Aborted() ? kHwAborted : kHwOk;
}

int32_t TBootModeProgrammer::ReadLine(std::string* line, int32_t ms, int32_t capacity) {
    if (Aborted()) return kHwAborted;
    uint8_t buffer[kReplySize];
    // `count` goes in as the room to fill, capped at the 200-byte buffer, and comes back as the
    // number of bytes read.
    int32_t count = std::min(capacity, kReplySize);
    const ThwError_t r = driver_->UartRead(uartChannel_, ms, buffer, &count, 0);
    if (Aborted()) return kHwAborted;
    if (r != kHwOk) return r;
    line->assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
    return kHwOk;
}

int32_t TBootModeProgrammer::ExpectLine(std::string_view text, int32_t ms) {
    std::string line;
    if (const int32_t r = ReadLine(&line, ms); r != kHwOk) return r;
    return line == text ? kHwOk : kHwBadValue;
}

int32_t TBootModeProgrammer::Send(std::string_view text) {
    if (Aborted()) return kHwAborted;
    return driver_->UartWrite(uartChannel_, reinterpret_cast<const uint8_t*>(text.data()),
                              static_cast<int32_t>(text.size()), kLineTimeoutMs);
}

int32_t TBootModeProgrammer::Flush() { return driver_->UartFlush(uartChannel_); }

int32_t TBootModeProgrammer::SetOutput(TOutputBit output, int32_t value) {
    if (Aborted()) return kHwAborted;
    return driver_->SetDigital(output.group, output.bit, output.bit, value, true);
}

}  // namespace calvex
