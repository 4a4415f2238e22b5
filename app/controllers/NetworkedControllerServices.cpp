/*
 * Hands each attach request straight to the attacher given at construction.
 */
#include "controllers/NetworkedControllerServices.h"

#include "controllers/UsbServerAttacher.h"

std::unique_ptr<IUsbServerBinding> TProgramControllerServices::AttachUsbServer(const QString& serverName) {
    return usbServers_.Attach(serverName);
}
