/*
 * Implements the factory screens. TFactoryScreen builds the caption bar and an empty body that the
 * subclasses lay out. TSupplyCalibration and TService each keep the driver given to Execute and
 * forward their buttons to its factory operations, doing nothing until Execute has supplied one.
 * Both are shown with open(), which returns at once.
 */
#include "screens/FactoryScreens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/QtxDriver.h"
#include "screens/AccessBox.h"
#include "screens/BoardWindow.h"
#include "screens/HandInput.h"
#include "screens/WindowParts.h"

namespace calvex {
namespace {

// The digits of the largest serial number, a 32-bit field.
constexpr int kSerialDigits = 10;

}  // namespace

// ---- TFactoryScreen ----

TFactoryScreen::TFactoryScreen(const QString& caption, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), caption_(new QLabel(caption)), body_(new QWidget(this)) {
    // Modal, yet shown with open() in Execute, so the caller's code goes on without a nested event
    // loop.
    setModal(true);
    const TCaptionBar top = MakeCaptionBar(this, caption_);
    body_->setObjectName(QStringLiteral("Panel2"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top.bar);
    layout->addWidget(body_, 1);
    // The close button rejects the dialog, which hides it; nothing is written on closing.
    connect(top.close, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFactoryScreen::Caption() const { return caption_->text(); }

void TFactoryScreen::SetCaption(const QString& caption) {
    caption_->setText(caption);
    setWindowTitle(caption);
}

// ---- TSupplyCalibration ----

TSupplyCalibration::TSupplyCalibration(QWidget* owner)
    : TFactoryScreen(QStringLiteral("<Supply calibration>"), owner),
      fullScale_(MakeDigitsEdit(QStringLiteral("FullScaleValue"), QString(), Body())) {
    // Ten digits reach past the int32_t range; a longer number such as 9999999999 fails to parse
    // and is refused in FullScaleClick.
    fullScale_->setMaxLength(kFullScaleDigits);
    auto* nullButton = MakeButton(QStringLiteral("NullCalibration"), QStringLiteral("Null"), Body());
    auto* fullButton = MakeButton(QStringLiteral("FullScaleCalibration"), QStringLiteral("Full Scale"), Body());
    auto* layout = new QHBoxLayout(Body());
    layout->addWidget(fullScale_);
    layout->addWidget(MakeLabel({}, QStringLiteral("[mA]"), Body()));
    layout->addWidget(nullButton);
    layout->addWidget(fullButton);
    connect(nullButton, &QPushButton::clicked, this, [this] {
        // The null calibration takes no value from the edit; it goes to the supply chosen by the
        // last Execute.
        if (driver_ != nullptr) driver_->CalibrateSupplyNull(supply_, 0);
    });
    connect(fullButton, &QPushButton::clicked, this, &TSupplyCalibration::FullScaleClick);
}

// The calibration is permanent: a value the field cannot hold is refused,
// never sent as something else; an empty edit sends nothing.
void TSupplyCalibration::FullScaleClick() {
    if (driver_ == nullptr || fullScale_->text().isEmpty()) return;
    const std::optional<int32_t> ma = ParseInteger(fullScale_->text().toStdString());
    // Negative or out-of-range text, for example "-5" or "3000000000", is refused, while " +12 "
    // passes ParseInteger as 12.
    if (!ma || *ma < 0) {
        ShowRefusal(this, FullScaleRefusal(fullScale_->text()));
        return;
    }
    driver_->CalibrateSupplyFullScale(supply_, *ma, 0);
}

bool TSupplyCalibration::Execute(TQtxDriver& driver, const QString& caption, int32_t supply) {
    driver_ = &driver;
    supply_ = supply;
    SetCaption(caption);
    // The field is filled with the supply's maximum current before the question is asked, so the
    // screen shows that value when it opens.
    fullScale_->setText(QString::number(driver.GetSupplyMaxCurrent(supply)));
    // On No the driver and supply are already stored, but the screen stays closed.
    if (!WarningQuestion()(this, QStringLiteral("WARNING:\nAre you sure to enter calibration mode?\n"
                                                "Doing so may result in permanently incorrect measurement values.")))
        return false;
    open();
    return true;
}

// ---- TService ----

TService::TService(QWidget* owner) : TFactoryScreen(QStringLiteral("<Service>"), owner) {
    // The serial box limits the unlocked edit to kSerialDigits and takes its code masked.
    serial_ = new TAccessBox(
        {QStringLiteral("Serial number"), QStringLiteral("SerialNrPanel"), QStringLiteral("SerNrLabel"),
         QStringLiteral("SerialNumber"), QStringLiteral("WriteSerialNumBtn"), kSerialNumberCodeKey, kSerialDigits,
         true},
        [this](uint32_t number) {
            if (driver_ != nullptr) driver_->WriteSerialNumber(number, 0);
        },
        Body());
    // Vref takes at most 4 digits once unlocked, so 0 to 9999 mV can be written.
    vref_ = new TAccessBox(
        {QStringLiteral("Vref [mV]"), QStringLiteral("VrefPanel"), QStringLiteral("VrefLabel"), QStringLiteral("Vref"),
         QStringLiteral("WriteVrefBtn"), kVrefCodeKey, 4, true},
        [this](uint32_t mv) {
            if (driver_ != nullptr) driver_->WriteVref(mv, 0);
        },
        Body());
    auto* layout = new QVBoxLayout(Body());
    layout->addWidget(serial_);
    layout->addWidget(vref_);
}

// Unlike supply calibration no question is asked first; each write waits behind its own access
// code.
void TService::Execute(TQtxDriver& driver, const QString& caption) {
    driver_ = &driver;
    SetCaption(caption);
    open();
}

}  // namespace calvex
