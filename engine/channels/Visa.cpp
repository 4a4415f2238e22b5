#include "channels/Visa.h"

#include <algorithm>
#include <vector>

#include "channels/ChannelResults.h"
#include "channels/EolMode.h"

namespace calvex {

namespace {

bool IsLineEnd(uint8_t byte) { return byte == 10 || byte == 13; }

bool EndsMessage(visa::ViStatus status) { return status == visa::kSuccess || status == visa::kSuccessTermChar; }

bool OnlyLineEnds(const uint8_t* bytes, visa::ViUInt32 count) {
    for (visa::ViUInt32 i = 0; i < count; ++i)
        if (!IsLineEnd(bytes[i])) return false;
    return true;
}

}  // namespace

TVisa::TVisa() : TVisa(VisaLibraryName()) {}

TVisa::TVisa(const std::string& libraryName) : dll_(libraryName) {}

TVisa::~TVisa() {
    Close();
    if (const visa::ViSession session = session_.exchange(0)) dll_.viClose(session);
    if (manager_) dll_.viClose(manager_);
}

int32_t TVisa::Open(const std::string& resource) {
    if (!dll_.Loaded()) return channel::kVisaMissing;
    if (Aborted()) return channel::kAborted;
    if (dll_.viOpenDefaultRM(&manager_) != visa::kSuccess || manager_ == 0) {
        manager_ = 0;
        return channel::kVisaOpenFailed;
    }
    resource_ = resource;
    visa::ViSession session = 0;
    if (dll_.viOpen(manager_, resource_.c_str(), 0, 0, &session) != visa::kSuccess) return channel::kVisaOpenFailed;
    session_.store(session);
    // An abort that came while the session opened has nothing to terminate.
    if (Aborted()) return channel::kAborted;
    SetEolMode(kEolLfRxAny);
    return channel::kOk;
}

void TVisa::Abort() {
    TPortCommunication::Abort();
    if (const visa::ViSession session = session_.load()) dll_.viTerminate(session, 0, 0);
}

int32_t TVisa::Send(const uint8_t* data, int32_t length) {
    // A request's answer is a message of its own.
    skipMessage_ = false;
    inMessage_ = false;
    const std::vector<uint8_t> bytes = Outgoing(data, length);
    if (bytes.empty()) return channel::kOk;
    const visa::ViSession session = session_.load();
    dll_.viSetAttribute(session, visa::kAttrTimeoutValue, kWriteTimeoutMs);
    visa::ViUInt32 written = 0;
    dll_.viWrite(session, bytes.data(), static_cast<visa::ViUInt32>(bytes.size()), &written);
    return written < bytes.size() ? channel::kVisaSendFailed : channel::kOk;
}

int32_t TVisa::Read(uint32_t timeoutMs, uint8_t* buffer, int32_t& count, int32_t) {
    const visa::ViUInt32 capacity = count > 0 ? static_cast<visa::ViUInt32>(count) : 0;
    count = 0;
    if (Aborted()) return channel::kAborted;
    const visa::ViSession session = session_.load();
    // The instrument gets the time-out as written: 0 asks it not to wait.
    if (dll_.viSetAttribute(session, visa::kAttrTimeoutValue, timeoutMs) != visa::kSuccess)
        return channel::kVisaReadFailed;
    if (const int32_t skipped = SkipMessageRest(session); skipped != channel::kOk) return skipped;
    visa::ViUInt32 returned = 0;
    visa::ViStatus status = visa::kSuccess;
    // A part that ended just before its message's end-of-line bytes leaves
    // only them: they end that message and are no message of their own.
    do {
        status = dll_.viRead(session, buffer, capacity, &returned);
    } while (inMessage_ && EndsMessage(status) && OnlyLineEnds(buffer, std::min(returned, capacity)));
    inMessage_ = status == visa::kSuccessMaxCount;
    const bool cut = status == visa::kErrorTimeout || status == visa::kErrorAbort;
    // The rest of a message cut by a time-out or an abort is no message of
    // its own; one that filled the buffer is read on by the next read.
    skipMessage_ = cut && returned > 0;
    if (status == visa::kErrorTimeout) return channel::kTimeout;
    if (status == visa::kErrorAbort) return channel::kAborted;
    if (!EndsMessage(status) && status != visa::kSuccessMaxCount) return channel::kVisaReadFailed;
    if (returned > capacity) returned = capacity;  // a library that overstates its count
    while (returned > 1 && IsLineEnd(buffer[returned - 1])) --returned;
    count = static_cast<int32_t>(returned);
    return channel::kOk;
}

int32_t TVisa::SkipMessageRest(visa::ViSession session) {
    uint8_t scratch[256];
    while (skipMessage_) {
        visa::ViUInt32 returned = 0;
        const visa::ViStatus status = dll_.viRead(session, scratch, sizeof scratch, &returned);
        if (status == visa::kErrorTimeout) return channel::kTimeout;
        if (status == visa::kErrorAbort) return channel::kAborted;
        if (EndsMessage(status))
            skipMessage_ = false;
        else if (status != visa::kSuccessMaxCount)
            return channel::kVisaReadFailed;
    }
    return channel::kOk;
}

}  // namespace calvex
