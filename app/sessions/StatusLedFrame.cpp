/*
 * Draws four round light pictures once and shows them on QLabel lights: a verdict light with its
 * text, and a "Placed" and a "Connected" light for each test head. SetConnected, SetPlaced and
 * SetVerdict compare the requested states with the stored ones and call Draw only on a change;
 * Draw hands a stored pixmap to a label and counts it in redraws_. FrameResize places every light
 * and label by hand on the frame's middle line, and resizeEvent calls it on each resize. The
 * constructor ends by calling each setter once with a starting state.
 */
#include "sessions/StatusLedFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "base/AppStrings.h"

namespace {

constexpr int kLightSize = 24;
constexpr int kLightGap = 6;

// Texts of the verdict light.

QPixmap DrawLight(const QColor& colour) {
    QPixmap picture(kLightSize, kLightSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre sits above and left of the picture's centre (12, 12), and its radius
    // is 24 × 0.7 = 16.8, so the light shades from a lightened tint at the top left to a darkened
    // one at the far edge.
    QRadialGradient shine(QPointF(9, 8), kLightSize * 0.7);
    shine.setColorAt(0, colour.lighter(170));
    shine.setColorAt(1, colour.darker(120));
    painter.setBrush(shine);
    painter.setPen(QPen(colour.darker(200), 1));
    // Inset by 1.5 on every side, the circle is 21 pixels wide, so its 1-pixel outline, drawn
    // across the edge, stays inside the 24-pixel picture.
    painter.drawEllipse(QRectF(1.5, 1.5, kLightSize - 3, kLightSize - 3));
    return picture;
}

QString Text(AppText resource) { return QString::fromUtf8(AppStrings().Text(resource)); }

}  // namespace

TfrStatusLeds::TfrStatusLeds(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("frStatusLeds"));
    // The pictures are painted here once; every later change of a light only swaps which stored
    // pixmap a label shows.
    pictures_[kRed] = DrawLight(QColor(0xD0, 0x20, 0x20));
    pictures_[kGreen] = DrawLight(QColor(0x20, 0xB0, 0x30));
    pictures_[kGrey] = DrawLight(QColor(0xA0, 0xA0, 0xA0));
    pictures_[kBlue] = DrawLight(QColor(0x20, 0x60, 0xD0));

    auto* Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The frame's own layout holds only Panel1, with no margins; the three panels sit in Panel1's
    // layout below.
    auto* strip = new QHBoxLayout(this);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(Panel1);

    VerdictPanel = new QWidget(Panel1);
    VerdictPanel->setObjectName(QStringLiteral("VerdictPanel"));
    VerdictLed =
        AddLight(VerdictPanel, QStringLiteral("VerdictLed"), QStringLiteral("Result of last run test session"));
    VerdictText = new QLabel(VerdictPanel);
    VerdictText->setObjectName(QStringLiteral("VerdictText"));

    UutPanel = new QWidget(Panel1);
    UutPanel->setObjectName(QStringLiteral("UutPanel"));
    PlacedLabel = new QLabel(QStringLiteral("Placed"), UutPanel);
    PlacedLabel->setObjectName(QStringLiteral("PlacedLabel"));
    ComPanel = new QWidget(Panel1);
    ComPanel->setObjectName(QStringLiteral("ComPanel"));
    ConnLabel = new QLabel(QStringLiteral("Connected"), ComPanel);
    ConnLabel->setObjectName(QStringLiteral("ConnLabel"));
    // Light names and tooltips count heads from 1: head index 0 gives "PresentLed1" and "ComLed1".
    for (int i = 0; i < kTestHeads; ++i) {
        const QString head = QString::number(i + 1);
        PresentLed[i] =
            AddLight(UutPanel, QStringLiteral("PresentLed") + head,
                     QStringLiteral("Indicates whether Test Head %1 is placed on the UUT or not").arg(head));
        ComLed[i] = AddLight(ComPanel, QStringLiteral("ComLed") + head,
                             QStringLiteral("Indicates whether Test Head %1 is connected to the PC or not").arg(head));
    }

    // The labels take their text width now, because FrameResize advances its x position by each
    // control's width.
    PlacedLabel->adjustSize();
    ConnLabel->adjustSize();
    auto* panels = new QHBoxLayout(Panel1);
    panels->setContentsMargins(4, 0, 4, 0);
    // Stretch 1 gives the verdict panel all spare width; the two head panels keep the minimum
    // widths FrameResize sets.
    panels->addWidget(VerdictPanel, 1);
    panels->addWidget(UutPanel);
    panels->addWidget(ComPanel);
    // One light plus 8 pixels: 24 + 8 = 32.
    setMinimumHeight(kLightSize + 8);

    SetConnected(kLightOff, kLightOff, kLightOff);
    SetPlaced(kLightNotApplicable, kLightNotApplicable, kLightNotApplicable);
    SetVerdict(kVerdictNotExecuted, false);
}

QLabel* TfrStatusLeds::AddLight(QWidget* panel, const QString& name, const QString& hint) {
    auto* light = new QLabel(panel);
    light->setObjectName(name);
    light->setFixedSize(kLightSize, kLightSize);
    light->setToolTip(hint);
    return light;
}

TfrStatusLeds::Picture TfrStatusLeds::LightPicture(int state) {
    // On shows green, not applicable shows grey, and every other state, off included, shows red.
    if (state == kLightOn) return kGreen;
    if (state == kLightNotApplicable) return kGrey;
    return kRed;
}

void TfrStatusLeds::Draw(QLabel* image, Picture picture) {
    image->setPixmap(pictures_[picture]);
    ++redraws_;
}

void TfrStatusLeds::SetHeads(HeadLights& stored, const HeadLights& lights,
                             const std::array<QLabel*, kTestHeads>& images) {
    // The three heads are compared as one triple: a change on one head redraws all of its lights,
    // so Redraws grows by kTestHeads for that call.
    if (lights == stored) return;
    stored = lights;
    for (int i = 0; i < kTestHeads; ++i) Draw(images[i], LightPicture(lights[i]));
}

void TfrStatusLeds::SetConnected(int head1, int head2, int head3) {
    SetHeads(connected_, {head1, head2, head3}, ComLed);
}

void TfrStatusLeds::SetPlaced(int head1, int head2, int head3) { SetHeads(placed_, {head1, head2, head3}, PresentLed); }

void TfrStatusLeds::SetVerdict(int verdict, bool visible) {
    // Visibility is applied even for a verdict the switch does not know, which then returns before
    // the text and the light are touched.
    VerdictText->setVisible(visible);
    Picture shown;
    AppText text;
    switch (verdict) {
    case kVerdictPassed: shown = kGreen, text = AppText::kAllPassed; break;
    case kVerdictFailed: shown = kRed, text = AppText::kTestsFailed; break;
    case kVerdictAborted:
    // Aborted and running show the same blue light and the same text.
    case kVerdictRunning: shown = kBlue, text = AppText::kTestsRunning; break;
    case kVerdictNotExecuted: shown = kBlue, text = AppText::kNotExecuted; break;
    default: return;
    }
    VerdictText->setText(Text(text));
    // The text is set on every call; only the light's redraw waits for a change in verdict or
    // visibility.
    if (verdict == verdict_ && visible == verdictVisible_) return;
    verdict_ = verdict;
    verdictVisible_ = visible;
    // A hidden verdict shows the grey light, whatever the verdict.
    Draw(VerdictLed, visible ? shown : kGrey);
}

void TfrStatusLeds::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    FrameResize();
}

void TfrStatusLeds::FrameResize() {
    // Centre every light and label on the frame's middle line.
    const int middle = height() / 2;
    auto centre = [&](QWidget* control, int& x) {
        control->move(x, middle - control->height() / 2);
        x += control->width() + kLightGap;
    };
    // Each panel is as tall as the frame, so the frame's middle line is also the middle line in
    // each panel's own coordinates.
    for (QWidget* panel : {VerdictPanel, UutPanel, ComPanel}) panel->setMinimumHeight(height());
    int x = 0;
    centre(VerdictLed, x);
    VerdictText->adjustSize();
    centre(VerdictText, x);
    // x restarts at 0 for each panel because its controls are placed in that panel's coordinates.
    x = 0;
    centre(PlacedLabel, x);
    for (QLabel* light : PresentLed) centre(light, x);
    // The panel's minimum width is where the cursor ends, trailing gap included: for a label of
    // width w and three 24-pixel lights, w + 6 + 3 × (24 + 6) = w + 96.
    UutPanel->setMinimumWidth(x);
    x = 0;
    centre(ConnLabel, x);
    for (QLabel* light : ComLed) centre(light, x);
    ComPanel->setMinimumWidth(x);
}
