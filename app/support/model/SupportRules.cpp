/*
 * Implements the page's widget-free rules: the field checks, the button states derived from them,
 * the request mail as text, and the ticket address with the login filled in. The fields stay
 * UTF-16 throughout and are converted to UTF-8 only where they become bytes of the mail or the
 * address.
 */
#include "support/model/SupportRules.h"

#include <algorithm>

#include "platform/Text.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The unreserved characters of URI syntax; PercentEncode encodes every other byte.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

bool SerialNumberValid(std::u16string_view serial) {
    // The two-character prefix is compared as text, but since all ten characters are digits this
    // matches numeric order: "1399999999" fails, while "1400000000" and "9000000000" pass.
    return serial.size() == 10 && std::all_of(serial.begin(), serial.end(), IsDigit) &&
           serial.substr(0, 2) >= std::u16string_view(u"14");
}

bool EmailAddressValid(std::u16string_view address) {
    // Only the listed characters are looked for; no other form of an address is checked.
    return !address.empty() && address.find_first_of(u"\r\n, \t") == std::u16string_view::npos;
}

UserDataState ValidateUserData(const UserDataFields& fields, bool locked) {
    UserDataState state;
    // Names are only checked for being non-empty, and the company name is never checked.
    state.firstNameOk = !fields.firstName.empty();
    state.familyNameOk = !fields.familyName.empty();
    state.emailOk = EmailAddressValid(fields.emailAddress);
    state.serialOk = SerialNumberValid(fields.serialNumber);
    state.loginPresent = !fields.userName.empty() && !fields.password.empty();
    // Register hides only when the details are locked and a login is present; e.g. locked with an
    // empty password still shows Register.
    state.registerVisible = !(locked && state.loginPresent);
    state.ticketVisible = state.loginPresent;
    // The lock does not affect enabling; it acts only through visibility.
    state.registerEnabled = state.firstNameOk && state.familyNameOk && state.emailOk && state.serialOk;
    return state;
}

std::string RegistrationMailBody(std::string_view programName, std::string_view version, const UserDataFields& fields) {
    std::string body;
    // Appends the text and then CR LF, so every line, the last one included, ends with CR LF.
    auto line = [&body](std::string_view text) {
        body += text;
        body += kCrLf;
    };
    line(std::string(programName) + " " + std::string(version));
    line("Requester: " + platform::ToUtf8(fields.firstName) + " " + platform::ToUtf8(fields.familyName));
    if (!fields.companyName.empty()) line("Company:   " + platform::ToUtf8(fields.companyName));
    line("E-mail:    " + platform::ToUtf8(fields.emailAddress));
    line("Serial no: " + platform::ToUtf8(fields.serialNumber));
    return body;
}

std::string RegistrationMail(std::string_view programName, std::string_view version, std::string_view helpdeskAddress,
                             const UserDataFields& fields) {
    const std::string program(programName);
    const std::string helpdesk(helpdeskAddress);
    std::string mail;
    mail += "From: " + program + " <" + helpdesk + ">\r\n";
    mail += "To: <" + helpdesk + ">\r\n";
    mail += "Cc: <" + platform::ToUtf8(fields.emailAddress) + ">\r\n";
    mail += "Subject: Request for " + program + " support login\r\n";
    mail += "MIME-Version: 1.0\r\n";
    mail += "Content-Type: text/plain; charset=UTF-8\r\n";
    // The empty line that separates the headers from the body.
    mail += kCrLf;
    mail += RegistrationMailBody(programName, version, fields);
    return mail;
}

std::string PercentEncode(std::u16string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // Encodes the UTF-8 bytes, so a non-ASCII character becomes several %XX groups; "a b" becomes
    // "a%20b".
    for (unsigned char c : platform::ToUtf8(text)) {
        if (IsUnreserved(c)) {
            encoded += char(c);
        } else {
            encoded += '%';
            // High nibble first, then low, in upper-case hex: a space (0x20) gives "%20".
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
    }
    return encoded;
}

std::optional<std::string> TicketAddress(std::string_view addressTemplate, std::u16string_view userName,
                                         std::u16string_view password) {
    // The scheme check is case-sensitive.
    if (!addressTemplate.starts_with("https://") && !addressTemplate.starts_with("http://")) return std::nullopt;
    const size_t first = addressTemplate.find("%s");
    // second stays npos when there is no first, so the next test rejects a template with no "%s",
    // with one "%s", and with a third.
    const size_t second = first == std::string_view::npos ? first : addressTemplate.find("%s", first + 2);
    if (second == std::string_view::npos || addressTemplate.find("%s", second + 2) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string address(addressTemplate.substr(0, first));
    address += PercentEncode(userName);
    address += addressTemplate.substr(first + 2, second - first - 2);
    address += PercentEncode(password);
    address += addressTemplate.substr(second + 2);
    return address;
}
