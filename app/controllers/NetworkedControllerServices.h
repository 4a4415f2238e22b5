// What activation asks of a networked controller: the configuration
// request through the controller network configuration dialog, and the
// binding of the USB device server that carries the controller.
#pragma once

#include <QString>
#include <memory>

#include "controllers/usbserver/UsbServerBinding.h"

class TUsbServerAttacher;

class IControllerConfigurator {
public:
    virtual ~IControllerConfigurator() = default;
    // Asks the controller named `controllerName` for its configuration.
    virtual void RequestConfiguration(const QString& controllerName) = 0;
};

class INetworkedControllerServices {
public:
    virtual ~INetworkedControllerServices() = default;
    // The configuration dialog; null when there is none, and activation goes on.
    virtual IControllerConfigurator* Configurator() = 0;
    // The binding of the device server named `serverName`; null when there is none.
    virtual std::unique_ptr<IUsbServerBinding> AttachUsbServer(const QString& serverName) = 0;
};

// The program's services: requests go to the configuration dialog it is
// given; device servers are attached by `usbServers`.
class TProgramControllerServices : public INetworkedControllerServices {
public:
    TProgramControllerServices(IControllerConfigurator* configurator, TUsbServerAttacher& usbServers)
        : configurator_(configurator), usbServers_(usbServers) {}
    IControllerConfigurator* Configurator() override { return configurator_; }
    std::unique_ptr<IUsbServerBinding> AttachUsbServer(const QString& serverName) override;

private:
    IControllerConfigurator* configurator_;
    TUsbServerAttacher& usbServers_;
};
