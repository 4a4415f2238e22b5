// The registration page's rules: fields, buttons, the request mail and the
// ticket address.
#include <gtest/gtest.h>

#include "support/model/SupportRules.h"

namespace {

struct SerialCase {
    std::u16string serial;
    bool valid;
};

class SerialNumber : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialNumber, TakesTenDigitsFrom14Up) { EXPECT_EQ(SerialNumberValid(GetParam().serial), GetParam().valid); }

// Only strings of exactly ten digits with a value of at least 1400000000 are valid. 1399999999 is
// just below that bound. Nine or eleven digits fail, as do a letter, the empty string and
// 0400000000.
INSTANTIATE_TEST_SUITE_P(Table, SerialNumber,
                         ::testing::Values(SerialCase{u"1400000000", true}, SerialCase{u"9912345678", true},
                                           SerialCase{u"1399999999", false}, SerialCase{u"140000000", false},
                                           SerialCase{u"", false}, SerialCase{u"14000000001", false},
                                           SerialCase{u"14000x0000", false}, SerialCase{u"0400000000", false}));

struct EmailCase {
    std::u16string address;
    bool valid;
};

class EmailAddress : public ::testing::TestWithParam<EmailCase> {};

TEST_P(EmailAddress, HoldsOneAddress) { EXPECT_EQ(EmailAddressValid(GetParam().address), GetParam().valid); }

// A comma-separated list, a CR LF followed by a header, a lone LF, an inner space and a trailing
// tab are all refused, so only a single bare address passes.
INSTANTIATE_TEST_SUITE_P(Table, EmailAddress,
                         ::testing::Values(EmailCase{u"jo@bench.example", true}, EmailCase{u"", false},
                                           EmailCase{u"jo@a.example,eve@b.example", false},
                                           EmailCase{u"jo@a.example\r\nBcc: eve@b.example", false},
                                           EmailCase{u"jo@a.example\neve", false}, EmailCase{u"jo @a.example", false},
                                           EmailCase{u"jo@a.example\t", false}));

// These values fill the body lines in order: first name, family name, company, e-mail address and
// serial. The last two strings are left empty.
UserDataFields Complete() { return {u"Jo", u"Vance", u"Acme Boards", u"jo@bench.example", u"1412345678", u"", u""}; }

TEST(UserDataState, RegisterIsEnabledOnlyWhenEveryRequiredFieldPasses) {
    UserDataFields fields = Complete();
    EXPECT_TRUE(ValidateUserData(fields, false).registerEnabled);
    // Company is optional: clearing it keeps register enabled. Clearing the e-mail address
    // disables register, and only emailOk turns false.
    fields.companyName.clear();
    EXPECT_TRUE(ValidateUserData(fields, false).registerEnabled);
    fields.emailAddress.clear();
    const UserDataState state = ValidateUserData(fields, false);
    EXPECT_FALSE(state.registerEnabled);
    EXPECT_FALSE(state.emailOk);
    EXPECT_TRUE(state.firstNameOk && state.familyNameOk && state.serialOk);
}

TEST(UserDataState, ALockedPageWithALoginHidesRegisterAndShowsTheTicket) {
    UserDataFields fields = Complete();
    fields.userName = u"jvance";
    // A locked page with a user name but no password still shows register and hides the ticket.
    // Adding the password swaps them and hides the login hint. An unlocked page shows register
    // even with both filled.
    const UserDataState missingPassword = ValidateUserData(fields, true);
    EXPECT_TRUE(missingPassword.registerVisible);
    EXPECT_FALSE(missingPassword.ticketVisible);
    fields.password = u"secret";
    const UserDataState locked = ValidateUserData(fields, true);
    EXPECT_FALSE(locked.registerVisible);
    EXPECT_FALSE(locked.LoginHintVisible());
    EXPECT_TRUE(locked.ticketVisible);
    EXPECT_TRUE(ValidateUserData(fields, false).registerVisible);
}

TEST(RegistrationMail, BodyWithCompany) {
    // Each line ends with CR LF, and the labels are padded to 11 characters so every value starts
    // in the same column.
    EXPECT_EQ(RegistrationMailBody("ordwin", "1.4.0", Complete()),
              "ordwin 1.4.0\r\n"
              "Requester: Jo Vance\r\n"
              "Company:   Acme Boards\r\n"
              "E-mail:    jo@bench.example\r\n"
              "Serial no: 1412345678\r\n");
}

TEST(RegistrationMail, BodyWithoutCompanyLeavesTheLineOut) {
    UserDataFields fields = Complete();
    fields.companyName.clear();
    // The non-ASCII letter must appear in the body as its two UTF-8 bytes. With no company, its
    // line is dropped entirely rather than left empty.
    fields.firstName = u"J\u00f6rg";
    EXPECT_EQ(RegistrationMailBody("ordwin", "1.4.0", fields),
              "ordwin 1.4.0\r\n"
              "Requester: J\xc3\xb6rg Vance\r\n"
              "E-mail:    jo@bench.example\r\n"
              "Serial no: 1412345678\r\n");
}

TEST(RegistrationMail, HeadersNameTheHelpdeskAndCopyTheUser) {
    const std::string mail = RegistrationMail("ordwin", "1.4.0", "help@desk.example", Complete());
    EXPECT_TRUE(
        mail.starts_with("From: ordwin <help@desk.example>\r\n"
                         "To: <help@desk.example>\r\n"
                         "Cc: <jo@bench.example>\r\n"
                         "Subject: Request for ordwin support login\r\n"));
    // The headers end with an empty line, followed by exactly the text RegistrationMailBody builds
    // for the same fields.
    EXPECT_TRUE(mail.ends_with("\r\n\r\n" + RegistrationMailBody("ordwin", "1.4.0", Complete())));
}

constexpr const char* kTemplate = "https://desk.example/index.php?task=add&user=%s&passw=%s&lang=en";

TEST(TicketAddress, PercentEncodesUserAndPassword) {
    // Reserved and non-ASCII characters become uppercase percent escapes. For example, & becomes
    // %26, / becomes %2F, % becomes %25, a space becomes %20 rather than +, and the accented e
    // becomes its two UTF-8 bytes.
    EXPECT_EQ(TicketAddress(kTemplate, u"a&b#c", u"p w/%\u00e9"),
              "https://desk.example/index.php?task=add&user=a%26b%23c&passw=p%20w%2F%25%C3%A9&lang=en");
}

struct TemplateCase {
    std::string addressTemplate;
    bool usable;
};

class TicketTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TicketTemplate, OpensOnlyHttpWithBothPlaces) {
    EXPECT_EQ(TicketAddress(GetParam().addressTemplate, u"u", u"p").has_value(), GetParam().usable);
}

// Only http or https templates with exactly two %s places give an address. The file and javascript
// schemes, a single place, three places and the empty template all give no value.
INSTANTIATE_TEST_SUITE_P(
    Table, TicketTemplate,
    ::testing::Values(TemplateCase{kTemplate, true}, TemplateCase{"http://d.example/?u=%s&p=%s", true},
                      TemplateCase{"file:///tmp/x?u=%s&p=%s", false}, TemplateCase{"javascript:alert(%s,%s)", false},
                      TemplateCase{"https://d.example/?u=%s", false},
                      TemplateCase{"https://d.example/?u=%s&p=%s&x=%s", false}, TemplateCase{"", false}));

}  // namespace
