// TVisa: a script channel to a measuring instrument through the VISA
// library. It has no receiver: Read asks the instrument directly.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "channels/PortCommunication.h"
#include "channels/VisaDll.h"

namespace calvex {

class TVisa final : public TPortCommunication {
public:
    // How long a write may take.
    static constexpr visa::ViUInt32 kWriteTimeoutMs = 10000;

    // Binds the library named by the settings (VisaLibraryName).
    TVisa();
    explicit TVisa(const std::string& libraryName);
    ~TVisa() override;

    // 0; kVisaMissing without the library; kVisaOpenFailed when no resource
    // manager or instrument session opens; kAborted. Lines then end with LF
    // on sending and CR or LF on reading.
    int32_t Open(const std::string& resource);
    // Any thread: also ends the instrument's running I/O.
    void Abort() override;
    // 0 or kVisaSendFailed.
    int32_t Send(const uint8_t* data, int32_t length) override;
    // One read of the instrument (the expected length plays no part): 0 with
    // the trailing CR and LF stripped (one byte stays), kTimeout, kAborted or
    // kVisaReadFailed. A time-out of 0 waits without limit. A message longer
    // than the buffer is read in parts: the next read goes on with it. A read
    // that timed out or was aborted after part of a message leaves the rest
    // of that message to be read and dropped first by the next read, unless a
    // Send comes between.
    int32_t Read(uint32_t timeoutMs, uint8_t* buffer, int32_t& count, int32_t expected) override;

private:
    // Reads and drops what is left of an unfinished message: kOk once its
    // end is read, else the read's result.
    int32_t SkipMessageRest(visa::ViSession session);

    TVisaDll dll_;
    std::string resource_;
    visa::ViSession manager_ = 0;
    std::atomic<visa::ViSession> session_{0};
    bool skipMessage_ = false;  // engine thread
    bool inMessage_ = false;    // engine thread: the last read gave a message's part
};

}  // namespace calvex
