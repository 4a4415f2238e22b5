#include "shell/Main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "base/AppStrings.h"
#include "base/DesktopOpener.h"
#include "base/OpenBoxes.h"
#include "base/OpenEdits.h"
#include "base/PromptService.h"
#include "base/RunQuestion.h"
#include "base/Utilities.h"
#include "controllers/NetworkedControllerServices.h"
#include "controllers/QtxConfigurationForm.h"
#include "controllers/UsbServerAttacher.h"
#include "editor/ScriptDebugCallback.h"
#include "pcbs/ChooserFrame.h"
#include "platform/Path.h"
#include "platform/Settings.h"
#include "sessions/IoFramePanel.h"
#include "sessions/RunAndDebugFrame.h"
#include "sessions/StatusLedFrame.h"
#include "sessions/model/CalvexBinding.h"
#include "sessions/model/CalvexMaker.h"
#include "shell/StartUp.h"
#include "shell/TerminationSignals.h"
#include "station/RefusalMessage.h"
#include "station/Station.h"
#include "support/UserDataFrame.h"
#include "support/model/SupportSettings.h"
#include "tools/ToolsFrame.h"
#include "widgets/ClickLabel.h"
#include "widgets/FileDialogs.h"
#include "widgets/SharedIconStyle.h"
#include "widgets/TileButton.h"

namespace {

// Colours of the design, as Windows colour values.
constexpr int kBarColour = 2793216;
constexpr int kTitleColour = 4538695;
constexpr int kGreyTile = 8421504;

constexpr QMargins kHomeIndents(64, 40, 64, 40);

// Settings values holding the maker's web pages (deployment settings).
constexpr const char* kFootprintUrlValue = "FootprintUrl";
constexpr const char* kHomePageUrlValue = "HomePageUrl";

QString Text(AppText resource) { return QString::fromUtf8(AppStrings().Text(resource)); }

QString DocumentOfTile(int tag) {
    switch (tag) {
    case TMainScreen::kTagScriptLanguageDoc: return QStringLiteral("Test Language Description.pdf");
    case TMainScreen::kTagReferenceManualDoc: return QStringLiteral("Jigbox Hardware Reference Manual.pdf");
    case TMainScreen::kTagSetUpManualDoc: return QStringLiteral("Jigbox Set Up Manual.pdf");
    default: return {};
    }
}

// A caption label in a larger font.
QLabel* Heading(const QString& text, int pointSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

// A heading of the home screen, in the title colour.
QLabel* TitleHeading(const QString& text, int pointSize, QWidget* parent) {
    QLabel* label = Heading(text, pointSize, parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ColourFromBgr(kTitleColour).name()));
    return label;
}

// Settings value of the port the controllers announce themselves on, and of
// the one local address to take them on (empty: every address).
constexpr const char* kDiscoveryPortValue = "DiscoveryPort";
constexpr const char* kDiscoveryAddressValue = "DiscoveryAddress";

// A value of the user's settings, else the machine-wide one.
bool ReadSetting(TOptions& options, const char* name, std::string& value) {
    if (platform::Settings::Instance().Read(platform::SettingsScope::User, options.KeyPath(), name, value) &&
        !value.empty())
        return true;
    return options.ReadRegistryString(name, value) && !value.empty();
}

// A port number from the settings; false when there is none or it is no port.
bool ReadPortSetting(TOptions& options, const char* name, uint16_t& port) {
    std::string value;
    if (!ReadSetting(options, name, value)) return false;
    bool ok = false;
    const uint number = QString::fromStdString(value).toUInt(&ok);
    if (!ok || number > 0xFFFF) return false;
    port = static_cast<uint16_t>(number);
    return true;
}

TQtxDiscovery::Endpoint DiscoveryEndpoint(TOptions& options) {
    TQtxDiscovery::Endpoint endpoint;
    ReadPortSetting(options, kDiscoveryPortValue, endpoint.port);
    std::string value;
    if (ReadSetting(options, kDiscoveryAddressValue, value)) endpoint.bindAddress = value;
    return endpoint;
}

// Settings value of the port of the controllers' configuration exchange.
constexpr const char* kConfigPortValue = "ConfigPort";

ConfigExchangeSettings ConfigExchangeSettingsOf(TOptions& options) {
    ConfigExchangeSettings settings;
    uint16_t port = 0;
    if (ReadPortSetting(options, kConfigPortValue, port) && port != 0) settings.port = port;
    return settings;
}

}  // namespace

TMainScreen::TMainScreen(TStartUp& startUp, QWidget* parent)
    : QWidget(parent),
      programName_(QString::fromStdString(startUp.ProgramName())),
      fileVersion_(QStringLiteral(ORDWIN_VERSION)),
      instance_(startUp.TakeInstanceLock()),
      options_(startUp.TakeOptions()),
      database_(startUp.TakeDatabase()),
      exit_([](int code) { QCoreApplication::exit(code); }) {
    // Before any widget asks for a standard icon: a box of every run
    // shares its pictures with the boxes before it.
    UseSharedStandardIcons();
    setObjectName(QStringLiteral("MainScreen"));
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(programName_ + QLatin1Char(' ') + fileVersion_);
    setStyleSheet(QStringLiteral("TMainScreen { background: #F4F4F4; }"));

    parentPanel_ = new QWidget(this);
    parentPanel_->setObjectName(QStringLiteral("ParentPanel"));
    parentPanel_->hide();

    pages_ = new QStackedWidget(this);
    pages_->addWidget(BuildTileControl());
    // Every tile but the documentation tiles opens a detail page.
    for (const auto& [tag, tile] : tiles_)
        if (DocumentOfTile(tag).isEmpty()) BuildDetailPage(tile);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pages_, 1);
    layout->addWidget(BuildBottomBar());

    CreateScreens();
    settingsGroup_->hide();
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TMainScreen::StoreBeforeSessionEnd);
}

TMainScreen::~TMainScreen() {
    closing_ = true;
    // Whatever way the program ends, a running test is stopped and the
    // engine closed before the screens that receive its callbacks go, and
    // the screens (which hold the database cursors) before the connection.
    if (chooser_) {
        chooser_->CloseEngine();
        // An edit refused without a person to correct it leaves no PCB without a name.
        chooser_->TakeBackUnnamedPcb();
    }
    DeleteScreens();
    if (database_) database_->Close();
}

QWidget* TMainScreen::BuildTileControl() {
    tileControl_ = new QWidget;
    tileControl_->setObjectName(QStringLiteral("dxTile"));
    auto* layout = new QVBoxLayout(tileControl_);
    layout->setContentsMargins(kHomeIndents);
    layout->setSpacing(24);

    layout->addWidget(TitleHeading(programName_, 32, tileControl_));

    auto* groups = new QHBoxLayout;
    groups->setSpacing(48);
    groups->addWidget(
        BuildTileGroup(QStringLiteral("Testing"),
                       {AddTile(kTagChooser, Text(AppText::kChooserTile), Text(AppText::kChooserTileHint), 11949317),
                        AddTile(kTagTest, Text(AppText::kTestTile), Text(AppText::kTestTileHint), 2793216),
                        AddTile(kTagEditor, Text(AppText::kEditorTile), Text(AppText::kEditorTileHint), 1316030),
                        AddTile(kTagTools, Text(AppText::kToolsTile), Text(AppText::kToolsTileHint), kGreyTile)}),
        2);
    groups->addWidget(
        BuildTileGroup(QStringLiteral("Documentation"),
                       {AddTile(kTagScriptLanguageDoc, QStringLiteral("Marnox Script Language"), {}, 11949317),
                        AddTile(kTagReferenceManualDoc, QStringLiteral("Jigbox Reference Manual"), {}, 2793216),
                        AddTile(kTagSetUpManualDoc, QStringLiteral("Jigbox Set Up Manual"), {}, 1316030),
                        AddTile(0, {}, {}, kGreyTile)}),
        2);
    settingsGroup_ = BuildTileGroup(QStringLiteral("Settings"), {AddTile(kTagUserData, Text(AppText::kUserDataTile),
                                                                         Text(AppText::kUserDataTileHint), kGreyTile)});
    groups->addWidget(settingsGroup_, 1);
    layout->addLayout(groups, 1);
    return tileControl_;
}

QWidget* TMainScreen::BuildTileGroup(const QString& title, const std::vector<TTileButton*>& tiles) {
    auto* group = new QWidget;
    group->setObjectName(title + QStringLiteral("Group"));
    auto* layout = new QGridLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(TitleHeading(title, 14, group), 0, 0, 1, 2);
    for (size_t i = 0; i < tiles.size(); ++i)
        layout->addWidget(tiles[i], 1 + static_cast<int>(i) / 2, static_cast<int>(i) % 2);
    return group;
}

TTileButton* TMainScreen::AddTile(int tag, const QString& caption, const QString& subtitle, int bgrColour) {
    auto* tile = new TTileButton(tag, caption, subtitle, ColourFromBgr(bgrColour));
    if (tag == 0) return tile;  // the picture tile does nothing
    tiles_[tag] = tile;
    if (DocumentOfTile(tag).isEmpty())
        connect(tile, &QPushButton::clicked, this, [this, tag] { ActivateDetail(tag); });
    else
        connect(tile, &QPushButton::clicked, this, [this, tag] { TdlDocActivateDetail(tag); });
    return tile;
}

void TMainScreen::BuildDetailPage(TTileButton* tile) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page%1").arg(tile->Tag()));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* header = new QWidget(page);
    header->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(ColourFromBgr(kBarColour).name()));
    auto* headerLayout = new QHBoxLayout(header);
    auto* back = new QToolButton(header);
    back->setObjectName(QStringLiteral("BackButton"));
    back->setText(QStringLiteral("\u2190"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, &TMainScreen::DeactivateDetail);
    headerLayout->addWidget(back);
    headerLayout->addWidget(Heading(tile->Caption(), 18, header), 1);
    layout->addWidget(header);

    auto* content = new QVBoxLayout;
    layout->addLayout(content, 1);
    pages_->addWidget(page);
    detailPages_[tile->Tag()] = {page, content};
}

QWidget* TMainScreen::BuildBottomBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("BottomBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#BottomBar { background: %1; } QLabel { color: white; }")
                           .arg(ColourFromBgr(kBarColour).name()));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 6, 12, 6);

    auto* support = new TClickLabel(QStringLiteral("     Support |"), QStringLiteral("Issue a support ticket"), bar);
    auto* footprints =
        new TClickLabel(QStringLiteral("|    Foot prints    |"), QStringLiteral("Download foot print libraries"), bar);
    auto* version = new TClickLabel(fileVersion_, {}, bar);
    logFileLabel_ = new TClickLabel(QStringLiteral("|    Log file     |"),
                                    QStringLiteral("Open log file of last run test session"), bar);
    auto* logo = new TClickLabel(QStringLiteral("MARNOX"), {}, bar);
    QFont logoFont = logo->font();
    logoFont.setBold(true);
    logoFont.setPointSize(14);
    logo->setFont(logoFont);
    auto* close = new QPushButton(QStringLiteral("Close"), bar);
    close->setObjectName(QStringLiteral("CloseButton"));
    // A click leaves the focus where it is, as the back arrow does: a name
    // being typed is checked once, by the close itself, and a refused one
    // keeps its editor focused for the next try.
    close->setFocusPolicy(Qt::TabFocus);

    connect(support, &TClickLabel::clicked, this, &TMainScreen::Label1Click);
    connect(version, &TClickLabel::clicked, this, &TMainScreen::Label1Click);
    connect(footprints, &TClickLabel::clicked, this, &TMainScreen::FootPrintLabelClick);
    connect(logFileLabel_, &TClickLabel::clicked, this, &TMainScreen::LogFileLabelClick);
    connect(logo, &TClickLabel::clicked, this, &TMainScreen::MarnoxLogoClick);
    connect(close, &QPushButton::clicked, this, &TMainScreen::CloseButtonClick);

    layout->addWidget(logo);
    layout->addSpacing(24);
    for (QWidget* label : std::initializer_list<QWidget*>{support, footprints, logFileLabel_, version})
        layout->addWidget(label);
    layout->addStretch();
    layout->addWidget(close);
    return bar;
}

// The screens that later work on the program fills in; each starts as an
// empty page of its tile.
void TMainScreen::CreateScreens() {
    frRunAndDebug_ = new TfrRunAndDebug(database_->Handle(), QString::fromStdString(options_->DataDir()), parentPanel_);
    sessionScreen_ = frRunAndDebug_;
    engineMaker_ = std::make_unique<TCalvexMaker>(*frRunAndDebug_, &ScriptDebugFn, fixtureMode_);
    station_ = std::make_unique<TStation>(*engineMaker_);
    station_->SetSession(frRunAndDebug_);
    station_->AddListener(frRunAndDebug_);
    station_->AddListener(this);
    std::string usbServerLibrary;
    options_->ReadRegistryString("UsbServerLibrary", usbServerLibrary);
    usbServers_ = std::make_unique<TUsbServerAttacher>(usbServerLibrary, this);
    // The dialog borrows the station's device server binding, when there is one.
    qtxConfig_ = new TQtxConfig(ConfigExchangeSettingsOf(*options_), *station_, this);
    controllerServices_ = std::make_unique<TProgramControllerServices>(qtxConfig_, *usbServers_);
    fileDialogs_ = std::make_unique<TFileDialogs>(this);
    TfrChooser::Host host;
    host.setEditorEnabled = [this](bool enabled) { SetEditorEnabled(enabled); };
    host.files = fileDialogs_.get();
    chooser_ = new TfrChooser(database_->Handle(), *options_, fixtureMode_, DiscoveryEndpoint(*options_),
                              *controllerServices_, *station_, std::move(host), parentPanel_);
    station_->SetBoards(chooser_);
    CreateTools();
    TfrUserData::Host userData;
    userData.programName = programName_;
    userData.version = fileVersion_;
    userData.keyPath = options_->KeyPath();
    userData.endpoint = ReadSupportEndpoint(options_->KeyPath());
    userData.openUrl = [this](const QUrl& url, const QString& pageName) {
        OpenUrlWithDesktop(url, this, pageName);
        return true;
    };
    frUserData_ = new TfrUserData(std::move(userData), parentPanel_);
}

// The Tools screen takes and releases heads through the station and runs
// the self-test on the test screen.
void TMainScreen::CreateTools() {
    TfrTools::Host host;
    host.files = fileDialogs_.get();
    tools_ = new TfrTools(options_->DataDir(), fixtureMode_, *station_, std::move(host), parentPanel_);
    connect(tools_, &TfrTools::selfTestRequested, this, &TMainScreen::RunSelfTest);
}

void TMainScreen::RunSelfTest(const QString& headName, const QString& folder) {
    SetEditorEnabled(false);
    SetActivePcb(headName, folder, true);
    ActivateTile(kTagTest);
    frRunAndDebug_->RunAndReport([tools = tools_](int verdict) { tools->SelfTestFinished(verdict); });
}

void TMainScreen::DeleteScreens() {
    if (station_) {
        station_->SetBoards(nullptr);
        station_->SetSession(nullptr);
        station_->RemoveListener(frRunAndDebug_);
        station_->RemoveListener(this);
    }
    delete frRunAndDebug_;
    frRunAndDebug_ = nullptr;
    sessionScreen_ = nullptr;
    // The Tools screen asks the PCB manager while it goes (a running
    // download is ended first).
    delete tools_;
    tools_ = nullptr;
    delete chooser_;
    chooser_ = nullptr;
    delete frUserData_;
    frUserData_ = nullptr;
}

QWidget* TMainScreen::Chooser() const { return chooser_; }
QWidget* TMainScreen::RunAndDebug() const { return frRunAndDebug_; }
QWidget* TMainScreen::Tools() const { return tools_; }
QWidget* TMainScreen::UserData() const { return frUserData_; }

void TMainScreen::ShowAtStart() {
    if (const QScreen* shownOn = screen()) setGeometry(shownOn->availableGeometry());
    showMaximized();
}

void TMainScreen::SetActivePcb(const QString& name, const QString& directory, bool selfTest) {
    station_->SetActivePcb({name, directory, selfTest});
}

bool TMainScreen::SelfTestPcbActive() const { return station_->SelfTestActive(); }

void TMainScreen::SetEditorEnabled(bool enabled) { tiles_.at(kTagEditor)->setEnabled(enabled); }

void TMainScreen::ActivePcbChanged(const TActivePcb& pcb) { SetEditorEnabled(!pcb.selfTest); }

void TMainScreen::Deactivated() { SetEditorEnabled(true); }

void TMainScreen::ActivateTile(int tag) {
    if (detailPages_.count(tag)) ActivateDetail(tag);
}

QMargins TMainScreen::TileIndents() const { return tileControl_->layout()->contentsMargins(); }

bool TMainScreen::LogFileLinkShown() const { return !logFileLabel_->isHidden(); }

void TMainScreen::ShowOnPage(int tag, QWidget* screen) {
    screen->setParent(detailPages_.at(tag).page);
    detailPages_.at(tag).content->addWidget(screen);
    screen->show();
}

void TMainScreen::ParkScreen(QWidget* screen) {
    screen->hide();
    screen->setParent(parentPanel_);
}

void TMainScreen::PlaceScreens(int tag) {
    switch (tag) {
    case kTagChooser:
        ParkScreen(frRunAndDebug_);
        ShowOnPage(tag, chooser_);
        logFileLabel_->hide();
        break;
    case kTagTest:
    case kTagEditor:
        if (tag == kTagEditor)
            sessionScreen_->ShowForEditDebug();
        else
            sessionScreen_->ShowForTest();
        ParkScreen(chooser_);
        ShowOnPage(tag, frRunAndDebug_);
        logFileLabel_->show();
        break;
    case kTagTools:
    case kTagUserData:
        ParkScreen(chooser_);
        ParkScreen(frRunAndDebug_);
        ShowOnPage(tag, tag == kTagTools ? Tools() : frUserData_);
        logFileLabel_->hide();
        break;
    default: break;
    }
}

// The PCB grid's typed name or directory is checked on every try, even
// once its refusal was told and the focus moved on; then whatever other
// editor is open is stored as the focus leaving it stores it.
bool TMainScreen::StoreOpenEdits() {
    return (chooser_ == nullptr || chooser_->SettleTypedValue()) && CommitOpenEdits();
}

void TMainScreen::ActivateDetail(int tag) {
    if (!detailPages_.count(tag) || !StoreOpenEdits()) return;
    // The PCB manager frees the self-test's head: a running self-test ends first.
    if (tag == kTagChooser && station_->SelfTestActive() && !AgreeToEndRunningTest(*station_)) return;
    PlaceScreens(tag);
    if (tag == kTagChooser && station_->SelfTestActive()) {
        chooser_->Deactivate();
        station_->EndSelfTest();
        SetEditorEnabled(true);
    }
    if (tag == kTagTools) {
        tools_->UpdateHeadStates();
        tools_->FrameEnter();
    }
    openPages_.push_back(tag);
    ShowTopPage();
}

void TMainScreen::DeactivateDetail() {
    // What was typed into the page left is stored as Return stores it; a
    // refused value keeps the page, its editor open for correction.
    if (openPages_.empty() || !StoreOpenEdits()) return;
    if (openPages_.back() == kTagTools && !closing_) tools_->HideFirmwarePanel();
    openPages_.pop_back();
    // The page below gets its screens back: one screen may have moved to the
    // page that was on top.
    if (!openPages_.empty()) PlaceScreens(openPages_.back());
    ShowTopPage();
}

void TMainScreen::ShowTopPage() {
    if (openPages_.empty()) {
        tileControl_->layout()->setContentsMargins(kHomeIndents);
        pages_->setCurrentWidget(tileControl_);
    } else {
        tileControl_->layout()->setContentsMargins(0, 0, 0, 0);
        pages_->setCurrentWidget(detailPages_.at(openPages_.back()).page);
    }
}

void TMainScreen::TdlDocActivateDetail(int tag) {
    const QString file = DocumentOfTile(tag);
    if (file.isEmpty()) return;
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Doc/") + file);
    if (QFileInfo::exists(path))
        OpenUrlWithDesktop(QUrl::fromLocalFile(path), this);
    else
        ShowManualNotInstalled(path);
}

void TMainScreen::Label1Click() { ActivateTile(kTagUserData); }

void TMainScreen::OpenSettingsUrl(const char* valueName) {
    std::string address;
    if (options_->ReadRegistryString(valueName, address) && !address.empty())
        OpenUrlWithDesktop(QUrl(QString::fromStdString(address)), this);
}

void TMainScreen::FootPrintLabelClick() { OpenSettingsUrl(kFootprintUrlValue); }
void TMainScreen::MarnoxLogoClick() { OpenSettingsUrl(kHomePageUrlValue); }

void TMainScreen::LogFileLabelClick() { sessionScreen_->ShowLogFile(); }

QString TMainScreen::CloseQuestion(AppText resource) const {
    return QString::fromUtf8(AppStrings().Format(resource, programName_.toUtf8().constData()));
}

bool TMainScreen::AskBeforeClosing(AppText resource) {
    return PromptService::Current().Show(PromptService::Icon::Question, QString(), CloseQuestion(resource),
                                         PromptService::Buttons::YesNo,
                                         PromptService::Answer::No) == PromptService::Answer::Yes;
}

// A run that ends while its question is open leaves the close as it is
// without a run: the unsaved script's question, or none.
bool TMainScreen::CanClose() {
    if (!Granted(station_->CanClose())) return false;
    if (sessionScreen_->TestRunning() &&
        !AgreedWhileTestRuns(CloseQuestion(AppText::kAbortAndClose), sessionScreen_->RunEnds()))
        return false;
    if (sessionScreen_->IsScriptModified() && !AskBeforeClosing(AppText::kDiscardAndClose)) return false;
    return true;
}

// The deciphered self-test script must not outlive the program.
void TMainScreen::DeleteSelfTestScript() {
    const std::string path = platform::JoinPath(options_->DataDir(), "PCBs/SelfTest/SelfTest.tdl");
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void TMainScreen::CloseButtonClick() {
    // An edit still open is stored before the questions, as a click
    // elsewhere stores it: the window would go with its editor unheard. A
    // refused value keeps the program, its editor open for correction.
    if (!StoreOpenEdits() || !CanClose()) return;
    // A board window's box need not hold the main window: its loop returns
    // before the engine that owns the window goes.
    CloseOpenBoxes();
    closing_ = true;
    station_->EndRunningTest();
    EndProgram(RefusalNotice::kTellOnce);
}

void TMainScreen::EndOnTerminationSignals(std::unique_ptr<TTerminationSignals> taken) {
    terminationSignals_ = std::move(taken);
    connect(terminationSignals_.get(), &TTerminationSignals::received, this, &TMainScreen::EndWithoutAsking);
}

void TMainScreen::EndWithoutAsking() {
    // A close under way ends the program itself.
    if (closing_) return;
    // The loops of the open boxes return before anything they run for goes.
    CloseOpenBoxes();
    {
        // What was typed into an open editor is stored without a person
        // there to answer its questions.
        const UnattendedPrompts unattended;
        CommitOpenEdits();
    }
    closing_ = true;
    station_->EndRunningTest();
    EndProgram(RefusalNotice::kUntold);
}

void TMainScreen::StoreBeforeSessionEnd() {
    {
        // The session manager may allow no question, and nobody may be there.
        const UnattendedPrompts unattended;
        CommitOpenEdits();
    }
    frUserData_->SaveTyped(RefusalNotice::kUntold);
}

void TMainScreen::EndProgram(RefusalNotice notice) {
    frUserData_->SaveTyped(notice);
    DeleteSelfTestScript();
    // The event loop ends and the window is destroyed in order (see the
    // destructor); the program then ends with exit code 0.
    exit_(0);
}

void TMainScreen::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!closing_) CloseButtonClick();
}
