// TQtxDiscovery: the frame in which the user picks the controller boards a
// PCB is tested with. It keeps the board table that the receiver thread
// "QTX Discovery" fills from the announcements, ages it every second on the
// GUI thread, shows it in a grid on refresh, offers the None / Standalone /
// From list choice and turns the choice into the controller configuration.
#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/discovery/BoardTable.h"
#include "controllers/discovery/ControllerConfiguration.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;
class TDiscoveryReceiver;

class IPortGate;

class TQtxDiscovery : public QFrame {
    Q_OBJECT
public:
    // Where the announcements are taken: the discovery port (a setting, 0 in
    // tests for any free port) on every local address unless one is named.
    struct Endpoint {
        uint16_t port = 64000;
        std::string bindAddress;
        // Called on the receiver thread after each datagram; lets a watcher
        // wait for announcements without polling.
        std::function<void()> onDatagram;
    };
    enum Column {
        kColImage = 0,
        kColName,
        kColType,
        kColConnection,
        kColLocation,
        kColOccupied,
        kColTypeId,
        kColumnCount
    };

    TQtxDiscovery(bool fixtureMode, const Endpoint& endpoint, QWidget* parent = nullptr);
    ~TQtxDiscovery() override;

    // Operations of the PCB manager.
    bool CheckPreviousControllers(bool showStandalone, bool showNone, bool showAllComPorts);
    void SetOnChange(std::function<bool()> handler) { onChange_ = std::move(handler); }
    // Without a gate the local ports are always free.
    void SetPortGate(IPortGate* gate) { portGate_ = gate; }
    void RefreshKeepingConfiguration();
    void ClearChoice();
    void SelectFreeBoardOfType(int typeCode);
    const ControllerConfiguration& BuildConfiguration(bool selectedRowsOnly);
    bool HasBoardOfType(int typeCode) const;
    bool IsStandalone() const;
    static bool IsJigboxType(int typeCode);
    void Refresh(bool keepSelection, bool directScan);
    QString AddressOfBoard(const QString& name) const;
    QString BoardTypeText(int typeCode) const;
    // The boards the engine holds open (none once it is closed): the scans
    // never open them and list them taken by this computer. A board that is
    // only chosen in the grid stays free.
    void SetHeldByEngine(const ControllerConfiguration& configuration);

    // Handlers.
    void RefreshBtnClick();
    void RemovalTimerTimer();

    TBoardTable& Boards() { return boards_; }
    QTimer& RemovalTimer() { return removalTimer_; }
    // The receiver's port; 0 when discovery over the network is off.
    uint16_t DiscoveryPort() const;
    QTableWidget* Grid() const { return tvQtx_; }
    ControllerChoice Choice() const;
    const ControllerConfiguration& Configuration() const { return configuration_; }

private:
    QWidget* BuildNavigator();
    QWidget* BuildButtonPanel();
    QStringList NamesToSelect(bool keepSelection) const;
    void FillGrid(const QStringList& select);
    void SetChoiceButtons(const QStringList& collected);
    void ColourChoiceButtons();
    std::vector<std::u16string> RowNames(bool selectedRowsOnly) const;
    void ShowReceiverError(const QString& text);
    void ScanLocalBoards(bool directScan);

    bool fixtureMode_;
    TBoardTable boards_;
    ControllerConfiguration configuration_;
    std::vector<std::u16string> heldByEngine_;
    IPortGate* portGate_ = nullptr;
    std::function<bool()> onChange_;
    std::unique_ptr<TDiscoveryReceiver> receiver_;
    QTimer removalTimer_;

    QTableWidget* tvQtx_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QWidget* ButtonPanel = nullptr;
    QRadioButton* NoneBtn = nullptr;
    QRadioButton* StandaloneBtn = nullptr;
    QRadioButton* ListBtn = nullptr;
    QPushButton* ConfBtn = nullptr;
    QPushButton* RefreshBtn = nullptr;
    QCheckBox* AllComPorts = nullptr;
};
