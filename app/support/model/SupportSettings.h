// Where the support registration finds its endpoint, and how the page's
// settings file is kept private.
#pragma once

#include <string>
#include <string_view>

#include "support/model/SupportRules.h"

// Machine-wide values of `keyPath`: "SupportSmtpHost", "SupportSmtpPort"
// (587 when missing or not a port), "SupportHelpdeskAddress",
// "SupportTicketAddress"; the mail password is the secret
// "SupportMailPassword".
SupportEndpoint ReadSupportEndpoint(std::string_view keyPath);

// Makes `file` (created empty when missing) readable and writable by its
// owner only; settings files keep their mode when they are rewritten.
bool RestrictToOwner(const std::string& file);
