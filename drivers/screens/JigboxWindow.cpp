#include "screens/JigboxWindow.h"

#include <QEvent>
#include <QLayout>
#include <QMetaObject>
#include <QThread>
#include <QTreeWidget>

#include "jigbox/Jigbox.h"
#include "screens/ManualScreen.h"
#include "screens/QtxTreeFrame.h"

namespace calvex {

TJigboxWindow::TJigboxWindow(TJigbox& fixture)
    : fixture_(fixture), screen_(std::make_unique<TManualScreen>()), tree_(new TQtxTreeFrame(screen_->PlaceHolder())) {
    screen_->PlaceHolder()->layout()->setContentsMargins(0, 0, 0, 0);
    screen_->PlaceHolder()->layout()->addWidget(tree_);
    screen_->resize(600, 640);
    TIoTreeNode& root = tree_->AddNode(nullptr, fixture.RootCaption());
    for (int card = 1; card <= TJigbox::kCards; ++card) {
        TQtxCard* driver = fixture.GetCard(card);
        if (driver == nullptr) continue;
        for (TQtxIo* object : driver->Objects()) object->AttachTree(root);
        QTimer& timer = cardUpdates_[static_cast<size_t>(card - 1)];
        timer.setInterval(kCardUpdateMs);
        connect(&timer, &QTimer::timeout, this, [this, card] { UpdateCard(card); });
    }
    tree_->TreeList()->topLevelItem(0)->setExpanded(true);
    screen_->installEventFilter(this);
}

TJigboxWindow::~TJigboxWindow() {
    for (QTimer& timer : cardUpdates_) timer.stop();
    screen_->removeEventFilter(this);
}

void TJigboxWindow::Show() {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { Show(); }, Qt::QueuedConnection);
        return;
    }
    screen_->show();
    screen_->raise();
}

void TJigboxWindow::UpdateCard(int card) {
    if (TQtxCard* driver = fixture_.GetCard(card)) tree_->UpdateObjects(driver->Objects());
}

bool TJigboxWindow::Updating() const {
    for (const QTimer& timer : cardUpdates_)
        if (timer.isActive()) return true;
    return false;
}

// The cards' nodes update only while the screen is shown.
bool TJigboxWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == screen_.get() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        const bool shown = event->type() == QEvent::Show;
        for (int card = 1; card <= TJigbox::kCards; ++card) {
            QTimer& timer = cardUpdates_[static_cast<size_t>(card - 1)];
            if (!shown) {
                timer.stop();
            } else if (fixture_.GetCard(card) != nullptr) {
                UpdateCard(card);
                timer.start();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace calvex
