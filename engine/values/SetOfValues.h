// A set of values a FOR statement walks. Each get operation writes its
// out-argument and returns true, or returns false when there is no value.
#pragma once

#include <cstdint>
#include <string>

namespace calvex {

class TSetOfValues {
public:
    virtual ~TSetOfValues() = default;
    virtual bool IsString() = 0;
    virtual bool GetFirstInt(int32_t& out) = 0;
    virtual bool GetFirstString(std::u16string& out) = 0;
    virtual bool GetNextInt(int32_t& out) = 0;
    virtual bool GetNextString(std::u16string& out) = 0;
    virtual bool GetLastInt(int32_t& out) = 0;
    virtual bool GetLastString(std::u16string& out) = 0;
    // False for a walk that never ends by itself (a range whose step is 0
    // or less); a FOR loop still ends on abort, filling an array would not.
    virtual bool Advances() { return true; }
};

}  // namespace calvex
