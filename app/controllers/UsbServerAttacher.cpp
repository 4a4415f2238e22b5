/*
 * Loads the USB server library on first need and builds TUsbServer bindings from it. Available
 * makes the single load attempt and shows the single notice. Attach then hands TUsbServer the
 * library's function table and two factories: one wraps a platform window handler in a Qt message
 * window, the other runs a connect job on a TProgress dialog. ProgressReport forwards the job's
 * steps to that dialog.
 */
#include "controllers/UsbServerAttacher.h"

#include "base/AppStrings.h"
#include "base/PromptService.h"
#include "base/QtMessageWindow.h"
#include "controllers/usbserver/UsbServer.h"
#include "controllers/usbserver/UsbServerLibrary.h"
#include "widgets/ProgressForm.h"

namespace {

// The connect job's steps shown on its progress dialog.
class ProgressReport : public IConnectProgress {
public:
    explicit ProgressReport(TProgress& dialog) : dialog_(dialog) {}
    void SetInfo(const std::u16string& text) override { dialog_.SetInfo(QString::fromStdU16String(text)); }
    void SetRange(int minimum, int maximum) override { dialog_.SetRange(minimum, maximum); }
    void SetPosition(int position) override { dialog_.SetPosition(position); }

private:
    TProgress& dialog_;
};

}  // namespace

TUsbServerAttacher::TUsbServerAttacher(std::string libraryPath, QWidget* owner)
    : libraryPath_(std::move(libraryPath)), owner_(owner) {}

TUsbServerAttacher::~TUsbServerAttacher() = default;

bool TUsbServerAttacher::Available() {
    // The load is tried only once per attacher: after a failure library_ stays null and later
    // calls do not retry. The reason text left in why is not used.
    if (!loadTried_) {
        loadTried_ = true;
        std::string why;
        library_ = TUsbServerLibrary::Load(libraryPath_, why);
    }
    // toldUnavailable_ limits the notice to the first failing call, however often Attach is called
    // afterwards.
    if (!library_ && !toldUnavailable_) {
        toldUnavailable_ = true;
        PromptService::Current().Show(PromptService::Icon::Information, QString(),
                                      QString::fromUtf8(AppStrings().Text(AppText::kUsbServerUnavailable)),
                                      PromptService::Buttons::Ok);
    }
    return library_ != nullptr;
}

std::unique_ptr<IUsbServerBinding> TUsbServerAttacher::Attach(const QString& serverName) {
    if (!Available()) return nullptr;
    auto makeWindow = [](std::function<void(const platform::WindowMsg&)> handler) {
        return std::unique_ptr<platform::MessageWindow>(std::make_unique<QtMessageWindow>(std::move(handler)));
    };
    QWidget* owner = owner_;
    auto runJob = [owner](const TUsbServer::Job& job) {
        // Modal and not visible: the program waits for the job without a window.
        auto* dialog = new TProgress(owner, [&job](TWorkerThread&, TProgress& progress) {
            ProgressReport report(progress);
            job(report);
        });
        dialog->SetTitle(QStringLiteral("Connecting USB devices"));
        dialog->Run(true, false);
    };
    return std::make_unique<TUsbServer>(library_->Functions(), serverName.toStdString(), true, makeWindow, runJob);
}
