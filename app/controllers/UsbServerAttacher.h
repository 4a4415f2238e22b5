// Makes the program's USB device server bindings. The library named by the
// machine-wide setting "UsbServerLibrary" is loaded at the first request;
// without it (or with a function missing) nothing is attached and the user
// is told once per run, and activation goes on over TCP.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "controllers/usbserver/UsbServerBinding.h"

class QWidget;
class TUsbServerLibrary;

class TUsbServerAttacher {
public:
    // `libraryPath` is the setting's value ("" when it is missing);
    // `owner` owns the connect job's progress dialog.
    TUsbServerAttacher(std::string libraryPath, QWidget* owner);
    ~TUsbServerAttacher();
    TUsbServerAttacher(const TUsbServerAttacher&) = delete;
    TUsbServerAttacher& operator=(const TUsbServerAttacher&) = delete;

    // The binding of the server named `serverName`, its free ports attached;
    // null when the library is unavailable.
    std::unique_ptr<IUsbServerBinding> Attach(const QString& serverName);

private:
    bool Available();

    std::string libraryPath_;
    QWidget* owner_;
    bool loadTried_ = false;
    bool toldUnavailable_ = false;
    std::unique_ptr<TUsbServerLibrary> library_;
};
