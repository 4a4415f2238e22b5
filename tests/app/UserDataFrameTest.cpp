// The "User data" page offscreen: settings written as each edit is done and kept
// private, the field checks, the lock, Register against loopback mail
// servers and the ticket button.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "FakeDesktopOpener.h"
#include "LoopbackSmtpServer.h"
#include "ProgramFixture.h"
#include "PromptAnswerer.h"
#include "RecordingPromptService.h"
#include "Screenshot.h"
#include "base/DesktopOpener.h"
#include "platform/Settings.h"
#include "support/SerialNrHelpForm.h"
#include "support/UserDataFrame.h"

namespace {

constexpr const char* kKey = "Software\\Marnox\\ordwin\\Settings\\";
constexpr const char* kTicket = "https://desk.example/index.php?task=add&user=%s&passw=%s&lang=en";

class UserDataFrameTest : public ::testing::Test {
protected:
    TfrUserData::Host HostFor(int smtpPort) {
        TfrUserData::Host host;
        host.programName = QStringLiteral("ordwin");
        host.version = QStringLiteral("1.4.0");
        host.keyPath = kKey;
        host.endpoint = {"127.0.0.1", smtpPort, "help@desk.example", "mail-secret", kTicket};
        host.mailTimeoutMs = 300;
        host.openUrl = [this](const QUrl& url, const QString&) {
            opened.push_back(url);
            return true;
        };
        return host;
    }

    std::string Stored(const char* name) {
        std::string value;
        platform::Settings::Instance().Read(platform::SettingsScope::User, kKey, name, value);
        return value;
    }

    static void Fill(TfrUserData& frame) {
        frame.FirstName->setText(QStringLiteral("Jo"));
        frame.FamilyName->setText(QStringLiteral("Vance"));
        frame.CompanyName->setText(QStringLiteral("Acme Boards"));
        frame.EmailAddress->setText(QStringLiteral("jo@bench.example"));
        frame.SerialNumber->setText(QStringLiteral("1412345678"));
    }

    // The page on an active window, so that clicks move the focus.
    static void Show(TfrUserData& frame) {
        frame.resize(800, 600);
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }

    static QString CaptionStyle(TfrUserData& frame, QLineEdit* edit) {
        return frame.findChild<QLabel*>(edit->objectName() + QStringLiteral("Label"))->styleSheet();
    }

    std::vector<int> PromptNumbers() const {
        std::vector<int> numbers;
        for (const auto& prompt : prompts.prompts) numbers.push_back(prompt.title.toInt());
        return numbers;
    }

    ProgramFixture fixture;
    RecordingPromptService prompts;
    std::vector<QUrl> opened;
};

// A field is written when its edit is done (Return, Tab, a click elsewhere)
// and every changed one when the page is left; the file is its owner's alone.
TEST_F(UserDataFrameTest, WritesEachFinishedEditToAFileOnlyItsOwnerReads) {
    {
        TfrUserData frame(HostFor(587));
        EXPECT_EQ(Stored("Locked"), "0");
        Show(frame);
        QTest::mouseClick(frame.FirstName, Qt::LeftButton);
        QTest::keyClicks(frame.FirstName, QStringLiteral("Jo"));
        EXPECT_EQ(Stored("FirstName"), "") << "written while typing";
        QTest::keyClick(frame.FirstName, Qt::Key_Return);
        EXPECT_EQ(Stored("FirstName"), "Jo");
        QTest::keyClick(frame.FirstName, Qt::Key_Backspace);
        QTest::mouseClick(frame.FamilyName, Qt::LeftButton);
        EXPECT_EQ(Stored("FirstName"), "J");
        QTest::keyClicks(frame.FamilyName, QStringLiteral("Vance"));
        QTest::keyClick(frame.FamilyName, Qt::Key_Tab);
        EXPECT_EQ(Stored("LastName"), "Vance");
        Fill(frame);
        frame.UserName->setText(QStringLiteral("jvance"));
        frame.Password->setText(QStringLiteral("pw 1"));
        frame.hide();  // the page is left
        EXPECT_EQ(Stored("Company"), "Acme Boards");
    }
    EXPECT_EQ(Stored("LastName"), "Vance");
    EXPECT_EQ(Stored("S/N"), "1412345678");
    EXPECT_EQ(Stored("Password"), "pw 1");
    const auto file = platform::Settings::Instance().FileOf(platform::SettingsScope::User, kKey);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    TfrUserData again(HostFor(587));
    EXPECT_EQ(again.CompanyName->text(), QStringLiteral("Acme Boards"));
    EXPECT_EQ(again.Password->text(), QStringLiteral("pw 1"));
    EXPECT_TRUE(again.RegisterBtn->isEnabled());
}

// A settings file that is there but cannot be read refuses every write; the
// person hears of it once an edit is done, in a box naming the file, never
// while typing (no key is lost to the box), and again only after a write
// went through in between.
TEST_F(UserDataFrameTest, ASettingsFileThatRefusesWritesIsToldOnce) {
    const std::filesystem::path file = platform::Settings::Instance().FileOf(platform::SettingsScope::User, kKey);
    const QString told = QStringLiteral(
                             "Your settings cannot be saved in '%1':\nthe file cannot be read or "
                             "written.\nNothing you change is saved until it can.")
                             .arg(QString::fromStdString(file.string()));
    PromptAnswerer boxes;
    boxes.Answer({{QMessageBox::Ok}, {QMessageBox::Ok}});
    TfrUserData frame(HostFor(587));
    Show(frame);
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);  // a folder where the file belongs: no read succeeds
    QTest::mouseClick(frame.FirstName, Qt::LeftButton);
    QTest::keyClicks(frame.FirstName, QStringLiteral("Jonathan"));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(frame.FirstName->text(), QStringLiteral("Jonathan"));
    QTest::mouseClick(frame.CompanyName, Qt::LeftButton);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{told});
    QTest::keyClicks(frame.CompanyName, QStringLiteral("Acme"));
    QTest::keyClick(frame.CompanyName, Qt::Key_Tab);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{told}) << "told once";
    EXPECT_EQ(frame.CompanyName->text(), QStringLiteral("Acme"));

    std::filesystem::remove(file);
    QTest::mouseClick(frame.FamilyName, Qt::LeftButton);
    QTest::keyClicks(frame.FamilyName, QStringLiteral("Vance"));
    QTest::keyClick(frame.FamilyName, Qt::Key_Return);
    EXPECT_EQ(Stored("LastName"), "Vance");
    EXPECT_EQ(Stored("FirstName"), "Jonathan") << "a refused field is written with the next";
    EXPECT_EQ(Stored("Company"), "Acme");
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    QTest::mouseClick(frame.EmailAddress, Qt::LeftButton);
    QTest::keyClicks(frame.EmailAddress, QStringLiteral("jo"));
    frame.hide();
    EXPECT_EQ(boxes.Texts(), (std::vector<QString>{told, told}));
}

TEST_F(UserDataFrameTest, AFieldThatFailsTurnsItsLabelRedAndDisablesRegister) {
    TfrUserData frame(HostFor(587));
    Fill(frame);
    EXPECT_TRUE(frame.RegisterBtn->isEnabled());
    EXPECT_TRUE(CaptionStyle(frame, frame.EmailAddress).isEmpty());
    frame.EmailAddress->setText(QStringLiteral("jo@a.example,eve@b.example"));
    EXPECT_FALSE(frame.RegisterBtn->isEnabled());
    EXPECT_TRUE(CaptionStyle(frame, frame.EmailAddress).contains(QStringLiteral("red")));
    frame.EmailAddress->setText(QStringLiteral("jo@bench.example"));
    frame.SerialNumber->setText(QStringLiteral("1312345678"));
    EXPECT_FALSE(frame.RegisterBtn->isEnabled());
    EXPECT_TRUE(CaptionStyle(frame, frame.SerialNumber).contains(QStringLiteral("red")));
    EXPECT_TRUE(CaptionStyle(frame, frame.EmailAddress).isEmpty());
}

TEST_F(UserDataFrameTest, WithoutAnEndpointRegisterSaysSoAndSendsNothing) {
    TfrUserData::Host host = HostFor(587);
    host.endpoint.password.clear();
    TfrUserData frame(host);
    Fill(frame);
    frame.RegisterBtn->click();
    EXPECT_EQ(PromptNumbers(), std::vector<int>{10704});
    EXPECT_FALSE(frame.Sending());
    EXPECT_TRUE(frame.RegisterBtn->isEnabled());
}

TEST_F(UserDataFrameTest, DecliningTheQuestionLeavesThePageUnlocked) {
    TfrUserData frame(HostFor(587));
    Fill(frame);
    prompts.answers.push_back(PromptService::Answer::No);
    frame.RegisterBtn->click();
    EXPECT_EQ(PromptNumbers(), std::vector<int>{0});  // the question has an empty caption
    EXPECT_FALSE(frame.Sending());
    EXPECT_FALSE(frame.Locked());
    EXPECT_TRUE(frame.RegisterBtn->isEnabled());
}

TEST_F(UserDataFrameTest, WithoutNetworkOnlyTheConnectFailureIsShownAndTheWindowStaysUsable) {
    LoopbackSmtpServer silent(LoopbackSmtpServer::Mode::Silent);
    TfrUserData frame(HostFor(silent.Port()));
    Fill(frame);
    QSignalSpy finished(&frame, &TfrUserData::RegistrationFinished);
    frame.RegisterBtn->click();
    ASSERT_TRUE(frame.Sending());
    EXPECT_EQ(frame.Progress->text(), QStringLiteral("Connecting..."));
    EXPECT_FALSE(frame.RegisterBtn->isEnabled());
    // The event loop runs while the mail is on its way.
    bool ticked = false;
    QTimer::singleShot(0, &frame, [&] { ticked = true; });
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(ticked);
    EXPECT_EQ(PromptNumbers(), (std::vector<int>{0, 10702}));
    EXPECT_FALSE(frame.Locked());
    EXPECT_TRUE(frame.Progress->isHidden());
    EXPECT_TRUE(frame.RegisterBtn->isEnabled());
}

TEST_F(UserDataFrameTest, ALockedPageSkipsTheQuestion) {
    platform::Settings::Instance().Write(kKey, "Locked", "1");
    LoopbackSmtpServer server(LoopbackSmtpServer::Mode::WithoutStartTls);
    TfrUserData frame(HostFor(server.Port()));
    Fill(frame);
    EXPECT_TRUE(frame.Locked());
    EXPECT_FALSE(frame.FirstName->isEnabled());
    EXPECT_FALSE(frame.LoginPanel->isHidden());
    QSignalSpy finished(&frame, &TfrUserData::RegistrationFinished);
    frame.RegisterBtn->click();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(PromptNumbers(), std::vector<int>{10701});
}

TEST_F(UserDataFrameTest, TheTicketButtonOpensTheEncodedAddress) {
    platform::Settings::Instance().Write(kKey, "Locked", "1");
    TfrUserData frame(HostFor(587));
    frame.show();
    EXPECT_TRUE(frame.TicketRequestBtn->isHidden());
    frame.UserName->setText(QStringLiteral("a&b#c"));
    frame.Password->setText(QStringLiteral("p w"));
    EXPECT_FALSE(frame.TicketRequestBtn->isHidden());
    EXPECT_TRUE(frame.RegisterBtn->isHidden());
    frame.TicketRequestBtn->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toEncoded().toStdString(),
              "https://desk.example/index.php?task=add&user=a%26b%23c&passw=p%20w&lang=en");
}

TEST_F(UserDataFrameTest, ATicketAddressThatIsNotHttpIsNotOpened) {
    platform::Settings::Instance().Write(kKey, "Locked", "1");
    TfrUserData::Host host = HostFor(587);
    host.endpoint.ticketAddressTemplate = "file:///etc/passwd?%s%s";
    TfrUserData frame(host);
    frame.UserName->setText(QStringLiteral("u"));
    frame.Password->setText(QStringLiteral("p"));
    frame.TicketRequestBtn->click();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(PromptNumbers(), std::vector<int>{10705});
}

// The ticket page opens logged in, yet no part of the address filled from
// the login is shown: not in the "Cannot open" box (which names the page),
// and not on the opener's command line, which every local user can read.
// The opener is given a page readable by its owner alone, in a private
// folder, that leads the browser on to the address; it goes with the page
// that opened it. Rows: wherever the template puts the login, an opener
// that opens it and one that finds no program.
TEST_F(UserDataFrameTest, TheTicketPageOpensWithoutShowingTheLogin) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        const char* ticketTemplate;
        const char* address;  // as the page leads on to it
    } rows[] = {
        {"path", "https://desk.example/ticket/%s/%s", "https://desk.example/ticket/joe/Secr3tPw"},
        {"fragment", "https://desk.example/ticket#user=%s&pw=%s",
         "https://desk.example/ticket#user=joe&amp;pw=Secr3tPw"},
        {"query", "https://desk.example/ticket?user=%s&pw=%s", "https://desk.example/ticket?user=joe&amp;pw=Secr3tPw"},
        {"user-info", "https://%s:%s@desk.example/ticket", "https://joe:Secr3tPw@desk.example/ticket"},
    };
    platform::Settings::Instance().Write(kKey, "Locked", "1");
    for (const auto& row : rows) {
        for (const int openerExit : {0, 3}) {
            SCOPED_TRACE(std::string(row.name) + (openerExit == 0 ? ", opened" : ", no program to open it"));
            FakeDesktopOpener opener(fixture.Folder(), openerExit);
            TfrUserData::Host host = HostFor(587);
            host.endpoint.ticketAddressTemplate = row.ticketTemplate;
            QObject* context = nullptr;
            host.openUrl = [&context](const QUrl& url, const QString& pageName) {
                OpenUrlWithDesktop(url, context, pageName);
                return true;
            };
            auto frame = std::make_unique<TfrUserData>(host);
            context = frame.get();
            Show(*frame);
            frame->UserName->setText(QStringLiteral("joe"));
            frame->Password->setText(QStringLiteral("Secr3tPw"));
            prompts.prompts.clear();
            QTest::mouseClick(frame->TicketRequestBtn, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return DesktopOpenersRunning() == 0; }));

            ASSERT_EQ(opener.Opened().size(), 1u);
            const std::string commandLine = opener.Opened()[0];
            EXPECT_EQ(commandLine.find("joe"), std::string::npos) << commandLine;
            EXPECT_EQ(commandLine.find("Secr3tPw"), std::string::npos) << commandLine;
            const fs::path page(commandLine);
            ASSERT_TRUE(fs::is_regular_file(page)) << commandLine;
            EXPECT_EQ(fs::status(page).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(fs::status(page.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
            std::ifstream in(page);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find(std::string("url=") + row.address + "\""), std::string::npos) << text;

            if (openerExit == 0) {
                EXPECT_TRUE(prompts.prompts.empty());
            } else {
                ASSERT_EQ(prompts.prompts.size(), 1u);
                const QString box = prompts.prompts[0].text;
                EXPECT_TRUE(box.contains(QLatin1String("the support ticket page"))) << box.toStdString();
                EXPECT_FALSE(box.contains(QLatin1String("Secr3tPw")));
                EXPECT_FALSE(box.contains(QLatin1String("joe")));
            }
            frame.reset();
            EXPECT_FALSE(fs::exists(page)) << "the page goes with the screen that opened it";
        }
    }
}

// Control: a link that carries no login is handed to the opener as it is.
TEST_F(UserDataFrameTest, ALinkWithoutALoginGoesToTheOpenerAsItIs) {
    FakeDesktopOpener opener(fixture.Folder(), 0);
    OpenUrlWithDesktop(QUrl(QStringLiteral("https://desk.example/help?topic=a")), QCoreApplication::instance());
    ASSERT_TRUE(QTest::qWaitFor([&] { return DesktopOpenersRunning() == 0; }));
    EXPECT_EQ(opener.Opened(), std::vector<std::string>{"https://desk.example/help?topic=a"});
}

// Control: a link that carries no login names its address in the box.
TEST_F(UserDataFrameTest, ACannotOpenBoxOfAPlainLinkNamesItsAddress) {
    FakeDesktopOpener opener(fixture.Folder(), 3);
    prompts.prompts.clear();
    OpenUrlWithDesktop(QUrl(QStringLiteral("https://desk.example/help")), QCoreApplication::instance());
    ASSERT_TRUE(QTest::qWaitFor([&] { return DesktopOpenersRunning() == 0; }));
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_TRUE(prompts.prompts[0].text.contains(QLatin1String("https://desk.example/help")));
}

TEST_F(UserDataFrameTest, TheInformationPictureShowsWhereTheSerialNumberIs) {
    TfrUserData frame(HostFor(587));
    frame.show();
    bool shown = false;
    QTimer::singleShot(0, &frame, [&] {
        shown = frame.SerialNrHelpForm->isVisible();
        frame.SerialNrHelpForm->RegisterBtn->click();
    });
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(frame.Image1, &release);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(frame.SerialNrHelpForm->isVisible());
}

TEST_F(UserDataFrameTest, Screenshot) {
    TfrUserData frame(HostFor(587));
    Fill(frame);
    frame.EmailAddress->setText(QStringLiteral("jo@bench.example, eve@b.example"));
    frame.resize(620, 460);
    SaveScreenshot(frame, "user-data.png");
    TSerialNrHelpForm help;
    SaveScreenshot(help, "serial-number-help.png");
}

}  // namespace
