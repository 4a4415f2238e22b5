/*
 * Builds a frameless dialog with a caption, a drawn picture of the docking station's underside and
 * its serial label, a hint text and an OK button that hides it. The picture is painted at run
 * time, so no image file is needed. The buttons and the image are public members, set once in the
 * constructor.
 */
#include "support/SerialNrHelpForm.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The docking station seen from below, with the label that carries the
// serial number.
QPixmap UndersidePicture() {
    // The canvas is 320 by 160 pixels, filled white before anything is painted on it.
    QPixmap picture(320, 160);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGray, 2));
    painter.setBrush(QColor(0x40, 0x40, 0x40));
    // The body is inset 10 pixels on each side: 300 by 140 with rounded corners.
    painter.drawRoundedRect(QRectF(10, 10, 300, 140), 12, 12);
    // Four feet, each 20 pixels in from the body's corners.
    for (const QPointF foot : {QPointF(30, 30), QPointF(290, 30), QPointF(30, 130), QPointF(290, 130)}) {
        painter.setBrush(Qt::black);
        painter.drawEllipse(foot, 8, 8);
    }
    // The label is centred: 100 + 120/2 = 160, half the width, and 55 + 50/2 = 80, half the
    // height.
    const QRectF label(100, 55, 120, 50);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0xD0, 0x20, 0x20), 3));
    painter.drawRect(label);
    painter.setPen(Qt::black);
    // The sample text has ten characters after "S/N", the same length the registration field
    // allows.
    painter.drawText(label, Qt::AlignCenter, QStringLiteral("S/N 14xxxxxxxx"));
    return picture;
}

}  // namespace

// Frameless, so the window shows no title bar; the caption label stands in for it.
TSerialNrHelpForm::TSerialNrHelpForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("SerialNrHelpForm"));
    setWindowTitle(QStringLiteral("Serial number"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Serial number"), this);
    caption->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(caption);
    SnImage = new QLabel(this);
    SnImage->setObjectName(QStringLiteral("SnImage"));
    SnImage->setPixmap(UndersidePicture());
    layout->addWidget(SnImage, 0, Qt::AlignHCenter);
    auto* text =
        new QLabel(QStringLiteral("You can find the serial number at the \nbottom of the Docking Station:"), this);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    RegisterBtn = new QPushButton(QStringLiteral("OK"), this);
    RegisterBtn->setObjectName(QStringLiteral("RegisterBtn"));
    layout->addWidget(RegisterBtn, 0, Qt::AlignHCenter);
    connect(RegisterBtn, &QPushButton::clicked, this, &TSerialNrHelpForm::RegisterBtnClick);
}

// Hiding the dialog ends the exec() loop that opened it, and the dialog stays a child of its
// parent, ready for the next click.
void TSerialNrHelpForm::RegisterBtnClick() { hide(); }
