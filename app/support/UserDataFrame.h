// TfrUserData: the "User data" page, where the user registers for support.
// A field is written to the user's settings when its edit is done (Return,
// the focus leaving it), the page is left or the program ends; Register mails
// the request on a thread of its own, so the window stays usable while the
// mail server is slow or out of reach; once a request went out the personal
// details are locked and the login panel opens the ticket page.
#pragma once

#include <QFrame>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/UserSettings.h"
#include "support/model/SupportMailer.h"
#include "support/model/SupportRules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TSerialNrHelpForm;

class TfrUserData : public QFrame {
    Q_OBJECT
public:
    struct Host {
        QString programName;
        QString version;
        // The user's settings key of the program.
        std::string keyPath;
        SupportEndpoint endpoint;
        int mailTimeoutMs = 30000;
        // `pageName` stands for the address wherever it would be shown:
        // the address carries the login.
        std::function<bool(const QUrl& url, const QString& pageName)> openUrl;
    };

    TfrUserData(Host host, QWidget* parent = nullptr);
    // Stops a request in flight and waits for its thread.
    ~TfrUserData() override;

    bool ValidateUserData();
    // Writes the fields typed since they were last written, also the one
    // being typed in; a refused write is left to try again.
    void SaveTyped(RefusalNotice notice = RefusalNotice::kTellOnce);
    void SetLocked(bool locked);
    bool Locked() const { return locked_; }
    bool Sending() const { return sender_.joinable(); }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* FirstName = nullptr;
    QLineEdit* FamilyName = nullptr;
    QLineEdit* CompanyName = nullptr;
    QLineEdit* EmailAddress = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* SerialNumber = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* RegisterBtn = nullptr;
    QLabel* Registering = nullptr;
    QLabel* Progress = nullptr;
    QFrame* LoginPanel = nullptr;
    QLineEdit* UserName = nullptr;
    QLineEdit* Password = nullptr;
    QPushButton* TicketRequestBtn = nullptr;
    QLabel* LoginHint = nullptr;
    TSerialNrHelpForm* SerialNrHelpForm = nullptr;

signals:
    // A request's exchange has ended (tests wait for it).
    void RegistrationFinished(MailResult result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildControls();
    QLineEdit* AddField(const QString& objectName, const QString& caption, int row);
    void ReadSettings();
    struct StoredField {
        QLineEdit* edit;
        const char* name;  // its value's name in the settings
    };
    std::vector<StoredField> StoredFields() const;
    bool WriteSetting(const char* name, const QString& value, RefusalNotice notice = RefusalNotice::kTellOnce);
    UserDataFields Fields() const;
    void RegisterBtnClick();
    void TicketRequestBtnClick();
    void Image1Click();
    void SetProgress(const QString& text);
    void MailDone(MailResult result);

    Host host_;
    std::map<const QLineEdit*, QString> saved_;  // what the settings hold of each field
    bool locked_ = false;
    std::atomic<bool> cancel_{false};
    std::thread sender_;
};
