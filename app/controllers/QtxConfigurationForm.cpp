/*
 * Shows a frameless, application-modal dialog with a controller's network configuration and writes
 * the edits back to the controller. RequestConfiguration sends a request through ConfigExchange,
 * and every reply is posted to the GUI thread and reaches HandleReply. While a write runs,
 * HandleReply passes the reply to the ConfigWriter; otherwise it shows the configuration, the MAC
 * addresses or a timeout message. OKBtnClick checks the edits against shown_, may reset the
 * borrowed USB server, and starts the writer before closing the dialog. A password panel must be
 * passed before the panel of names opens.
 */
#include "controllers/QtxConfigurationForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>
#include <variant>

#include "base/AppStrings.h"
#include "base/PromptService.h"
#include "base/Utilities.h"
#include "controllers/netconfig/AddressCheck.h"
#include "platform/Settings.h"
#include "widgets/CaptionDrag.h"
#include "widgets/TypingLimit.h"

namespace {

// The key of the code that opens the panel of the server name.
constexpr char kAccessCodeKey[] = "ConfigAccessCode";
// Shown in both MAC fields until a MAC reply replaces it.
constexpr char kNoMac[] = "00.00.00.00.00.00";

constexpr int kAddressChars = 15;
constexpr int kNameChars = 15;
constexpr int kMacChars = 17;
// Wide enough for a MAC address in the fixed-pitch font.
constexpr int kEditWidth = 200;
constexpr int kLocationChars = 64;
constexpr int kServerNameChars = 32;

QString Text(AppText id) { return QString::fromUtf8(AppStrings().Text(id)); }

// The boxes of this dialog that carry no caption.
void Inform(AppText id) {
    PromptService::Current().Show(PromptService::Icon::Information, QString(), Text(id), PromptService::Buttons::Ok);
}
void Complain(const QString& text) {
    PromptService::Current().Show(PromptService::Icon::Error, QString(), text, PromptService::Buttons::Ok);
}

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }
std::u16string U(const QLineEdit* edit) { return edit->text().toStdU16String(); }

QFrame* ButtonFacePanel(const QString& name, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Button);
    panel->hide();
    return panel;
}

}  // namespace

// writer_ sends through Send, so its requests go to whatever controllerAddress_ holds at the time
// they are sent.
TQtxConfig::TQtxConfig(ConfigExchangeSettings settings, const IUsbServerLender& server, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      server_(server),
      writer_([this](const Payload& request) { return Send(request); }) {
    setObjectName(QStringLiteral("QtxConfig"));
    setWindowTitle(QStringLiteral("QTX Configuration"));
    setWindowModality(Qt::ApplicationModal);
    // BuildForm runs before exchange_ exists, and nothing in it sends.
    BuildForm();
    // Replies are handed over by value and acted on in the GUI thread's turn.
    exchange_ = std::make_unique<ConfigExchange>(settings, [this](std::vector<uint8_t> payload) {
        // With this as the context object, a reply still queued when the dialog is destroyed is
        // dropped.
        QMetaObject::invokeMethod(
            this, [this, payload = std::move(payload)] { HandleReply(payload); }, Qt::QueuedConnection);
    });
}

// Stops the exchange before the dialog's members and widgets are torn down.
TQtxConfig::~TQtxConfig() { exchange_->Stop(); }

QLineEdit* TQtxConfig::LabelledEdit(const QString& caption, const char* name, int maxLength, QGridLayout* grid) {
    QWidget* parent = grid->parentWidget();
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // A TTypingLimit of maxLength is attached to the edit. The row is appended at rowCount, so
    // successive calls stack fields top to bottom in call order.
    new TTypingLimit(edit, maxLength);
    edit->setMinimumWidth(kEditWidth);
    auto* label = new QLabel(caption, parent);
    label->setBuddy(edit);
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

void TQtxConfig::BuildForm() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);

    CaptionPanel = new QFrame(this);
    CaptionPanel->setObjectName(QStringLiteral("CaptionPanel"));
    CaptionPanel->setStyleSheet(QStringLiteral("background: #1F5F9F;"));
    auto* captionLayout = new QHBoxLayout(CaptionPanel);
    FormCaption = new QLabel(QStringLiteral("<<QTX Configuration>>"), CaptionPanel);
    FormCaption->setObjectName(QStringLiteral("FormCaption"));
    FormCaption->setStyleSheet(QStringLiteral("color: white; font-size: 16pt;"));
    captionLayout->addWidget(FormCaption);
    layout->addWidget(CaptionPanel);
    // The window has no frame, so its caption is this panel, which is handed to TCaptionDrag
    // together with its label.
    new calvex::TCaptionDrag(this, {CaptionPanel, FormCaption});

    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    Location = LabelledEdit(QStringLiteral("Location"), "Location", kLocationChars, grid);
    QtxIpAddress = LabelledEdit(QStringLiteral("QTX"), "QtxIpAddress", kAddressChars, grid);
    FixedIp = new QCheckBox(QStringLiteral("Fixed IP Address"), body);
    FixedIp->setObjectName(QStringLiteral("FixedIp"));
    grid->addWidget(FixedIp, grid->rowCount(), 1);
    NetMask = LabelledEdit(QStringLiteral("Subnet Mask"), "NetMask", kAddressChars, grid);
    UsbIpAddress = LabelledEdit(QStringLiteral("USB Server"), "UsbIpAddress", kAddressChars, grid);
    QtxMac = LabelledEdit(QStringLiteral("QTX MAC Address"), "QtxMac", kMacChars, grid);
    UsbMac = LabelledEdit(QStringLiteral("USB Server MAC Address"), "UsbMac", kMacChars, grid);
    const QFont fixedPitch = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The MAC fields are shown, never typed: they are read-only, use a fixed-pitch font so the
    // digits line up, and start at kNoMac.
    for (QLineEdit* mac : {QtxMac, UsbMac}) {
        mac->setReadOnly(true);
        mac->setFont(fixedPitch);
        mac->setText(QLatin1String(kNoMac));
    }
    layout->addWidget(body);

    MoreBtn = new QPushButton(QStringLiteral("More..."), this);
    MoreBtn->setObjectName(QStringLiteral("MoreBtn"));
    // Not auto-default, so Return in the form still reaches OKBtn.
    MoreBtn->setAutoDefault(false);
    layout->addWidget(MoreBtn, 0, Qt::AlignLeft);

    PasswordPanel = ButtonFacePanel(QStringLiteral("PasswordPanel"), this);
    auto* passwordLayout = new QHBoxLayout(PasswordPanel);
    auto* required = new QLabel(QStringLiteral("A password is required"), PasswordPanel);
    required->setStyleSheet(QStringLiteral("color: red;"));
    Password = new QLineEdit(PasswordPanel);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    // Key presses in the password field pass through eventFilter, which handles Return there.
    Password->installEventFilter(this);
    PasswordOkBtn = new QPushButton(QStringLiteral("OK"), PasswordPanel);
    PasswordOkBtn->setObjectName(QStringLiteral("PasswordOkBtn"));
    PasswordOkBtn->setAutoDefault(false);
    passwordLayout->addWidget(required);
    passwordLayout->addWidget(Password);
    passwordLayout->addWidget(PasswordOkBtn);
    layout->addWidget(PasswordPanel);

    MorePanel = ButtonFacePanel(QStringLiteral("MorePanel"), this);
    auto* moreLayout = new QGridLayout(MorePanel);
    // Both fields live in MorePanel, which stays hidden until the access code is given.
    UsbServerName = LabelledEdit(QStringLiteral("USB Server Name"), "UsbServerName", kServerNameChars, moreLayout);
    Name = LabelledEdit(QStringLiteral("QTX Name"), "Name", kNameChars, moreLayout);
    layout->addWidget(MorePanel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TQtxConfig::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(MoreBtn, &QPushButton::clicked, this, &TQtxConfig::MoreBtnClick);
    connect(PasswordOkBtn, &QPushButton::clicked, this, &TQtxConfig::PasswordOkBtnClick);
    connect(FixedIp, &QCheckBox::toggled, this, &TQtxConfig::FixedIpClick);
    // Applies the initial read-only state, because toggled fires only when the state changes.
    FixedIpClick();
}

void TQtxConfig::RequestConfiguration(const QString& controllerAddress) {
    controllerAddress_ = controllerAddress;
    // A fresh writer for each request drops any write sequence still under way for the previous
    // controller.
    writer_ = ConfigWriter([this](const Payload& request) { return Send(request); });
    // The request carries this machine's host name.
    Send(ConfigurationRequest(QSysInfo::machineHostName().toStdU16String()));
}

bool TQtxConfig::Send(const Payload& request) { return exchange_->Send(controllerAddress_.toStdString(), request); }

void TQtxConfig::HandleReply(const std::vector<uint8_t>& payload) {
    // While a write runs, every reply belongs to it, even one that would parse as a configuration.
    if (writer_.Running()) {
        HandleWriteReply(payload);
        return;
    }
    const ConfigReplyKind reply = ParseConfigReply(payload);
    // A NoReply shows the timeout message, and reply kinds other than the three tested here are
    // ignored.
    if (std::holds_alternative<NoReply>(reply)) {
        ShowErrorMessage(AppText::kConfigReplyTimeout, QString());
    } else if (const auto* configuration = std::get_if<ConfigurationReply>(&reply)) {
        ShowConfiguration(*configuration);
    } else if (const auto* mac = std::get_if<MacReply>(&reply)) {
        ShowMacAddresses(*mac);
    }
}

void TQtxConfig::HandleWriteReply(const std::vector<uint8_t>& payload) {
    switch (writer_.OnReply(payload)) {
    case ConfigWriter::Outcome::Sent:
        // The restart notice appears once, when the writer reaches the server-name step after an
        // OK that needs a restart. Clearing restart_ keeps later replies silent.
        if (writer_.Step() == WriteStep::ServerName && restart_) {
            Inform(AppText::kSwitchOffAndOn);
            restart_ = false;
        }
        break;
    case ConfigWriter::Outcome::NoReply: ShowErrorMessage(AppText::kConfigReplyTimeout, QString()); break;
    case ConfigWriter::Outcome::Refused: ShowErrorMessage(AppText::kConfigStepRefused, QString()); break;
    case ConfigWriter::Outcome::Done:
    case ConfigWriter::Outcome::SendFailed:
    case ConfigWriter::Outcome::Ignored: break;
    }
}

void TQtxConfig::ShowConfiguration(const ConfigurationReply& reply) {
    IUsbServerBinding* server = server_.UsbServer();
    std::optional<std::u16string> serverAddress;
    if (server) {
        // FindByName is called before IpAddressText is read, so the address shown belongs to the
        // server named in the reply.
        server->FindByName(reply.serverName);
        serverAddress = server->IpAddressText();
    }
    // shown_ keeps what was displayed, so EffectsOfOk can compare it with the edits on OK.
    shown_ = FieldsOfReply(reply, controllerAddress_.toStdU16String(), serverAddress);
    // A controller may hold longer texts than the user may type.
    TTypingLimit::ShowReceived(Name, Q(shown_.name));
    TTypingLimit::ShowReceived(Location, Q(shown_.location));
    FixedIp->setChecked(shown_.fixedIp);
    TTypingLimit::ShowReceived(QtxIpAddress, Q(shown_.controllerAddress));
    TTypingLimit::ShowReceived(NetMask, Q(shown_.mask));
    TTypingLimit::ShowReceived(UsbServerName, Q(shown_.serverName));
    TTypingLimit::ShowReceived(UsbIpAddress, Q(shown_.serverAddress));
    // Called again because setChecked emits nothing when the state stays the same, and a server
    // may have been attached since the last call.
    FixedIpClick();
    // The MACs are requested only when the reply allows it, and their reply lands in
    // ShowMacAddresses.
    if (reply.AnswersMacRequest()) Send(MacRequest());
    // A later reply refreshes a dialog that is already open, in place, instead of showing it
    // again.
    if (!isVisible()) show();
}

void TQtxConfig::ShowMacAddresses(const MacReply& reply) {
    QtxMac->setText(QString::fromStdString(FormatMac(reply.controller)));
    QtxMac->show();
    // Without a server, the server MAC field is hidden and keeps its old text.
    UsbMac->setVisible(reply.hasServer);
    if (reply.hasServer) UsbMac->setText(QString::fromStdString(FormatMac(reply.server)));
}

ConfigFields TQtxConfig::EditedFields() const {
    ConfigFields f;
    f.name = U(Name);
    f.location = U(Location);
    f.fixedIp = FixedIp->isChecked();
    f.controllerAddress = U(QtxIpAddress);
    f.mask = U(NetMask);
    f.serverName = U(UsbServerName);
    f.serverAddress = U(UsbIpAddress);
    return f;
}

void TQtxConfig::OKBtnClick() {
    IUsbServerBinding* server = server_.UsbServer();
    const ConfigFields edited = EditedFields();
    // Gives the text of the message to show, or kNone when the fields pass the check.
    const AppText failed = CheckAddressFields(
        {edited.fixedIp, server != nullptr, edited.controllerAddress, edited.serverAddress, edited.mask});
    if (failed != AppText::kNone) {
        ShowErrorMessage(failed, QString());
        return;
    }
    NetworkSettings settings;
    settings.name = edited.name;
    settings.location = edited.location;
    settings.fixedIp = edited.fixedIp;
    if (edited.fixedIp) {
        // Reached only after the check above has passed with fixedIp set, and these unchecked
        // dereferences count on that. Without a fixed IP, the address and mask keep
        // NetworkSettings' defaults.
        settings.address = *ParseIp4(edited.controllerAddress);
        settings.mask = *ParseIp4(edited.mask);
    }
    settings.serverName = edited.serverName;

    const OkEffects effects =
        EffectsOfOk(shown_, edited, server ? std::optional<bool>(server->Dhcp()) : std::optional<bool>());
    if (effects.resetServer) ResetServer(*server);
    // Set before the writer starts, so the server-name step can show the restart notice.
    restart_ = effects.restartController;
    writer_.Start(settings);
    // accept hides the dialog, but the object and its writer remain, so the remaining write
    // replies still arrive through HandleReply.
    accept();
}

void TQtxConfig::ResetServer(IUsbServerBinding& server) {
    Inform(AppText::kUsbServerReset);
    // A fixed address copies the typed server address and the shared subnet mask; otherwise the
    // server is put on DHCP.
    if (FixedIp->isChecked()) {
        server.SetDhcp(false);
        server.SetIp(U(UsbIpAddress));
        server.SetSubnet(U(NetMask));
    } else {
        server.SetDhcp(true);
    }
    // A failure is reported, and OKBtnClick still goes on to start the write.
    if (!server.SetUpParameter(true, true)) Complain(QStringLiteral("SetUpParameter() failed"));
}

// The addresses are typed only for a fixed address; the server's only while
// a server is attached, as nothing else would take it.
void TQtxConfig::FixedIpClick() {
    const bool fixed = FixedIp->isChecked();
    const bool attached = server_.UsbServer() != nullptr;
    QtxIpAddress->setReadOnly(!fixed);
    NetMask->setReadOnly(!fixed);
    UsbIpAddress->setReadOnly(!(fixed && attached));
}

void TQtxConfig::MoreBtnClick() {
    PasswordPanel->show();
    MoreBtn->hide();
    Password->setFocus();
}

// The code only opens the panel of the names; without a code in the keys
// file the panel stays shut. The typed text is not kept.
void TQtxConfig::PasswordOkBtnClick() {
    PasswordPanel->hide();
    const std::string code = platform::Settings::Instance().Secret(kAccessCodeKey);
    // An empty or missing code opens nothing, even when the typed text is also empty.
    const bool opens = !code.empty() && Password->text() == QString::fromStdString(code);
    Password->clear();
    // Gives the default back to OKBtn, which eventFilter had handed to PasswordOkBtn.
    OKBtn->setDefault(true);
    if (opens)
        MorePanel->show();
    else
        MoreBtn->show();
}

bool TQtxConfig::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Password && event->type() == QEvent::KeyPress) {
        // Any key typed into the password field makes the password's OK button the default.
        PasswordOkBtn->setDefault(true);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return is consumed here so that it checks the code instead of reaching OKBtn and
            // closing the dialog.
            PasswordOkBtnClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Closing shuts the panels again, so the next opening asks for the code
// again. Nothing of a borrowed server is kept.
void TQtxConfig::done(int result) {
    MorePanel->hide();
    PasswordPanel->hide();
    MoreBtn->show();
    QDialog::done(result);
}
