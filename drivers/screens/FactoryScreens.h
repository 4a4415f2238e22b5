// The two small screens that write factory data through a driver's factory
// operations: TSupplyCalibration (null point and full scale of a supply's
// current measurement) and TService (serial number and Vref, each behind
// its access code). Borderless, dragged by their caption; they open modal
// to their window without a nested event loop and never wait for the board.
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;

namespace calvex {

class TAccessBox;
class TQtxDriver;

// The caption panel both screens share: caption label and close button.
class TFactoryScreen : public QDialog {
    Q_OBJECT

public:
    QString Caption() const;

protected:
    TFactoryScreen(const QString& caption, QWidget* owner);
    QWidget* Body() const { return body_; }
    void SetCaption(const QString& caption);

private:
    QLabel* caption_;
    QWidget* body_;
};

class TSupplyCalibration : public TFactoryScreen {
    Q_OBJECT

public:
    explicit TSupplyCalibration(QWidget* owner = nullptr);
    // Asks first; shows the screen only on Yes. True when shown.
    bool Execute(TQtxDriver& driver, const QString& caption, int32_t supply);

private:
    // The digits of the largest current the full-scale field takes.
    static constexpr int kFullScaleDigits = 10;

    void FullScaleClick();

    TQtxDriver* driver_ = nullptr;
    int32_t supply_ = 0;
    QLineEdit* fullScale_;
};

class TService : public TFactoryScreen {
    Q_OBJECT

public:
    explicit TService(QWidget* owner = nullptr);
    void Execute(TQtxDriver& driver, const QString& caption);

private:
    TQtxDriver* driver_ = nullptr;
    TAccessBox* serial_;
    TAccessBox* vref_;
};

}  // namespace calvex
