/*
 * Builds a top-level "I/O control" window: a hidden caption panel above a placeholder that takes
 * the remaining height. Drivers put their panels into the placeholder's layout. The window centres
 * itself on the main window only the first time it is shown.
 */
#include "screens/ManualScreen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "widgets/Placement.h"

namespace calvex {

TManualScreen::TManualScreen(QWidget* owner)
    : QWidget(owner, Qt::Window),
      placeHolder_(new QWidget(this)),
      captionPanel_(new QWidget(this)),
      formCaption_(new QLabel(QStringLiteral("<QTX name>"), captionPanel_)) {
    setWindowTitle(QStringLiteral("I/O control"));
    placeHolder_->setObjectName(QStringLiteral("PlaceHolder"));
    captionPanel_->setObjectName(QStringLiteral("CaptionPanel"));
    formCaption_->setObjectName(QStringLiteral("FormCaption"));
    formCaption_->setTextFormat(Qt::PlainText);

    auto* captionLayout = new QVBoxLayout(captionPanel_);
    captionLayout->addWidget(formCaption_);
    // Stays hidden until a caller shows it.
    captionPanel_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(captionPanel_);
    layout->addWidget(placeHolder_, 1);
    // The placeholder gets an empty layout now, so callers such as TJigboxWindow can add to
    // PlaceHolder()->layout() without checking for null.
    new QVBoxLayout(placeHolder_);
}

// Centred on the main window when first shown; where the user puts it after
// that, it stays.
void TManualScreen::showEvent(QShowEvent* event) {
    if (!placed_) CentreOnMainWindow(this);
    placed_ = true;
    QWidget::showEvent(event);
}

}  // namespace calvex
