/*
 * Loads the VISA library named in the settings and looks up its entry points once, when the object
 * is built. Each vi wrapper calls its bound function, or answers kErrorInvalidObject when that
 * function is null, so callers test statuses only and never test pointers. The channel can
 * therefore hold a TVisaDll even when no library is installed, and Loaded tells it why every call
 * would fail.
 */
#include "channels/VisaDll.h"

#include "platform/Settings.h"

namespace calvex {

namespace {
// Used only when neither settings scope names a library.
constexpr const char* kDefaultVisaLibrary = "libvisa.so";
}

std::string VisaLibraryName() {
    auto& settings = platform::Settings::Instance();
    std::string name;
    for (auto scope : {platform::SettingsScope::User, platform::SettingsScope::Machine})
        if (settings.Read(scope, kVisaSettingsPath, kVisaLibraryValue, name) && !name.empty()) return name;
    return kDefaultVisaLibrary;
}

// library_ is declared before the function pointers, so it is loaded before any Bind runs; a
// missing library or symbol leaves that pointer null.
TVisaDll::TVisaDll(const std::string& libraryName)
    : library_(libraryName),
      openDefaultRm_(Bind<visa::OpenDefaultRmFn>("viOpenDefaultRM")),
      open_(Bind<visa::OpenFn>("viOpen")),
      close_(Bind<visa::CloseFn>("viClose")),
      read_(Bind<visa::ReadFn>("viRead")),
      write_(Bind<visa::WriteFn>("viWrite")),
      terminate_(Bind<visa::TerminateFn>("viTerminate")),
      setAttribute_(Bind<visa::SetAttributeFn>("viSetAttribute")) {}

visa::ViStatus TVisaDll::viOpenDefaultRM(visa::ViSession* session) const {
    // Every wrapper follows this shape: a null entry point returns kErrorInvalidObject and leaves
    // the output arguments untouched.
    return openDefaultRm_ ? openDefaultRm_(session) : visa::kErrorInvalidObject;
}

visa::ViStatus TVisaDll::viOpen(visa::ViSession manager, const char* resource, visa::ViUInt32 accessMode,
                                visa::ViUInt32 openTimeout, visa::ViSession* session) const {
    return open_ ? open_(manager, resource, accessMode, openTimeout, session) : visa::kErrorInvalidObject;
}

visa::ViStatus TVisaDll::viClose(visa::ViSession object) const {
    return close_ ? close_(object) : visa::kErrorInvalidObject;
}

visa::ViStatus TVisaDll::viRead(visa::ViSession session, unsigned char* buffer, visa::ViUInt32 count,
                                visa::ViUInt32* returned) const {
    return read_ ? read_(session, buffer, count, returned) : visa::kErrorInvalidObject;
}

visa::ViStatus TVisaDll::viWrite(visa::ViSession session, const unsigned char* buffer, visa::ViUInt32 count,
                                 visa::ViUInt32* returned) const {
    return write_ ? write_(session, buffer, count, returned) : visa::kErrorInvalidObject;
}

visa::ViStatus TVisaDll::viTerminate(visa::ViSession object, visa::ViUInt16 degree, visa::ViUInt32 job) const {
    return terminate_ ? terminate_(object, degree, job) : visa::kErrorInvalidObject;
}

visa::ViStatus TVisaDll::viSetAttribute(visa::ViSession object, visa::ViAttr attribute, visa::ViAttrState state) const {
    return setAttribute_ ? setAttribute_(object, attribute, state) : visa::kErrorInvalidObject;
}

}  // namespace calvex
