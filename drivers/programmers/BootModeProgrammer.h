// TBootModeProgrammer: a device programmed through its serial boot loader
// over one UART channel of the board, with two board outputs wired to the
// device's reset and boot-select inputs. The line exchange lives here.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Event.h"

namespace calvex {

class TQtxDriver;
class THexFileReader;

// One output bit of the board: group and bit number.
struct TOutputBit {
    int32_t group = 0;
    int32_t bit = 0;
};

class TBootModeProgrammer {
public:
    static constexpr int32_t kReplySize = 200;
    static constexpr int32_t kLineTimeoutMs = 1000;

    TBootModeProgrammer(int32_t word, TQtxDriver* driver, int32_t uartChannel, TOutputBit reset, TOutputBit boot);
    virtual ~TBootModeProgrammer();
    TBootModeProgrammer(const TBootModeProgrammer&) = delete;
    TBootModeProgrammer& operator=(const TBootModeProgrammer&) = delete;

    virtual int32_t Program(const std::string& fileName) = 0;
    virtual int32_t Connect() = 0;
    virtual int32_t ResetAndRun() = 0;

    // Ends a pause or a read in progress and every later one of this run.
    void Abort();
    void ClearAbort() { aborted_.store(false); }

protected:
    // A pause the abort cuts short: 0, or -4 when aborted.
    int32_t Wait(uint32_t ms);
    // Reads one line and compares it: 0 equal, -5 different, or the read's code.
    int32_t ExpectLine(std::string_view text, int32_t ms = kLineTimeoutMs);
    // Reads up to `capacity` bytes, one line at most: 0 or the read's code.
    int32_t ReadLine(std::string* line, int32_t ms = kLineTimeoutMs, int32_t capacity = kReplySize);
    int32_t Send(std::string_view text);
    int32_t Flush();
    int32_t SetOutput(TOutputBit output, int32_t value);
    bool Aborted() const { return aborted_.load(); }

    TQtxDriver* driver_;
    int32_t uartChannel_;
    TOutputBit reset_;
    TOutputBit boot_;
    int32_t partIndex_ = -1;
    std::unique_ptr<THexFileReader> image_;

private:
    int32_t word_;
    platform::Event wait_{false, false};
    std::atomic<bool> aborted_{false};
};

}  // namespace calvex
