/*
 * Tools page: it lists the test heads as a checkable tree that shows which heads are present,
 * shows a picture chosen from the ticks, starts a head's self-test, and updates a head's firmware.
 * An update runs as a chain: FirmwareBtnClick takes the head, waits until the engine reports it
 * connected (OnEngineStatus or HeadWaitExpired), then ContinueFirmwareUpdate loads the newest file
 * and ProgramButtonClick runs the download on worker_. The worker reports back only through queued
 * calls to ShowProgress and DownloadFinished, so every widget is touched on the GUI thread.
 * holdsHead_ records whether this page must still give the head back; awaitingHead_ and abort_
 * carry the wait and the cancellation.
 */
#include "tools/ToolsFrame.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "FirmwareProposal.h"
#include "HeadDownload.h"
#include "PicMemory.h"
#include "base/AppStrings.h"
#include "base/PromptService.h"
#include "base/Utilities.h"
#include "station/RefusalMessage.h"
#include "station/Station.h"
#include "tools/model/HeadTree.h"
#include "tools/model/SelfTestScript.h"

namespace {

// Shown in place of the file's comments when they do not name this model and hardware version.
const QString kInvalidFirmwareFile = QStringLiteral("Invalid firmware file");
const QString kInvalidFirmwareComments = QStringLiteral("INVALID FIRMWARE\nSelect another file");
// Item data roles: each tree item stores its head type and, after UpdateHeadStates, whether the
// station has that head.
constexpr int kTypeRole = Qt::UserRole;
constexpr int kPresentRole = Qt::UserRole + 1;

QString Text(AppText resource) { return QString::fromUtf8(AppStrings().Text(resource)); }

// A 12x12 transparent icon holding a filled circle; present and absent heads get different fill
// colours.
QIcon PresenceIcon(bool present) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(present ? QColor(46, 160, 67) : QColor(176, 186, 197));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(pixmap);
}

// Folders next to the executable, not in the data folder.
std::filesystem::path ProgramFolder(const char* name) {
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / name;
}

// A free function with a std::string result, passed to RefuseTarget on the worker thread.
std::string ModelOf(int32_t type) { return BoardTypeName(type).toStdString(); }

// A text that is no resource of its own.
void ShowError(const QString& text) {
    PromptService::Current().Show(PromptService::Icon::Error, {}, text, PromptService::Buttons::Ok);
}

}  // namespace

// UpdateHeadStates must run after the buttons exist because it enables or disables them; the page
// registers as a station listener only once every widget is built.
TfrTools::TfrTools(const std::string& dataDir, bool testHeadNames, TStation& station, Host host, QWidget* parent)
    : QFrame(parent),
      dataDir_(dataDir),
      testHeadNames_(testHeadNames),
      station_(station),
      host_(std::move(host)),
      imageDir_(ProgramFolder("Img")),
      firmwareDir_(ProgramFolder("Firmware")) {
    setObjectName(QStringLiteral("frTools"));
    toolImage_ = new QLabel(this);
    toolImage_->setObjectName(QStringLiteral("ToolImage"));
    toolImage_->setAlignment(Qt::AlignCenter);
    BuildTree();

    selftestBtn_ = new QPushButton(QStringLiteral("SelfTest"), this);
    selftestBtn_->setObjectName(QStringLiteral("SelftestBtn"));
    firmwareBtn_ = new QPushButton(QStringLiteral("Update Firmware"), this);
    firmwareBtn_->setObjectName(QStringLiteral("FirmwareBtn"));
    refreshButton_ = new QToolButton(this);
    refreshButton_->setObjectName(QStringLiteral("RefreshButton"));
    refreshButton_->setText(QStringLiteral("\u21BB"));
    refreshButton_->setToolTip(QStringLiteral("Refresh"));
    connect(selftestBtn_, &QPushButton::clicked, this, &TfrTools::SelftestBtnClick);
    connect(firmwareBtn_, &QPushButton::clicked, this, &TfrTools::FirmwareBtnClick);
    connect(refreshButton_, &QToolButton::clicked, this, &TfrTools::RefreshButtonClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refreshButton_);
    buttons->addStretch();
    buttons->addWidget(selftestBtn_);
    buttons->addWidget(firmwareBtn_);
    auto* left = new QVBoxLayout;
    left->addWidget(tree_, 1);
    left->addLayout(buttons);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(toolImage_, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(BuildFirmwarePanel());

    headWait_.setSingleShot(true);
    connect(&headWait_, &QTimer::timeout, this, &TfrTools::HeadWaitExpired);
    // The firmware panel stays hidden until an update has a head and a file.
    fwUpdatePanel_->hide();
    ShowPicture();
    UpdateHeadStates();
    station_.AddListener(this);
}

// The listener is removed first so no station event reaches a page being destroyed. abort_ makes a
// running download stop through RunDownload's checks. DownloadFinished queued for this object is
// dropped with it, so DownloadEnded is called here instead.
TfrTools::~TfrTools() {
    station_.RemoveListener(this);
    abort_ = true;
    // A joinable worker_ means a download whose DownloadFinished has not run; DownloadFinished
    // joins it.
    if (!worker_.joinable()) return;
    worker_.join();
    station_.DownloadEnded();
}

void TfrTools::BuildTree() {
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("JigboxTreeList"));
    tree_->setColumnCount(1);
    tree_->setHeaderLabels({QStringLiteral("Device")});
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    // One unchecked, checkable item per test head; the list is sorted by the displayed name, so
    // tree order can differ from TestHeads' order.
    for (const tools::TestHead& head : tools::TestHeads()) {
        auto* node = new QTreeWidgetItem(tree_, {HeadName(head.type)});
        node->setData(0, kTypeRole, head.type);
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        node->setCheckState(0, Qt::Unchecked);
    }
    tree_->sortItems(0, Qt::AscendingOrder);
    // setData and setIcon in UpdateHeadStates also emit itemChanged; without the updatingTree_
    // guard each refresh would re-enter JigboxTreeListNodeCheckChanged and so UpdateHeadStates.
    connect(tree_, &QTreeWidget::itemChanged, this, [this] {
        if (!updatingTree_) JigboxTreeListNodeCheckChanged();
    });
}

QWidget* TfrTools::BuildFirmwarePanel() {
    fwUpdatePanel_ = new QFrame(this);
    fwUpdatePanel_->setObjectName(QStringLiteral("FwUpdatePanel"));
    fwUpdatePanel_->setFrameShape(QFrame::StyledPanel);
    statusPanel_ = new QLabel(fwUpdatePanel_);
    statusPanel_->setObjectName(QStringLiteral("StatusPanel"));
    progressBar_ = new QProgressBar(fwUpdatePanel_);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->setTextVisible(false);
    progressBar_->setValue(0);
    fileName_ = new QLineEdit(fwUpdatePanel_);
    fileName_->setObjectName(QStringLiteral("FileName"));
    fileName_->setReadOnly(true);
    browseButton_ = new QPushButton(QStringLiteral("Browse..."), fwUpdatePanel_);
    browseButton_->setObjectName(QStringLiteral("BrowseButton"));
    programButton_ = new QPushButton(QStringLiteral("Program"), fwUpdatePanel_);
    programButton_->setObjectName(QStringLiteral("ProgramButton"));
    closeButton_ = new QPushButton(QStringLiteral("Close"), fwUpdatePanel_);
    closeButton_->setObjectName(QStringLiteral("CloseButton"));
    commentBox_ = new QPlainTextEdit(fwUpdatePanel_);
    commentBox_->setObjectName(QStringLiteral("CommentBox"));
    commentBox_->setReadOnly(true);
    commentBox_->setMaximumHeight(90);
    connect(browseButton_, &QPushButton::clicked, this, &TfrTools::BrowseButtonClick);
    connect(programButton_, &QPushButton::clicked, this, &TfrTools::ProgramButtonClick);
    connect(closeButton_, &QPushButton::clicked, this, &TfrTools::CloseButtonClick);

    auto* browse = new QHBoxLayout;
    browse->addWidget(fileName_, 1);
    browse->addWidget(browseButton_);
    browse->addWidget(programButton_);
    browse->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(fwUpdatePanel_);
    layout->addWidget(statusPanel_);
    layout->addWidget(progressBar_);
    layout->addLayout(browse);
    layout->addWidget(commentBox_);
    return fwUpdatePanel_;
}

QString TfrTools::HeadName(int type) const {
    const tools::TestHead* head = tools::FindTestHead(type);
    // testHeadNames_ chooses which of the head's two names is shown; an unknown type gives an
    // empty name, which SelftestBtnClick treats as nothing to test.
    return head ? Text(testHeadNames_ ? head->testHeadName : head->jigboxName) : QString();
}

// Uses updateHead_, not selectedHead_, so the model stays that of the update in progress even if
// the selection changes meanwhile.
QString TfrTools::ModelName() const { return BoardTypeName(updateHead_); }

QTreeWidgetItem* TfrTools::HeadNode(int type) const {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        if (tree_->topLevelItem(i)->data(0, kTypeRole).toInt() == type) return tree_->topLevelItem(i);
    return nullptr;
}

// ---- head tree and pictures ----

namespace {

// Snapshot of the tree as the tools model sees it: type, ticked, present.
std::vector<tools::HeadNode> Nodes(const QTreeWidget& tree) {
    std::vector<tools::HeadNode> nodes;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree.topLevelItem(i);
        nodes.push_back({item->data(0, kTypeRole).toInt(), item->checkState(0) == Qt::Checked,
                         item->data(0, kPresentRole).toBool()});
    }
    return nodes;
}

}  // namespace

void TfrTools::UpdateHeadStates() {
    updatingTree_ = true;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        const bool present = station_.HasControllerOfType(item->data(0, kTypeRole).toInt());
        item->setData(0, kPresentRole, present);
        item->setIcon(0, PresenceIcon(present));
    }
    updatingTree_ = false;
    // The tools model decides the selected head from ticks and presence; kNoHead disables both
    // action buttons.
    selectedHead_ = tools::SelectedHead(Nodes(*tree_));
    selftestBtn_->setEnabled(selectedHead_ != tools::kNoHead);
    firmwareBtn_->setEnabled(selectedHead_ != tools::kNoHead);
}

void TfrTools::ShowPicture() {
    const int picture = tools::PictureIndex(Nodes(*tree_));
    // picture_ caches the shown index, so the pixmap is only reloaded from disk when the index
    // changes.
    if (picture == picture_) return;
    picture_ = picture;
    // E.g. index 3 loads "Tools Screen_3_jigbox.png" from the Img folder.
    const auto file = imageDir_ / ("Tools Screen_" + std::to_string(picture) + "_jigbox.png");
    toolImage_->setPixmap(QPixmap(QString::fromStdString(file.string())));
}

void TfrTools::FrameEnter() { ShowPicture(); }

void TfrTools::JigboxTreeListNodeCheckChanged() {
    ShowPicture();
    UpdateHeadStates();
}

void TfrTools::RefreshButtonClick() {
    // The tree is left as it is when the rescan is not granted.
    if (!Granted(station_.Rescan())) return;
    UpdateHeadStates();
}

bool TfrTools::ConnectSelectedHead() {
    // Short-circuit: the head is only requested once the user agreed to close the engine.
    return AgreeToCloseEngine(station_) && Granted(station_.TakeHead(selectedHead_));
}

// ---- self-test ----

void TfrTools::SelftestBtnClick() {
    // A running test is asked about before the docking station is.
    if (!AgreeToCloseEngine(station_)) return;
    // Hides the panel and gives back a head this page still holds before the self-test takes one.
    HideFirmwarePanel();
    const int type = selectedHead_;
    const QString name = HeadName(type);
    if (name.isEmpty()) return;
    const QString question =
        QString::fromUtf8(AppStrings().Format(AppText::kDockingStationQuestion, name.toUtf8().constData()));
    // Cancel is the default answer, so anything but an explicit OK stops here.
    if (PromptService::Current().Show(PromptService::Icon::Question, {}, question, PromptService::Buttons::OkCancel,
                                      PromptService::Answer::Cancel) != PromptService::Answer::Ok)
        return;
    // The script is written before the head is taken, so a failed write leaves the head free.
    const std::filesystem::path folder = tools::SelfTestFolder(dataDir_);
    if (!tools::WriteSelfTestScript(folder, type)) {
        ShowErrorMessage(AppText::kSelfTestScriptFailed, {});
        return;
    }
    if (!ConnectSelectedHead()) return;
    // -1 stands for no verdict yet in this self-test session.
    selfTestVerdict_ = -1;
    emit selfTestRequested(name, QString::fromStdString(folder.string()));
}

// ---- firmware update ----

void TfrTools::HideFirmwarePanel() {
    // A running download keeps its panel: its result must be seen.
    if (Downloading()) return;
    fwUpdatePanel_->hide();
    awaitingHead_ = false;
    headWait_.stop();
    GiveBackHead();
}

void TfrTools::GiveBackHead() {
    // holdsHead_ makes this a no-op when the head is not held, so every exit path may call it.
    if (!holdsHead_) return;
    holdsHead_ = false;
    station_.GiveBackHead();
}

void TfrTools::CloseButtonClick() { HideFirmwarePanel(); }

// The head is taken only once the user has said Yes, and every way out of
// the update (No, Close, leaving the page) gives it back, so that the PCB
// manager finds it free.
void TfrTools::FirmwareBtnClick() {
    // Checked before asking, so the question is not shown when the hardware may not be used or no
    // head is selected.
    if (selectedHead_ == tools::kNoHead || !Granted(station_.MayUseHardware())) return;
    if (!AskYesNo(AppText::kEnterFirmwareUpdate, PromptService::Answer::No)) return;
    // Fixed for the whole update, so a later change of selection does not affect it.
    updateHead_ = selectedHead_;
    if (!ConnectSelectedHead()) return;
    // Set only after TakeHead was granted, so GiveBackHead never returns a head this page did not
    // get.
    holdsHead_ = true;
    // The head's values are valid once the engine reports it connected.
    if (station_.HeadConnected(updateHead_)) {
        ContinueFirmwareUpdate();
        return;
    }
    awaitingHead_ = true;
    // Single-shot: whichever of OnEngineStatus and HeadWaitExpired comes first clears
    // awaitingHead_, and the other then returns at once.
    headWait_.start(kHeadWaitMs);
}

void TfrTools::OnEngineStatus() {
    if (!awaitingHead_ || !station_.HeadConnected(updateHead_)) return;
    awaitingHead_ = false;
    headWait_.stop();
    ContinueFirmwareUpdate();
}

void TfrTools::HeadWaitExpired() {
    if (!awaitingHead_) return;
    awaitingHead_ = false;
    headWait_.stop();
    ShowErrorMessage(AppText::kCannotConnectHead, {});
    GiveBackHead();
}

void TfrTools::ContinueFirmwareUpdate() {
    head_ = station_.ReadHead(updateHead_);
    bool known = false;
    PicMemory device(firmware::HeadProcessor(updateHead_), &known);
    // An unknown processor ends the update before any file is looked for, and the head goes back.
    if (!known) {
        ShowError(QString::fromStdString(firmware::LoadFailureText(PicMemory::kNoDevice)));
        GiveBackHead();
        return;
    }
    image_.reset();
    const std::string model = ModelName().toStdString();
    const std::string newest =
        firmware::FindNewestFirmware(firmwareDir_, model, head_.hardwareVersion, head_.firmwareVersion);
    // No newer file: if the user agrees, the panel opens empty with Program disabled, so a file
    // can be chosen through Browse.
    if (newest.empty()) {
        if (!AskYesNo(AppText::kNoNewFirmware, PromptService::Answer::No)) {
            GiveBackHead();
            return;
        }
        fileName_->clear();
        commentBox_->clear();
        programButton_->setEnabled(false);
        fwUpdatePanel_->show();
        return;
    }
    fwUpdatePanel_->show();
    justUpdated_ = false;
    // On a load failure the panel stays open and the head stays held, so another file can be
    // browsed.
    if (!LoadFirmwareFile(QString::fromStdString((firmwareDir_ / newest).string()))) {
        ShowError(kInvalidFirmwareFile);
        return;
    }
    // A valid newest file is programmed at once, without a further click.
    ProgramButtonClick();
}

void TfrTools::BrowseButtonClick() {
    // Browse is ignored while a download runs or when no file chooser was given.
    if (!host_.files || Downloading()) return;
    // E.g. model "M" with hardware version 10 gives "M-0A V*.hex*": the version is two upper-case
    // hex digits.
    const QString pattern =
        QString::asprintf("%s-%02X V*.hex*", ModelName().toUtf8().constData(), head_.hardwareVersion);
    const QString path = host_.files->ChooseOpenFile(
        QStringLiteral("Open a Hex file"), QDir(QString::fromStdString(firmwareDir_.string())).filePath(pattern),
        QStringLiteral("Hex File (*.hex*)"));
    if (path.isEmpty()) return;
    fileName_->setText(path);
    justUpdated_ = false;
    LoadFirmwareFile(path);
}

// Clears the file and image so Program cannot start with a rejected file.
void TfrTools::RejectFile(const QString& comments) {
    commentBox_->setPlainText(comments);
    fileName_->clear();
    programButton_->setEnabled(false);
    programButton_->setDefault(false);
    image_.reset();
}

bool TfrTools::LoadFirmwareFile(const QString& path) {
    commentBox_->clear();
    firmware::LoadedFirmware loaded =
        firmware::LoadFirmware(firmware::HeadProcessor(updateHead_), path.toStdString(), u"");
    // A nonzero code means the file was refused; RefusalText explains why.
    if (loaded.code != 0) {
        ShowError(QString::fromStdString(firmware::RefusalText(loaded, path.toStdString())));
        RejectFile({});
        return false;
    }
    if (!firmware::CommentsMatch(loaded.comment, ModelName().toStdString(), head_.hardwareVersion)) {
        RejectFile(kInvalidFirmwareComments);
        return false;
    }
    commentBox_->setPlainText(QString::fromStdString(loaded.comment));
    fileName_->setText(path);
    // image_ is set only after both checks pass; ProgramButtonClick relies on it.
    image_ = std::move(loaded);
    programButton_->setEnabled(true);
    return true;
}

firmware::DownloadResult TfrTools::RunDownload(const firmware::FirmwareImage& image,
                                               const firmware::DownloadOptions& options,
                                               const firmware::DownloadRunner::TargetCheck& check,
                                               const firmware::DownloadRunner::ProgressCallback& progress,
                                               const std::atomic<bool>& abort) {
    firmware::DownloadRunner runner(image, options);
    runner.SetTargetCheck(check);
    // abort is checked at every progress step and once before Run, so a request set by the
    // destructor stops the download at the next step.
    runner.SetProgress([&](const firmware::DownloadProgress& step) {
        if (abort) runner.Abort();
        progress(step);
    });
    if (abort) runner.Abort();
    return runner.Run();
}

void TfrTools::ProgramButtonClick() {
    statusPanel_->clear();
    // The status is reset even when the guards below return.
    statusPanel_->setStyleSheet(QStringLiteral("color: black;"));
    if (Downloading() || !image_ || image_->image.lowestProgramAddress == -1) return;
    // justUpdated_ asks for a confirmation before the same head is programmed a second time.
    if (justUpdated_ && !AskYesNo(AppText::kUpdateAgainQuestion, PromptService::Answer::No)) return;

    station_.ReleaseHeadForDownload();
    // The station now owns the head, so no exit path gives it back while the download runs;
    // DownloadFinished takes it again.
    holdsHead_ = false;
    programButton_->setEnabled(false);
    closeButton_->setEnabled(false);
    browseButton_->setEnabled(false);

    const firmware::DownloadOptions options =
        firmware::HeadDownloadOptions(ModelName().toStdString(), head_.serialNumber.toStdString());
    // Copied into locals so the worker never reads head_ or updateHead_, which the GUI thread may
    // change.
    const int type = updateHead_;
    const int revision = head_.hardwareVersion;
    // The worker owns its copy of the image; it never touches the screen.
    worker_ = std::thread([this, image = image_->image, options, type, revision, download = host_.download] {
        const auto check = [&](const firmware::TargetIdentity& target) {
            return firmware::RefuseTarget(target, type, revision, image, ModelOf);
        };
        const auto progress = [this](const firmware::DownloadProgress& step) {
            // Queued to the GUI thread, so ShowProgress runs there even though it is called on the
            // worker.
            QMetaObject::invokeMethod(
                this, [this, step] { ShowProgress(step); }, Qt::QueuedConnection);
        };
        const firmware::DownloadResult result = download(image, options, check, progress, abort_);
        QMetaObject::invokeMethod(
            this, [this, result] { DownloadFinished(result); }, Qt::QueuedConnection);
    });
}

void TfrTools::ShowProgress(const firmware::DownloadProgress& progress) {
    statusPanel_->setText(QString::fromStdString(progress.step));
    // The maximum is at least 1, and an out-of-range block shows as 0: blocks 0 gives 0 of 1,
    // block 20 of 50 gives 20, block 50 of 50 gives 0.
    progressBar_->setMaximum(std::max(progress.blocks, 1));
    progressBar_->setValue(progress.blocks > 0 && progress.block < progress.blocks ? progress.block : 0);
}

void TfrTools::DownloadFinished(const firmware::DownloadResult& result) {
    // Joined first so the thread has ended before the station hears that the download ended.
    if (worker_.joinable()) worker_.join();
    station_.DownloadEnded();
    const bool ok = result.status == firmware::DownloadStatus::Succeeded;
    if (ok) justUpdated_ = true;
    FinishUpdate(QString::fromStdString(result.message), ok);
    if (!ok) return;  // the head stays released; the board may sit in its bootloader
    // After success the head is taken back; if that is refused the panel stays open with the head
    // released.
    if (!Granted(station_.TakeHead(updateHead_))) return;
    holdsHead_ = true;
    ShowInfoMessage(AppText::kFirmwareUpdateSuccessful, {});
    HideFirmwarePanel();
}

void TfrTools::FinishUpdate(const QString& text, bool ok) {
    statusPanel_->setText(text);
    statusPanel_->setStyleSheet(ok ? QStringLiteral("color: black;") : QStringLiteral("color: red;"));
    progressBar_->setValue(0);
    // Program is enabled again only if a loaded image is still there; Close becomes the default
    // button.
    programButton_->setEnabled(image_.has_value());
    closeButton_->setEnabled(true);
    browseButton_->setEnabled(true);
    programButton_->setDefault(false);
    closeButton_->setDefault(true);
}
