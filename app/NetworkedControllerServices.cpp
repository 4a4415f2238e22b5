#include "NetworkedControllerServices.h"

#include "PromptService.h"

namespace {

void TellNotAvailable(const QString& text) {
    PromptService::Current().Show(PromptService::Icon::Information, QString(), text, PromptService::Buttons::Ok);
}

}  // namespace

void TUnavailableControllerServices::RequestConfiguration(const QString& controllerName) {
    TellNotAvailable(QStringLiteral("The configuration of networked controllers is not available in this "
                                    "version.\n'%1' keeps its present configuration.")
                         .arg(controllerName));
}

std::unique_ptr<IUsbServerBinding> TUnavailableControllerServices::AttachUsbServer(const QString& serverName) {
    TellNotAvailable(QStringLiteral("The USB device server binding is not available in this version.\n"
                                    "'%1' is not attached.")
                         .arg(serverName));
    return nullptr;
}
