// The rules of the support registration page without widgets: which fields
// pass, what the buttons show, the request mail and the ticket address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct UserDataFields {
    std::u16string firstName;
    std::u16string familyName;
    std::u16string companyName;
    std::u16string emailAddress;
    std::u16string serialNumber;
    std::u16string userName;
    std::u16string password;
};

// Ten digits from "14" up.
bool SerialNumberValid(std::u16string_view serial);
// One address: not empty, and no CR, LF, comma or blank that could add a
// second recipient or a mail header.
bool EmailAddressValid(std::u16string_view address);

struct UserDataState {
    bool firstNameOk = false;
    bool familyNameOk = false;
    bool emailOk = false;
    bool serialOk = false;
    bool loginPresent = false;
    bool registerVisible = false;
    bool ticketVisible = false;
    bool registerEnabled = false;

    // The login hint is shown exactly when Register is.
    bool LoginHintVisible() const { return registerVisible; }
};

UserDataState ValidateUserData(const UserDataFields& fields, bool locked);

// Where the request goes; all of it comes from the settings.
struct SupportEndpoint {
    std::string smtpHost;
    int smtpPort = 587;
    std::string helpdeskAddress;
    std::string password;
    std::string ticketAddressTemplate;

    // Registration needs the server, the helpdesk's address and its password.
    bool MailSetUp() const { return !smtpHost.empty() && !helpdeskAddress.empty() && !password.empty(); }
};

// The request's body: one line each, CR LF ends each line; the company
// line only when a company is given.
std::string RegistrationMailBody(std::string_view programName, std::string_view version, const UserDataFields& fields);
// The whole message: headers, an empty line, the body.
std::string RegistrationMail(std::string_view programName, std::string_view version, std::string_view helpdeskAddress,
                             const UserDataFields& fields);

// Every byte but letters, digits and "-._~" as %XX.
std::string PercentEncode(std::u16string_view text);
// The template's two "%s", in order, become the user name and the password,
// each percent-encoded. Empty when the template has not exactly two "%s"
// or does not start with http:// or https://.
std::optional<std::string> TicketAddress(std::string_view addressTemplate, std::u16string_view userName,
                                         std::u16string_view password);
