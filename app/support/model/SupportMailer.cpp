/*
 * Performs one blocking SMTP exchange through libcurl's easy interface and turns its outcome into
 * a MailResult. SendMail sets up a single handle whose callbacks all share one Exchange:
 * ReadMessage streams the message, Watch turns the protocol dialogue into stage reports, and
 * CheckCancel polls the caller's flag. When curl_easy_perform returns, ClassifyMail combines the
 * curl code with whether a greeting was seen.
 */
#include "support/model/SupportMailer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

// Per-call state reached by all three callbacks through their data pointers. It refers to the
// caller's request and flag, which outlive curl_easy_perform because both are SendMail's
// parameters. sent counts bytes already given to curl; greeted and sending make each stage
// reported at most once.
struct Exchange {
    const MailRequest& request;
    const std::atomic<bool>& cancel;
    size_t sent = 0;
    bool greeted = false;
    bool sending = false;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* context) {
    auto* exchange = static_cast<Exchange*>(context);
    const std::string& message = exchange->request.message;
    // Hands over at most the buffer's room, starting where the last call stopped; once sent
    // reaches the message size n is 0, which tells curl the upload is complete. E.g. a 300-byte
    // message with a 256-byte buffer goes as 256, then 44, then 0.
    const size_t n = std::min(size * count, message.size() - exchange->sent);
    std::memcpy(buffer, message.data() + exchange->sent, n);
    exchange->sent += n;
    return n;
}

void Report(Exchange& exchange, MailStage stage) {
    if (exchange.request.onStage) exchange.request.onStage(stage);
}

// Watches the dialogue for the greeting and the start of the mail; nothing
// of it is kept, as it carries the login.
int Watch(CURL*, curl_infotype type, char* data, size_t size, void* context) {
    auto* exchange = static_cast<Exchange*>(context);
    // The first line received is the server's greeting, so it marks the move to Authenticating.
    if (type == CURLINFO_HEADER_IN && !exchange->greeted) {
        exchange->greeted = true;
        Report(*exchange, MailStage::Authenticating);
    } else if (type == CURLINFO_HEADER_OUT && !exchange->sending &&
               std::string_view(data, size).starts_with("MAIL FROM")) {
        exchange->sending = true;
        Report(*exchange, MailStage::Sending);
    }
    // A libcurl debug callback must return 0.
    return 0;
}

int CheckCancel(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes curl abort the transfer with CURLE_ABORTED_BY_CALLBACK, which
    // SendMail classifies as Cancelled.
    return static_cast<Exchange*>(context)->cancel.load() ? 1 : 0;
}

void InitialiseCurl() {
    // call_once makes curl_global_init run a single time per process, even when several threads
    // send at once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

MailResult ClassifyMail(bool sent, bool greeted, bool cancelled) {
    // Cancellation outranks every other outcome; otherwise, e.g., sent false and greeted true
    // gives SendFailed.
    if (cancelled) return MailResult::Cancelled;
    if (sent) return MailResult::Sent;
    return greeted ? MailResult::SendFailed : MailResult::ConnectFailed;
}

MailResult SendMail(const MailRequest& request, const std::atomic<bool>& cancel) {
    InitialiseCurl();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return MailResult::ConnectFailed;
    Exchange exchange{request, cancel};
    curl_slist* recipients = nullptr;
    for (const std::string& recipient : request.recipients)
        recipients = curl_slist_append(recipients, recipient.c_str());
    // Owns the list from here on, so it is freed on every return; curl only borrows it through
    // CURLOPT_MAIL_RCPT.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipientList(recipients, &curl_slist_free_all);

    const std::string url = "smtp://" + request.host + ":" + std::to_string(request.port);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // CURLUSESSL_ALL makes the transfer fail instead of going on unencrypted when the server will
    // not start TLS.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERNAME, request.userName.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, request.password.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, request.sender.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &exchange);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.message.size()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    // Timeouts must not use signals when libcurl runs off the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Verbose mode is what makes curl call the debug function at all; with DEBUGFUNCTION set,
    // nothing goes to the default output.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Watch);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &exchange);
    // Progress callbacks are off by default; turning them on is what lets CheckCancel run during
    // the transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &exchange);

    const CURLcode code = curl_easy_perform(c);
    // CURLE_OK means the server accepted the mail.
    return ClassifyMail(code == CURLE_OK, exchange.greeted, code == CURLE_ABORTED_BY_CALLBACK);
}
