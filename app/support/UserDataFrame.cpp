/*
 * Shows the support registration form, whose fields are stored under the host's user-settings key.
 * Each field is validated at every key press and saved once an edit is done or the frame is
 * hidden; saved_ tracks what the settings already hold. Register builds a mail from the fields and
 * sends it on a worker thread. The result comes back as a queued call to MailDone on the GUI
 * thread, and a sent mail locks the form and shows the login panel. The login credentials then
 * open the ticket page through the host's openUrl.
 */
#include "support/UserDataFrame.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

#include "base/AppStrings.h"
#include "base/UserSettings.h"
#include "base/Utilities.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "support/SerialNrHelpForm.h"
#include "support/model/SupportSettings.h"

namespace {

// Gives a UTF-16 copy of the field's text, in the form the model functions take.
std::u16string Text16(const QLineEdit* edit) { return edit->text().toStdU16String(); }

// An empty style sheet restores the default caption colour; red marks a field that fails
// validation.
void MarkCaption(QLabel* caption, bool ok) { caption->setStyleSheet(ok ? QString() : QStringLiteral("color: red;")); }

}  // namespace

TfrUserData::TfrUserData(Host host, QWidget* parent) : QFrame(parent), host_(std::move(host)) {
    setObjectName(QStringLiteral("frUserData"));
    BuildControls();
    // The password is kept, so the file that holds it is the user's alone.
    RestrictToOwner(platform::Settings::Instance().FileOf(platform::SettingsScope::User, host_.keyPath));
    // Settings are loaded before the signals are connected, so the setText calls while loading
    // neither validate nor write back. One validation runs explicitly below.
    ReadSettings();
    // The fields are checked at each key, but written only once an edit is
    // done, so a refused write's box never takes the keys still being typed.
    for (const StoredField& field : StoredFields()) {
        connect(field.edit, &QLineEdit::textChanged, this, &TfrUserData::ValidateUserData);
        connect(field.edit, &QLineEdit::editingFinished, this, [this] { SaveTyped(); });
    }
    connect(RegisterBtn, &QPushButton::clicked, this, &TfrUserData::RegisterBtnClick);
    connect(TicketRequestBtn, &QPushButton::clicked, this, &TfrUserData::TicketRequestBtnClick);
    ValidateUserData();
    // Applies the loaded lock state to the fields and the login panel, and writes the Locked key
    // again.
    SetLocked(locked_);
}

TfrUserData::~TfrUserData() {
    // Sets the flag that SendMail was given, then waits for the worker that captured this. A
    // MailDone still queued for this object is dropped along with it.
    cancel_ = true;
    if (sender_.joinable()) sender_.join();
}

QLineEdit* TfrUserData::AddField(const QString& objectName, const QString& caption, int row) {
    // Relies on BuildControls having set a QGridLayout on this frame before any field is added.
    auto* grid = static_cast<QGridLayout*>(layout());
    auto* label = new QLabel(caption, this);
    // The "Label" suffix is what ValidateUserData uses to find each caption through findChild.
    label->setObjectName(objectName + QStringLiteral("Label"));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    edit->setMinimumWidth(280);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

void TfrUserData::BuildControls() {
    auto* grid = new QGridLayout(this);
    // Only column 2, which holds the info icon, stretches, so the caption and edit columns keep
    // their size.
    grid->setColumnStretch(2, 1);
    Label1 = new QLabel(QStringLiteral("Register for support"), this);
    Label1->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold;"));
    grid->addWidget(Label1, 0, 0, 1, 3);
    Label2 = new QLabel(QStringLiteral("Personal details"), this);
    Label2->setStyleSheet(QStringLiteral("font-weight: bold;"));
    grid->addWidget(Label2, 1, 0, 1, 3);
    FirstName = AddField(QStringLiteral("FirstName"), QStringLiteral("First name*"), 2);
    FamilyName = AddField(QStringLiteral("FamilyName"), QStringLiteral("Family name*"), 3);
    CompanyName = AddField(QStringLiteral("CompanyName"), QStringLiteral("Company name"), 4);
    EmailAddress = AddField(QStringLiteral("EmailAddress"), QStringLiteral("Email address*"), 5);
    Label4 = new QLabel(QStringLiteral("Product details"), this);
    Label4->setStyleSheet(QStringLiteral("font-weight: bold;"));
    grid->addWidget(Label4, 6, 0, 1, 3);
    SerialNumber = AddField(QStringLiteral("SerialNumber"), QStringLiteral("Serial number*"), 7);
    SerialNumber->setMaxLength(10);
    // The pattern allows zero to ten digits, so the field can be emptied; whether the serial
    // number is valid is decided by ValidateUserData.
    SerialNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), SerialNumber));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(20, 20));
    Image1->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter catches the mouse release.
    Image1->installEventFilter(this);
    grid->addWidget(Image1, 7, 2, Qt::AlignLeft);

    RegisterBtn = new QPushButton(QStringLiteral("Register"), this);
    RegisterBtn->setObjectName(QStringLiteral("RegisterBtn"));
    // Off until ValidateUserData finds the fields acceptable.
    RegisterBtn->setEnabled(false);
    grid->addWidget(RegisterBtn, 8, 1, Qt::AlignLeft);
    LoginHint = new QLabel(
        QStringLiteral("(You can obtain a user name and password by clicking on the 'Register' button)"), this);
    grid->addWidget(LoginHint, 9, 0, 1, 3);
    Registering = new QLabel(QStringLiteral("Please be patient, sending may take a while. Do not click multiple "
                                            "times on the button."),
                             this);
    Registering->hide();
    grid->addWidget(Registering, 10, 0, 1, 3);
    Progress = new QLabel(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->hide();
    grid->addWidget(Progress, 11, 0, 1, 3);

    LoginPanel = new QFrame(this);
    LoginPanel->setObjectName(QStringLiteral("LoginPanel"));
    auto* login = new QGridLayout(LoginPanel);
    login->setContentsMargins(0, 0, 0, 0);
    auto* label3 = new QLabel(QStringLiteral("Login credentials"), LoginPanel);
    label3->setStyleSheet(QStringLiteral("font-weight: bold;"));
    login->addWidget(label3, 0, 0, 1, 2);
    login->addWidget(new QLabel(QStringLiteral("UserName"), LoginPanel), 1, 0);
    UserName = new QLineEdit(LoginPanel);
    UserName->setObjectName(QStringLiteral("UserName"));
    login->addWidget(UserName, 1, 1);
    login->addWidget(new QLabel(QStringLiteral("Password"), LoginPanel), 2, 0);
    Password = new QLineEdit(LoginPanel);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    login->addWidget(Password, 2, 1);
    TicketRequestBtn = new QPushButton(QStringLiteral("Create a support ticket"), LoginPanel);
    TicketRequestBtn->setObjectName(QStringLiteral("TicketRequestBtn"));
    login->addWidget(TicketRequestBtn, 3, 1, Qt::AlignLeft);
    grid->addWidget(LoginPanel, 12, 0, 1, 3);
    grid->setRowStretch(13, 1);

    // Created once as a child of the frame and reused for each click.
    SerialNrHelpForm = new TSerialNrHelpForm(this);
}

std::vector<TfrUserData::StoredField> TfrUserData::StoredFields() const {
    // These are the settings key names, which differ in places from the object names (FamilyName
    // is stored as "LastName"). Renaming one loses the value saved under it.
    return {{FirstName, "FirstName"}, {FamilyName, "LastName"}, {CompanyName, "Company"}, {EmailAddress, "Email"},
            {SerialNumber, "S/N"},    {UserName, "UserName"},   {Password, "Password"}};
}

void TfrUserData::ReadSettings() {
    const platform::Settings& settings = platform::Settings::Instance();
    for (const StoredField& field : StoredFields()) {
        std::string value;
        if (settings.Read(platform::SettingsScope::User, host_.keyPath, field.name, value))
            field.edit->setText(QString::fromStdString(value));
        // Records the loaded text even when no key was found, so SaveTyped writes only what the
        // user changed. With no stored Email, saved_ holds "" and nothing is written until
        // something is typed.
        saved_[field.edit] = field.edit->text();
    }
    std::string locked;
    if (settings.Read(platform::SettingsScope::User, host_.keyPath, "Locked", locked)) {
        // Only the text "1" counts as locked; any other stored value unlocks the form.
        locked_ = locked == "1";
    } else {
        locked_ = false;
        // On a first run, writes "0" so the key exists.
        WriteSetting("Locked", QStringLiteral("0"));
    }
}

bool TfrUserData::WriteSetting(const char* name, const QString& value, RefusalNotice notice) {
    // Returns false when the write is refused; `notice` is passed through unchanged.
    return WriteUserSetting(host_.keyPath, name, value.toStdString(), notice);
}

// A refused write leaves the field unsaved, so the next edit done or the
// page left tries it again.
void TfrUserData::SaveTyped(RefusalNotice notice) {
    for (const StoredField& field : StoredFields()) {
        const QString text = field.edit->text();
        // Example: typing "Ann" over a saved "An" writes it. If the write is refused, saved_ keeps
        // "An" and the write is tried again next time.
        if (saved_[field.edit] != text && WriteSetting(field.name, text, notice)) saved_[field.edit] = text;
    }
}

void TfrUserData::hideEvent(QHideEvent* event) {
    // Saves edits that no editingFinished has saved yet, before the base class handles the event.
    SaveTyped();
    QFrame::hideEvent(event);
}

UserDataFields TfrUserData::Fields() const {
    return {Text16(FirstName),    Text16(FamilyName), Text16(CompanyName), Text16(EmailAddress),
            Text16(SerialNumber), Text16(UserName),   Text16(Password)};
}

bool TfrUserData::ValidateUserData() {
    // The leading :: calls the free function of that name, not this member.
    const UserDataState state = ::ValidateUserData(Fields(), locked_);
    // Finds each caption through the suffix AddField gave its object name.
    auto caption = [this](QLineEdit* edit) { return findChild<QLabel*>(edit->objectName() + QStringLiteral("Label")); };
    MarkCaption(caption(FirstName), state.firstNameOk);
    MarkCaption(caption(FamilyName), state.familyNameOk);
    MarkCaption(caption(EmailAddress), state.emailOk);
    MarkCaption(caption(SerialNumber), state.serialOk);
    RegisterBtn->setVisible(state.registerVisible);
    LoginHint->setVisible(state.LoginHintVisible());
    TicketRequestBtn->setVisible(state.ticketVisible);
    // While a request is on its way the button stays off.
    RegisterBtn->setEnabled(state.registerEnabled && !Sending());
    // Returns the model's verdict even while a request is sending and the button stays off.
    return state.registerEnabled;
}

void TfrUserData::SetLocked(bool locked) {
    locked_ = locked;
    // Only the personal and serial fields lock; UserName and Password stay editable.
    for (QLineEdit* edit : {FirstName, FamilyName, CompanyName, EmailAddress, SerialNumber}) edit->setEnabled(!locked);
    const UserDataState state = ::ValidateUserData(Fields(), locked_);
    RegisterBtn->setVisible(state.registerVisible);
    LoginHint->setVisible(state.LoginHintVisible());
    // The login panel appears only once the form is locked.
    LoginPanel->setVisible(locked);
    WriteSetting("Locked", locked ? QStringLiteral("1") : QStringLiteral("0"));
}

void TfrUserData::RegisterBtnClick() {
    // Assigning a new thread to a still joinable sender_ would call std::terminate, so a second
    // click is ignored.
    if (Sending()) return;
    if (!host_.endpoint.MailSetUp()) {
        ShowErrorMessage(AppText::kRegistrationNotSetUp, QString());
        return;
    }
    RegisterBtn->setEnabled(false);
    // A locked form skips the check question; a declined question enables the button again.
    if (!locked_ && !AskYesNo(AppText::kVerifyUserInfo)) {
        RegisterBtn->setEnabled(true);
        return;
    }
    // Everything the worker needs is read here on the GUI thread, so the thread never touches a
    // widget.
    const std::string programName = host_.programName.toStdString();
    const UserDataFields fields = Fields();
    MailRequest request;
    request.host = host_.endpoint.smtpHost;
    request.port = host_.endpoint.smtpPort;
    request.userName = host_.endpoint.helpdeskAddress;
    request.password = host_.endpoint.password;
    request.sender = host_.endpoint.helpdeskAddress;
    // The user's own address is a recipient as well as the helpdesk.
    request.recipients = {host_.endpoint.helpdeskAddress, platform::ToUtf8(fields.emailAddress)};
    request.message =
        RegistrationMail(programName, host_.version.toStdString(), host_.endpoint.helpdeskAddress, fields);
    request.timeoutMs = host_.mailTimeoutMs;
    // Runs on the worker thread; the queued invocation moves SetProgress onto the GUI thread.
    request.onStage = [this](MailStage stage) {
        const QString text =
            stage == MailStage::Authenticating ? QStringLiteral("Authentication...") : QStringLiteral("Sending ...");
        QMetaObject::invokeMethod(
            this, [this, text] { SetProgress(text); }, Qt::QueuedConnection);
    };

    Registering->show();
    SetProgress(QStringLiteral("Connecting..."));
    // Cleared before each send, because the destructor or an earlier run may have left it set.
    cancel_ = false;
    // The request is moved into the thread, which owns it from here on.
    sender_ = std::thread([this, request = std::move(request)] {
        SetThreadName(QStringLiteral("Support Mail"));
        const MailResult result = SendMail(request, cancel_);
        // The result is posted to the GUI thread, and MailDone runs there.
        QMetaObject::invokeMethod(
            this, [this, result] { MailDone(result); }, Qt::QueuedConnection);
    });
}

void TfrUserData::SetProgress(const QString& text) {
    Progress->setText(text);
    Progress->show();
}

void TfrUserData::MailDone(MailResult result) {
    // Waits for the lambda to return, which leaves sender_ unjoinable, so the next click can start
    // a new thread and the destructor has nothing to join.
    sender_.join();
    switch (result) {
    case MailResult::Sent:
        ShowInfoMessage(AppText::kRequestSent, QString());
        SetProgress(QStringLiteral("Disconnecting ..."));
        // Only a sent mail locks the form and shows the login panel.
        SetLocked(true);
        break;
    case MailResult::ConnectFailed: ShowErrorMessage(AppText::kMailServerUnreachable, QString()); break;
    case MailResult::SendFailed: ShowErrorMessage(AppText::kRequestFailed, QString()); break;
    // A cancelled send shows no message.
    case MailResult::Cancelled: break;
    }
    Progress->hide();
    Registering->hide();
    // The button is enabled again whatever the result.
    RegisterBtn->setEnabled(true);
    // Emitted for every result, Cancelled included.
    emit RegistrationFinished(result);
}

void TfrUserData::TicketRequestBtnClick() {
    // Does nothing, without a message, unless both credentials are filled in.
    if (UserName->text().isEmpty() || Password->text().isEmpty()) return;
    const std::optional<std::string> address =
        TicketAddress(host_.endpoint.ticketAddressTemplate, Text16(UserName), Text16(Password));
    // With no address from the template, the ticket page is not set up.
    if (!address) {
        ShowErrorMessage(AppText::kTicketPageNotSetUp, QString());
        return;
    }
    // openUrl is optional: without it the click does nothing. StrictMode expects an address that
    // is already encoded.
    if (host_.openUrl)
        host_.openUrl(QUrl::fromEncoded(QByteArray::fromStdString(*address), QUrl::StrictMode),
                      QString::fromUtf8(AppStrings().Text(AppText::kTicketPageName)));
}

// Modal: returns once the dialog hides itself.
void TfrUserData::Image1Click() { SerialNrHelpForm->exec(); }

bool TfrUserData::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        Image1Click();
        // Returning true consumes the release, so the label does not handle it too.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
