// Matching received bytes against a template written in the script, and
// capturing parts of them into script variables in the same single pass:
//   c        the byte c (only characters below 256 can match)
//   ?        any one byte
//   *c       skips bytes up to the first c; a '*' that ends the template
//            accepts everything after it
//   \f \n \r \t, \xHH, \c   the escapes: a control byte, a hex byte, c itself
//   #name#, #name:c#       a capture with format d (default), x, b, f, s
//   #name:rN#, #name:rNo#  N raw bytes (default 1), o = m most significant
//                          first (default), any other letter least first
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace calvex {

// What the matcher reaches beyond itself: the script's variables and the
// calling statement's log.
class MatchServices {
public:
    virtual ~MatchServices() = default;
    // False when no variable has that name.
    virtual bool StoreInt(std::u16string_view name, int32_t value) = 0;
    virtual bool StoreText(std::u16string_view name, std::u16string value) = 0;
    // One message line of the match; it may quote received bytes, so it is
    // logged as it stands.
    virtual void LogMessage(std::u16string_view text) = 0;
};

// channel::kOk when the bytes match; channel::kStringMismatch when the
// template ended with bytes left (the caller reports it); channel::
// kMessageLogged after a mismatch, a template error or a captured number
// that does not fit its variable's signed 32 bits (x, b and r: 32 bits),
// whose lines are logged here. Captures made before a failure keep their
// values; a number is never stored cut.
int32_t MatchReceivedString(std::u16string_view pattern, std::span<const uint8_t> received, MatchServices& services);

}  // namespace calvex
