// The traffic screens of one channel: TUartTerminalFrame and
// TCanTerminalFrame sit on a board window's page, TTerminal is a window of
// its own opened from the I/O tree. Each shows the channel's settings and
// counters and drains its traffic log every 100 ms; manual settings go back
// to the channel, whose change handler sends them to the board unawaited.
// The manual controls show the channel's configuration: from the start,
// after a Set (what went out) and after a script configures the channel.
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "io/QtxChannels.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace calvex {

// A rich-text box for traffic, in the log font (TrafficLog.h).
QTextEdit* MakeLogBox(const QString& name, QWidget* parent);

class TTerminalFrameBase : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLabelEvery = 10;  // settings labels once a second
    // One screen update now, as the timer gives it.
    void UpdateScreen() { ScreenUpdate(); }
    // Clears the log at the next update.
    void RequestClear() { clearRequested_ = true; }
    QTextEdit* Log() const { return log_; }

protected:
    // `caption` titles the frame's main box.
    TTerminalFrameBase(const QString& caption, QWidget* parent);
    virtual void ScreenUpdate() = 0;
    void DrainLog(TQtxComChannel& channel);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    QGroupBox* mainBox_;
    QTextEdit* log_;
    int ticks_ = 0;

private:
    QTimer screenUpdate_;
    bool clearRequested_ = false;
};

class TUartTerminalFrame : public TTerminalFrameBase {
    Q_OBJECT

public:
    // The end-of-line code a manual configuration sets.
    static constexpr int32_t kManualEolMode = 49;

    TUartTerminalFrame(TQtxSerialChannel& channel, const QString& caption, int32_t eolMode = kManualEolMode,
                       QWidget* parent = nullptr);
    // The board's UART buffer sizes, for the boards that report them.
    void ShowBufferSizes(int32_t rxBytes, int32_t txBytes);

protected:
    void ScreenUpdate() override;

private:
    void ConfigButtonClick();
    // The manual controls set to `config`, the channel's configuration.
    void ShowConfig(const TQtxSerialChannel::Config& config);

    TQtxSerialChannel& channel_;
    const int32_t eolMode_;
    TQtxSerialChannel::Config shown_;
    QLabel* settings_;
    QLabel* txMode_;
    QLabel* rxMode_;
    QLabel* stxEtx_;
    QLabel* bufferSizes_;
    QLineEdit* packets_;
    QLineEdit* errors_;
    QLineEdit* overflows_;
    QComboBox* baud_;
    QComboBox* txModeCombo_;
    QComboBox* rxModeCombo_;
    QRadioButton* parityNone_;
    QRadioButton* parityEven_;
    QRadioButton* parityOdd_;
    QLineEdit* threshold_;
    QLineEdit* timeout_;
    QCheckBox* stxMode_;
    QPushButton* config_;
};

class TCanTerminalFrame : public TTerminalFrameBase {
    Q_OBJECT

public:
    TCanTerminalFrame(TQtxCanChannel& channel, const QString& caption, QWidget* parent = nullptr);

protected:
    void ScreenUpdate() override;

private:
    void ConfigButtonClick();
    // The manual controls set to the channel's configuration.
    void ShowConfig(int32_t bitRate, bool extendedId);

    TQtxCanChannel& channel_;
    QLabel* settings_;
    QLineEdit* packets_;
    QLineEdit* overflows_;
    QComboBox* baud_;
    QCheckBox* extended_;
    QPushButton* config_;
    int32_t shownRate_ = 0;
    bool shownExtended_ = false;
};

// The borderless traffic window of a channel node. It collects the
// channel's traffic while shown.
class TTerminal : public QWidget {
    Q_OBJECT

public:
    TTerminal();
    void Execute(TQtxComChannel& channel, const QString& caption);
    void UpdateScreen();
    QTextEdit* Log() const { return log_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TQtxComChannel* channel_ = nullptr;
    QLabel* caption_;
    QTextEdit* log_;
    QPushButton* clear_;
    QTimer screenUpdate_;
};

}  // namespace calvex
