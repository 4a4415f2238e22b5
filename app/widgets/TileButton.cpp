/*
 * Builds one menu tile as a push button holding two child labels in a vertical layout, with the
 * caption pinned top-left and the subtitle centred between two equal stretches. A style sheet on
 * the button paints a diagonal gradient from a lighter shade to the given colour, and Caption and
 * Subtitle read the labels' text back.
 */
#include "widgets/TileButton.h"

#include <QLabel>
#include <QVBoxLayout>

// The low byte is red and the third byte blue: 0x0000FF gives pure red, 0xFF0000 pure blue.
QColor ColourFromBgr(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

TTileButton::TTileButton(int tag, const QString& caption, const QString& subtitle, QColor colour, QWidget* parent)
    : QPushButton(parent), tag_(tag), caption_(new QLabel(caption, this)), subtitle_(new QLabel(subtitle, this)) {
    // Each tag gives its own name: tag 7 becomes "tile7".
    setObjectName(QStringLiteral("tile%1").arg(tag));
    // The tiles share what the window gives them: a 1280 x 720 screen
    // shows every tile and the bottom bar, a larger one larger tiles.
    setMinimumSize(kMinimumSize);
    setMaximumSize(kMaximumSize);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
    // 125 makes a shade a quarter brighter, used as the gradient's top-left stop.
    const QColor light = colour.lighter(125);
    setStyleSheet(QStringLiteral("TTileButton { border: none; background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                 " stop:0 %1, stop:1 %2); }"
                                 "TTileButton:focus { border: 3px solid #FFFFFF; }"
                                 "TTileButton:disabled { background: #A0A0A0; }"
                                 "QLabel { color: white; background: transparent; }")
                      .arg(light.name(), colour.name()));

    QFont captionFont = caption_->font();
    captionFont.setPointSize(16);
    captionFont.setBold(true);
    caption_->setFont(captionFont);
    caption_->setWordWrap(true);
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setWordWrap(true);
    // Clicks on the text pass through the labels to the button, so a press anywhere on the tile
    // clicks it.
    for (QLabel* label : {caption_, subtitle_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(caption_, 0, Qt::AlignTop | Qt::AlignLeft);
    layout->addStretch();
    layout->addWidget(subtitle_);
    layout->addStretch();
}

// The hint stays 250 x 150 whatever the text; the expanding policy lets the layout grow the tile
// up to its maximum.
QSize TTileButton::sizeHint() const { return kPreferredSize; }

QString TTileButton::Caption() const { return caption_->text(); }
QString TTileButton::Subtitle() const { return subtitle_->text(); }
