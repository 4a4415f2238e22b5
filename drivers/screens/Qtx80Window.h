// TQtx80Window: the window of the QTX80 family (QTX80, QTX80E, QTX80U). The
// members' windows differ only in data, one row each (TQtx80WindowRow). It
// shows the core's I/O objects on the screen update and acts only through
// the core, never waiting: a packet the board does not take shows as the
// board's real state on the next updates.
#pragma once

#include <QTimer>
#include <array>
#include <memory>
#include <vector>

#include "screens/BoardWindow.h"
#include "screens/IoControls.h"
#include "screens/StatusPanels.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace calvex {

class TAccessBox;
class TCanTerminalFrame;
class TUartTerminalFrame;
class TQtx80Family;

struct TQtx80WindowRow {
    const char* caption;
    std::vector<TStatusPanel> status;
    bool rewritesVoltage;         // the supply's "Set" writes the clamped value back
    bool pwmFrequencyPerChannel;  // a frequency edit and label per PWM channel
    bool calibrationPanel;        // "Calibrate supply currents" shown
    bool canPage;
    std::array<const char*, 2> usbCaptions;  // null: no "USB" page
    bool description;                        // "Location / Description" box, 'm' 10 on the service page
    uint8_t serialWriteMode;                 // byte 3 of the serial number's factory packet
    bool vrefMasked;                         // the Vref code typed as '*'
    bool lostCountClears;                    // a status bar double click clears the lost-reply count
    const char* const* outputCaptions;       // the analog outputs' name labels; null: "Output %d"
};

extern const TQtx80WindowRow kQtx80WindowRow;
extern const TQtx80WindowRow kQtx80eWindowRow;
extern const TQtx80WindowRow kQtx80uWindowRow;

class TQtx80Window : public TBoardWindow {
    Q_OBJECT

public:
    static constexpr int kCalibrationPeriodMs = 60000;
    static constexpr int kCounterEvery = 10;  // counters refresh on every 10th update

    TQtx80Window(TQtx80Family& driver, const TQtx80WindowRow& row);
    ~TQtx80Window() override;

    TUartTerminalFrame* UartTerminal() const { return uartTerminal_; }
    TCanTerminalFrame* CanTerminal() const { return canTerminal_; }
    // The calibration mode's period (tests shorten it).
    void SetCalibrationPeriod(int ms) { calTimer_.setInterval(ms); }

protected:
    void ScreenUpdate() override;
    void OnShown(bool shown) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SupplyControls {
        QLineEdit* voltage = nullptr;
        QLineEdit* current = nullptr;
        QPushButton* set = nullptr;
        QLabel* state = nullptr;
        QLabel* voltageValue = nullptr;
        QLabel* currentValue = nullptr;
        QLabel* limitValue = nullptr;
        QLabel* power = nullptr;
        QWidget* calPanel = nullptr;
        QLineEdit* calValue = nullptr;
        QGroupBox* box = nullptr;
    };
    struct PwmControls {
        QLabel* frequency = nullptr;  // per channel, or PWM 1's shared label
        QLineEdit* frequencyEdit = nullptr;
        QLabel* duty = nullptr;
        QLineEdit* dutyEdit = nullptr;
        QPushButton* set = nullptr;
        QCheckBox* on = nullptr;
    };

    QWidget* BuildIoPage();
    QWidget* BuildSupplyPage();
    QWidget* BuildConfigPage();
    QWidget* BuildUsbPage();
    QWidget* BuildServicePage();
    QWidget* BuildSupplyBox(int supply);
    QWidget* BuildCounterBox(int counter);
    QWidget* BuildPwmBox();
    static QLabel* MakeFrequencyLabel(const QString& name, QWidget* parent);
    static QLineEdit* MakeFrequencyEdit(const QString& name, QWidget* parent);
    void SetSupply(int supply);
    void SwitchSupply(int supply);
    void SetGroupVoltage(int group);
    void ConfigPwmClick(int channel);
    void CalibrationClick(bool checked);
    void CalibrationButton(int tag);
    void EndCalibration();
    void ServiceShown();
    QString OutputCaption(int n) const;
    // An edit of volts or amperes rewritten with the thousandths sent.
    static void ShowSent(QLineEdit* edit, int32_t thousandths);
    void UpdateSupply(int supply);
    void UpdatePwm();
    template <class View, class... Args>
    View* Keep(Args&&... args);

    TQtx80Family& driver_;
    const TQtx80WindowRow& row_;
    std::vector<std::unique_ptr<TQtxIoView>> views_;
    // Counters show on the I/O page (value, unit) and the configuration
    // page (mode, edge).
    std::array<TCounterView::Controls, 5> counterControls_{};
    std::array<std::unique_ptr<TCounterView>, 5> counterViews_;
    std::array<SupplyControls, 3> supplies_{};
    std::array<PwmControls, 2> pwm_{};
    QLineEdit* sharedFrequency_ = nullptr;
    QPushButton* sharedFrequencySet_ = nullptr;
    std::array<QLineEdit*, 4> groupVoltage_{};
    std::array<QLabel*, 4> groupVoltageValue_{};
    std::array<QPushButton*, 4> groupSet_{};
    std::vector<QWidget*> configButtons_;
    QCheckBox* supplyCalibration_ = nullptr;
    QTimer calTimer_;
    QWidget* servicePage_ = nullptr;
    TUartTerminalFrame* uartTerminal_ = nullptr;
    TCanTerminalFrame* canTerminal_ = nullptr;
    TAccessBox* serialBox_ = nullptr;
    TAccessBox* vrefBox_ = nullptr;
    QLineEdit* description_ = nullptr;
    QString shownDescription_;
    int ticks_ = 0;
};

}  // namespace calvex
