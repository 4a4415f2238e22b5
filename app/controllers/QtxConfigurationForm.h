// The borderless dialog "QTX Configuration": reads and changes the network
// settings of one networked controller (name, location, address and mask or
// DHCP, the name of its USB device server). It opens itself when the
// controller answers a configuration request; OK writes the settings step
// by step, each acknowledgement sending the next.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controllers/NetworkedControllerServices.h"
#include "controllers/netconfig/ConfigExchange.h"
#include "controllers/netconfig/ConfigFields.h"
#include "controllers/netconfig/ConfigWriter.h"

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class TQtxConfig : public QDialog, public IControllerConfigurator {
    Q_OBJECT
public:
    // `server` lends the device server of the active PCB's controller; it
    // outlives the dialog.
    TQtxConfig(ConfigExchangeSettings settings, const IUsbServerLender& server, QWidget* parent = nullptr);
    ~TQtxConfig() override;

    void RequestConfiguration(const QString& controllerAddress) override;

    // Handlers.
    void OKBtnClick();
    void MoreBtnClick();
    void PasswordOkBtnClick();
    void FixedIpClick();

    QFrame* CaptionPanel = nullptr;
    QLabel* FormCaption = nullptr;
    QLineEdit* Name = nullptr;
    QLineEdit* Location = nullptr;
    QLineEdit* QtxIpAddress = nullptr;
    QCheckBox* FixedIp = nullptr;
    QLineEdit* NetMask = nullptr;
    QLineEdit* UsbIpAddress = nullptr;
    QLineEdit* QtxMac = nullptr;
    QLineEdit* UsbMac = nullptr;
    QPushButton* MoreBtn = nullptr;
    QFrame* PasswordPanel = nullptr;
    QLineEdit* Password = nullptr;
    QPushButton* PasswordOkBtn = nullptr;
    QFrame* MorePanel = nullptr;
    QLineEdit* UsbServerName = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The write step in progress; WriteStep::None when no sequence runs.
    WriteStep CurrentWriteStep() const { return writer_.Step(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void BuildForm();
    // An edit with its caption on the left, in a new row of `grid`.
    QLineEdit* LabelledEdit(const QString& caption, const char* name, int maxLength, QGridLayout* grid);
    bool Send(const Payload& request);
    // On the GUI thread, for every reply the exchange hands over.
    void HandleReply(const std::vector<uint8_t>& payload);
    void HandleWriteReply(const std::vector<uint8_t>& payload);
    void ShowConfiguration(const ConfigurationReply& reply);
    void ShowMacAddresses(const MacReply& reply);
    ConfigFields EditedFields() const;
    void ResetServer(IUsbServerBinding& server);

    const IUsbServerLender& server_;
    QString controllerAddress_;
    ConfigFields shown_;
    // The controller must be switched off and on once the settings are written.
    bool restart_ = false;
    ConfigWriter writer_;
    // Declared last, so that it is destroyed first: its receiver ends
    // before anything the receiver reaches.
    std::unique_ptr<ConfigExchange> exchange_;
};
