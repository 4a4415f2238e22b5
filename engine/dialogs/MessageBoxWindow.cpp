/*
 * Qt side of SHOW_MESSAGE. Setup() stores the text and picture path, and flags a reload when the
 * path changed. SetResetMark() flags that the next show centres the box. Open() takes and clears
 * both flags under the lock, so each is acted on once. Show() does nothing off the GUI thread,
 * since the message returns no answer.
 */
#include "dialogs/MessageBoxWindow.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "dialogs/DialogSupport.h"
#include "widgets/CaptionDrag.h"

namespace calvex {
namespace {

QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TMsgBoxForm::TMsgBoxForm(std::shared_ptr<TMsgBoxShared> shared) : shared_(std::move(shared)) {
    setObjectName(QStringLiteral("MessageBox"));
    // A tool window that shows without activation leaves the keyboard focus where it was.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    Paint(this, QColor(255, 255, 160));
    setMinimumSize(320, 120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("Message"));
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    UseOperatorFont(text_, 18);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Picture"));
    picture_->setAlignment(Qt::AlignCenter);
    layout->addWidget(text_, 1);
    layout->addWidget(picture_);
    // The whole panel, the text or the picture can be used to drag the box.
    new TCaptionDrag(this, {this, text_, picture_});
}

void TMsgBoxForm::Open() {
    std::u16string text, picture;
    bool reload = false, place = false;
    {
        std::lock_guard guard(shared_->lock);
        text = shared_->text;
        picture = shared_->picture;
        // std::exchange reads and clears each flag in one step under the lock.
        reload = std::exchange(shared_->reload, false);
        place = std::exchange(shared_->place, false);
    }
    text_->setText(ToQString(text));
    // The pixmap is loaded again only when the path changed; otherwise the current one is kept.
    if (reload) picture_->setPixmap(picture.empty() ? QPixmap() : QPixmap(ToQString(picture)));
    picture_->setVisible(!picture_->pixmap().isNull());
    adjustSize();
    // place starts true, so the first show is centred. Later shows keep the dragged position until
    // SetResetMark().
    if (place) CentreOnMainWindow(this);
    show();
}

TMsgBoxWindow::TMsgBoxWindow() : shared_(std::make_shared<TMsgBoxShared>()) {}

TMsgBoxWindow::~TMsgBoxWindow() { DeleteOnItsThread(Form()); }

TMsgBoxForm* TMsgBoxWindow::Form() const {
    std::lock_guard guard(formLock_);
    return form_.data();
}

void TMsgBoxWindow::Setup(const std::u16string& text, const std::u16string& picture) {
    std::lock_guard guard(shared_->lock);
    shared_->text = text;
    // Compares with the previous path, so setting the same path again does not reload.
    if (picture != shared_->picture) shared_->reload = true;
    shared_->picture = picture;
}

void TMsgBoxWindow::Show() {
    // Off the GUI thread nothing is shown, and there is no answer to report.
    if (!OnGuiThread()) return;
    TMsgBoxForm* form = Form();
    if (!form) {
        form = new TMsgBoxForm(shared_);
        std::lock_guard guard(formLock_);
        form_ = form;
    }
    form->Open();
}

void TMsgBoxWindow::Hide() { HideOnItsThread(QPointer<QWidget>(Form())); }

void TMsgBoxWindow::SetResetMark() {
    std::lock_guard guard(shared_->lock);
    shared_->place = true;
}

}  // namespace calvex
