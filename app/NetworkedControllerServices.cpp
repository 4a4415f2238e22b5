#include "NetworkedControllerServices.h"

#include "PromptService.h"

std::unique_ptr<IUsbServerBinding> TProgramControllerServices::AttachUsbServer(const QString& serverName) {
    PromptService::Current().Show(PromptService::Icon::Information, QString(),
                                  QStringLiteral("The USB device server binding is not available in this version.\n"
                                                 "'%1' is not attached.")
                                      .arg(serverName),
                                  PromptService::Buttons::Ok);
    return nullptr;
}
