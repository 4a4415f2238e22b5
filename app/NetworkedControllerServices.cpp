/*
 * Attaching a USB device server goes to the held attacher unchanged.
 */
#include "NetworkedControllerServices.h"

#include "UsbServerAttacher.h"

std::unique_ptr<IUsbServerBinding> TProgramControllerServices::AttachUsbServer(const QString& serverName) {
    return usbServers_.Attach(serverName);
}
