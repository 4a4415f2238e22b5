/*
 * Puts the fixture's I/O tree on screen and keeps it current. The constructor places a
 * TQtxTreeFrame either in the host's owner or in a TManualScreen, adds the silence label above it,
 * attaches each present card's objects under one root node and gives that card a timer. The event
 * filter starts the timers when the tree is shown and stops them when it is hidden. Each tick runs
 * UpdateCard, which refreshes the silence mark and then that card's objects. Show may be called
 * from any thread and is passed on to this object's thread.
 */
#include "screens/JigboxWindow.h"

#include <QEvent>
#include <QLayout>
#include <QMetaObject>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "jigbox/Jigbox.h"
#include "screens/ManualScreen.h"
#include "screens/QtxTreeFrame.h"
#include "screens/SilenceMark.h"

namespace calvex {

TJigboxWindow::TJigboxWindow(TJigbox& fixture, QWidget* owner) : fixture_(fixture) {
    if (owner != nullptr) {
        PlaceInOwner(owner);
    } else {
        screen_ = std::make_unique<TManualScreen>();
        tree_ = new TQtxTreeFrame(screen_->PlaceHolder());
        screen_->PlaceHolder()->layout()->setContentsMargins(0, 0, 0, 0);
        screen_->PlaceHolder()->layout()->addWidget(tree_);
        screen_->resize(600, 640);
    }
    // Made only after tree_ exists, since it takes the tree and reads readings from it through the
    // lambda.
    silence_ = std::make_unique<TSilenceMark>(fixture, tree_, [this] { return ReadingsIn(tree_); });
    // The silence label goes in at index 0, above the tree, and only when the tree's layout is a
    // box layout.
    if (auto* column = qobject_cast<QBoxLayout*>(tree_->layout())) column->insertWidget(0, silence_->Label());
    TIoTreeNode& root = tree_->AddNode(nullptr, fixture.RootCaption());
    for (int card = 1; card <= TJigbox::kCards; ++card) {
        TQtxCard* driver = fixture.GetCard(card);
        // A card slot with no driver gets no nodes, and its timer is neither connected nor
        // started.
        if (driver == nullptr) continue;
        for (TQtxIo* object : driver->Objects()) object->AttachTree(root);
        // Card numbers start at 1, so card 1 uses cardUpdates_[0].
        QTimer& timer = cardUpdates_[static_cast<size_t>(card - 1)];
        timer.setInterval(kCardUpdateMs);
        connect(&timer, &QTimer::timeout, this, [this, card] { UpdateCard(card); });
    }
    tree_->TreeList()->topLevelItem(0)->setExpanded(true);
    tree_->installEventFilter(this);
    // The filter only sees later Show and Hide events, so a tree that is already visible starts
    // updating here.
    if (tree_->isVisible()) StartUpdates(true);
}

// The tree fills the owner, below what the owner lays out already.
void TJigboxWindow::PlaceInOwner(QWidget* owner) {
    tree_ = new TQtxTreeFrame(owner);
    QLayout* layout = owner->layout();
    if (layout == nullptr) {
        // An owner without a layout gets a vertical one with no margins, so the tree fills it.
        layout = new QVBoxLayout(owner);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(tree_);
    tree_->show();
}

TJigboxWindow::~TJigboxWindow() {
    for (QTimer& timer : cardUpdates_) timer.stop();
    // Removed so that a tree outliving this window does not call back into it.
    if (tree_ != nullptr) tree_->removeEventFilter(this);
    // A tree in the host's owner goes with the fixture; the manual screen
    // takes its own along.
    if (!screen_) delete tree_.data();
}

void TJigboxWindow::Show() {
    // Widgets may only be touched on their own thread. A call from another thread is queued to
    // this object's thread and returns at once.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { Show(); }, Qt::QueuedConnection);
        return;
    }
    // With a manual screen the whole screen is shown. Otherwise the tree is shown, and QPointer
    // makes it null once its owner has deleted it.
    QWidget* shown = screen_ ? static_cast<QWidget*>(screen_.get()) : tree_.data();
    if (shown == nullptr) return;
    shown->show();
    shown->window()->raise();
}

TQtxTreeFrame& TJigboxWindow::Tree() const { return *tree_; }

void TJigboxWindow::UpdateCard(int card) {
    // Runs on every card's tick, so with three cards updating, the silence mark updates up to
    // three times per 330 ms.
    silence_->Update();
    if (TQtxCard* driver = fixture_.GetCard(card)) tree_->UpdateObjects(driver->Objects());
}

bool TJigboxWindow::Updating() const {
    for (const QTimer& timer : cardUpdates_)
        if (timer.isActive()) return true;
    return false;
}

// The cards' nodes update only while the tree is in sight.
bool TJigboxWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        StartUpdates(event->type() == QEvent::Show);
    return QObject::eventFilter(watched, event);
}

void TJigboxWindow::StartUpdates(bool shown) {
    for (int card = 1; card <= TJigbox::kCards; ++card) {
        QTimer& timer = cardUpdates_[static_cast<size_t>(card - 1)];
        if (!shown) {
            timer.stop();
        } else if (fixture_.GetCard(card) != nullptr) {
            // Updates once right away, so the nodes are current as soon as they show rather than
            // after the first interval.
            UpdateCard(card);
            timer.start();
        }
    }
}

}  // namespace calvex
