// TVisaDll: the VISA library bound at run time, so that the engine loads
// and runs on machines without one; only the VISA channel then fails. Each
// wrapper checks its entry point: a library that is missing, or lacks the
// function, answers kErrorInvalidObject without calling anything.
#pragma once

#include <string>

#include "channels/VisaTypes.h"
#include "platform/DynamicLibrary.h"

namespace calvex {

// Where the VISA library's name is set: the program's settings, value
// "VisaLibrary" (user, then machine-wide); "libvisa.so" without one.
inline constexpr const char* kVisaSettingsPath = "Software\\Marnox\\Ordwin\\Settings\\";
inline constexpr const char* kVisaLibraryValue = "VisaLibrary";
std::string VisaLibraryName();

class TVisaDll {
public:
    explicit TVisaDll(const std::string& libraryName);

    bool Loaded() const { return library_.Loaded(); }

    visa::ViStatus viOpenDefaultRM(visa::ViSession* session) const;
    visa::ViStatus viOpen(visa::ViSession manager, const char* resource, visa::ViUInt32 accessMode,
                          visa::ViUInt32 openTimeout, visa::ViSession* session) const;
    visa::ViStatus viClose(visa::ViSession object) const;
    visa::ViStatus viRead(visa::ViSession session, unsigned char* buffer, visa::ViUInt32 count,
                          visa::ViUInt32* returned) const;
    visa::ViStatus viWrite(visa::ViSession session, const unsigned char* buffer, visa::ViUInt32 count,
                           visa::ViUInt32* returned) const;
    visa::ViStatus viTerminate(visa::ViSession object, visa::ViUInt16 degree, visa::ViUInt32 job) const;
    visa::ViStatus viSetAttribute(visa::ViSession object, visa::ViAttr attribute, visa::ViAttrState state) const;

private:
    template <class Fn>
    Fn Bind(const char* name) const {
        return reinterpret_cast<Fn>(library_.Symbol(name));
    }

    platform::DynamicLibrary library_;
    visa::OpenDefaultRmFn openDefaultRm_;
    visa::OpenFn open_;
    visa::CloseFn close_;
    visa::ReadFn read_;
    visa::WriteFn write_;
    visa::TerminateFn terminate_;
    visa::SetAttributeFn setAttribute_;
};

}  // namespace calvex
