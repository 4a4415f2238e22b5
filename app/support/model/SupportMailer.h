// Sends one mail by SMTP with STARTTLS required and the server's
// certificate and host name verified. No widgets; it blocks, so the page
// runs it on a thread of its own.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

enum class MailResult {
    Sent,
    // No greeting from the server: not reached, refused, or silent.
    ConnectFailed,
    // Reached, but TLS, the login or the sending failed.
    SendFailed,
    Cancelled,
};

enum class MailStage { Authenticating, Sending };

struct MailRequest {
    std::string host;
    int port = 587;
    std::string userName;
    std::string password;
    std::string sender;
    std::vector<std::string> recipients;
    std::string message;
    int timeoutMs = 30000;
    // Called on the sending thread as the exchange goes on.
    std::function<void(MailStage)> onStage;
};

// The result of a finished exchange: whether the server greeted decides
// between the two failures.
MailResult ClassifyMail(bool sent, bool greeted, bool cancelled);

// Returns when the mail is sent, has failed, or `cancel` was set (checked
// at least once a second).
MailResult SendMail(const MailRequest& request, const std::atomic<bool>& cancel);
