// The request mail's exchange against loopback servers: STARTTLS is
// required before any login, and a server that cannot be reached or stays
// silent is a connect failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "LoopbackSmtpServer.h"
#include "support/model/SupportMailer.h"

namespace {

// The password is a marker string, so a test can check that it never appears in what the server
// records.
MailRequest RequestTo(int port) {
    MailRequest request;
    request.host = "127.0.0.1";
    request.port = port;
    request.userName = "help@desk.example";
    request.password = "not-to-be-sent";
    request.sender = "help@desk.example";
    request.recipients = {"help@desk.example"};
    request.message = "Subject: x\r\n\r\nbody\r\n";
    request.timeoutMs = 2000;
    return request;
}

TEST(SupportMailer, AServerWithoutStartTlsGetsNoLogin) {
    LoopbackSmtpServer server(LoopbackSmtpServer::Mode::WithoutStartTls);
    std::atomic<bool> cancel{false};
    // The server greets and offers AUTH without STARTTLS, so the mailer must stop before logging
    // in and report SendFailed.
    EXPECT_EQ(SendMail(RequestTo(server.Port()), cancel), MailResult::SendFailed);
    // Waiting for "<closed>" ensures the client has hung up and every line it sent is recorded
    // before the lines are checked.
    ASSERT_TRUE(server.lines.WaitUntil([](auto& lines) { return !lines.empty() && lines.back() == "<closed>"; }, 5000));
    const std::vector<std::string> lines = server.lines.Items();
    EXPECT_TRUE(lines.front().starts_with("EHLO"));
    // No line may start a login or a mail transaction, and no line may contain the password text.
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.starts_with("AUTH")) << line;
        EXPECT_FALSE(line.starts_with("MAIL")) << line;
        EXPECT_EQ(line.find("not-to-be-sent"), std::string::npos);
    }
}

TEST(SupportMailer, NoServerIsAConnectFailure) {
    int port;
    {
        // The server is destroyed when this block ends and its listener is closed, so nothing
        // accepts on the port when SendMail connects.
        LoopbackSmtpServer closed(LoopbackSmtpServer::Mode::Silent);
        port = closed.Port();
    }
    std::atomic<bool> cancel{false};
    EXPECT_EQ(SendMail(RequestTo(port), cancel), MailResult::ConnectFailed);
}

TEST(SupportMailer, ASilentServerIsAConnectFailureAfterTheTimeOut) {
    LoopbackSmtpServer server(LoopbackSmtpServer::Mode::Silent);
    MailRequest request = RequestTo(server.Port());
    // A silent server accepts but never greets. With a 200 ms limit, the missing greeting must
    // count as a connect failure.
    request.timeoutMs = 200;
    std::atomic<bool> cancel{false};
    EXPECT_EQ(SendMail(request, cancel), MailResult::ConnectFailed);
}

TEST(SupportMailer, ACancelEndsTheExchange) {
    LoopbackSmtpServer server(LoopbackSmtpServer::Mode::Silent);
    // The cancel flag is set before the call, so the result does not depend on server timing.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(SendMail(RequestTo(server.Port()), cancel), MailResult::Cancelled);
}

// Each row gives three flags, whether the mail was sent, whether the server greeted, and whether
// the exchange was cancelled, along with the expected result.
struct ClassifyCase {
    bool sent, greeted, cancelled;
    MailResult result;
};

class Classify : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(Classify, TheGreetingSeparatesTheFailures) {
    EXPECT_EQ(ClassifyMail(GetParam().sent, GetParam().greeted, GetParam().cancelled), GetParam().result);
}

// When nothing was sent, the greeting decides between SendFailed and ConnectFailed, and a cancel
// turns a greeted failure into Cancelled.
INSTANTIATE_TEST_SUITE_P(Table, Classify,
                         ::testing::Values(ClassifyCase{true, true, false, MailResult::Sent},
                                           ClassifyCase{false, true, false, MailResult::SendFailed},
                                           ClassifyCase{false, false, false, MailResult::ConnectFailed},
                                           ClassifyCase{false, true, true, MailResult::Cancelled}));

}  // namespace
