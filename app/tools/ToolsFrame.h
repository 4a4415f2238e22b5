// TfrTools: the "Tools" screen. It lists the fixture's three test heads
// with check marks and whether the discovery reports each present, shows
// a picture of the fixture, and offers two actions for the checked head:
// the self-test (its deciphered script run as a one-script suite on the
// test screen) and the firmware update, whose download runs on a worker
// thread while Program and Close stay disabled; progress and the result
// reach the screen by queued calls.
#pragma once

#include <QFrame>
#include <QString>
#include <QTimer>
#include <atomic>
#include <filesystem>

#include <functional>
#include <optional>
#include <thread>
#include "base/FileChooser.h"

#include "DownloadRunner.h"
#include "FirmwareLoader.h"
#include "station/Station.h"
#include "station/StationListener.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TStation;

class TfrTools : public QFrame, private IStationListener {
    Q_OBJECT
public:
    // The download itself, on the worker thread; `abort` is set when the
    // screen goes.
    using Download = std::function<firmware::DownloadResult(
        const firmware::FirmwareImage& image, const firmware::DownloadOptions& options,
        const firmware::DownloadRunner::TargetCheck& check, const firmware::DownloadRunner::ProgressCallback& progress,
        const std::atomic<bool>& abort)>;

    // What the screen asks besides the station: who runs the self-test,
    // the file dialog, the download; empty ones do nothing.
    struct Host {
        // Asks for the firmware file.
        IFileChooser* files = nullptr;
        Download download = RunDownload;
    };

    // How long the firmware update waits for the engine to report the
    // head connected.
    static constexpr int kHeadWaitMs = 10000;

    // The heads are taken and released through `station`, which outlives the screen.
    TfrTools(const std::string& dataDir, bool testHeadNames, TStation& station, Host host, QWidget* parent = nullptr);
    // Ends a running download (it stops before its next exchange).
    ~TfrTools() override;

    // The download through the bootloader library.
    static firmware::DownloadResult RunDownload(const firmware::FirmwareImage& image,
                                                const firmware::DownloadOptions& options,
                                                const firmware::DownloadRunner::TargetCheck& check,
                                                const firmware::DownloadRunner::ProgressCallback& progress,
                                                const std::atomic<bool>& abort);

    void UpdateHeadStates();
    bool ConnectSelectedHead();
    void HideFirmwarePanel();
    // The engine binding's status changed.
    void OnEngineStatus();
    void EngineStatusChanged() override { OnEngineStatus(); }
    void ControllersChanged() override { UpdateHeadStates(); }
    bool LoadFirmwareFile(const QString& path);
    void SetFirmwareDirectory(const std::filesystem::path& folder) { firmwareDir_ = folder; }

    // Handlers.
    void SelftestBtnClick();
    void FirmwareBtnClick();
    void BrowseButtonClick();
    void ProgramButtonClick();
    void CloseButtonClick();
    void RefreshButtonClick();
    void FrameEnter();
    void JigboxTreeListNodeCheckChanged();
    void HeadWaitExpired();

    int SelectedHead() const { return selectedHead_; }
    int Picture() const { return picture_; }
    bool Downloading() const { return worker_.joinable(); }
    bool JustUpdated() const { return justUpdated_; }
    // The verdict of the last self-test session; -1 before the first.
    int SelfTestVerdict() const { return selfTestVerdict_; }
    // The verdict of the self-test this screen asked for.
    void SelfTestFinished(int verdict) { selfTestVerdict_ = verdict; }

    QTreeWidget* Tree() const { return tree_; }
    QTreeWidgetItem* HeadNode(int type) const;
    QPushButton* SelftestButton() const { return selftestBtn_; }
    QPushButton* FirmwareButton() const { return firmwareBtn_; }
    QPushButton* ProgramButton() const { return programButton_; }
    QPushButton* CloseButton() const { return closeButton_; }
    QFrame* FirmwarePanel() const { return fwUpdatePanel_; }
    QLabel* StatusPanel() const { return statusPanel_; }
    QProgressBar* ProgressBar() const { return progressBar_; }
    QLineEdit* FileName() const { return fileName_; }
    QPlainTextEdit* CommentBox() const { return commentBox_; }
    QTimer& HeadWaitTimer() { return headWait_; }

signals:
    // The self-test script of the head is written and the head taken: the
    // program shows the self-test suite and runs it.
    void selfTestRequested(const QString& headName, const QString& folder);

private:
    void BuildTree();
    QWidget* BuildFirmwarePanel();
    void ShowPicture();
    QString HeadName(int type) const;
    QString ModelName() const;
    void ContinueFirmwareUpdate();
    // Frees the head the firmware update took, if it holds one.
    void GiveBackHead();
    void ShowProgress(const firmware::DownloadProgress& progress);
    void DownloadFinished(const firmware::DownloadResult& result);
    void FinishUpdate(const QString& text, bool ok);
    void RejectFile(const QString& comments);

    std::string dataDir_;
    bool testHeadNames_;
    TStation& station_;
    Host host_;
    std::filesystem::path imageDir_;
    std::filesystem::path firmwareDir_;
    int selectedHead_ = 0;
    int picture_ = -1;
    bool updatingTree_ = false;
    int selfTestVerdict_ = -1;

    // Firmware update of the selected head.
    int updateHead_ = 0;
    THeadValues head_;
    std::optional<firmware::LoadedFirmware> image_;
    bool justUpdated_ = false;
    bool awaitingHead_ = false;
    // The update took the head and has not given it back.
    bool holdsHead_ = false;
    QTimer headWait_;
    std::thread worker_;
    std::atomic<bool> abort_{false};

    QLabel* toolImage_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QPushButton* selftestBtn_ = nullptr;
    QPushButton* firmwareBtn_ = nullptr;
    QToolButton* refreshButton_ = nullptr;
    QFrame* fwUpdatePanel_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QPushButton* programButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPlainTextEdit* commentBox_ = nullptr;
};
