// What activation asks of a networked controller: the configuration
// request through the controller network configuration dialog, and the
// binding of the USB device server that carries the controller. Both come
// later; until then the program's implementation reports that the feature
// is not available, and activation goes on without it.
#pragma once

#include <QString>
#include <memory>

class IControllerConfigurator {
public:
    virtual ~IControllerConfigurator() = default;
    // Asks the controller named `controllerName` for its configuration.
    virtual void RequestConfiguration(const QString& controllerName) = 0;
};

// Attached while it exists.
class IUsbServerBinding {
public:
    virtual ~IUsbServerBinding() = default;
};

class INetworkedControllerServices {
public:
    virtual ~INetworkedControllerServices() = default;
    virtual IControllerConfigurator& Configurator() = 0;
    // The binding of the device server named `serverName`; null when there is none.
    virtual std::unique_ptr<IUsbServerBinding> AttachUsbServer(const QString& serverName) = 0;
};

// The present implementation: each request tells the user that the
// feature is not available.
class TUnavailableControllerServices : public INetworkedControllerServices, private IControllerConfigurator {
public:
    IControllerConfigurator& Configurator() override { return *this; }
    std::unique_ptr<IUsbServerBinding> AttachUsbServer(const QString& serverName) override;

private:
    void RequestConfiguration(const QString& controllerName) override;
};
