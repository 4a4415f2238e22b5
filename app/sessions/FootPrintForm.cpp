/*
 * Builds the footprint window: a caption with a close button, a tab bar with one pin panel per
 * test head, and a line naming the selected pin with a help button. Each head panel is a
 * background frame with a grid of clickable pin pictures. Clicks feed PinClick with the pin
 * number, or 0 for the background; it swaps pictures, filters the editor's commands by the pin's
 * mask and records the help context. Changing the tab or showing the window resets the head,
 * clearing the selection and the highlights.
 */
#include "sessions/FootPrintForm.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "base/AppStrings.h"
#include "editor/HelpProvider.h"
#include "editor/ScriptEditorFrame.h"
#include "widgets/CaptionDrag.h"

// Calls back on a left click and a left double click with its tag.
template <class Base>
class TClickable : public Base {
public:
    TClickable(int tag, QWidget* parent) : Base(parent), tag_(tag) {}
    int Tag() const { return tag_; }
    std::function<void(int)> onClick;
    std::function<void()> onDoubleClick;

protected:
    // The press is accepted so it does not propagate to the parent; a click on a pin therefore
    // does not also reach the background.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onClick) onClick(tag_);
        event->accept();
    }
    // A double click arrives after a press, so onClick has already run for the same pin.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
    }

private:
    int tag_;
};

// A pin's picture. A pin whose picture is missing stays an empty square
// that still takes clicks.
class TPinPicture : public TClickable<QLabel> {
    using TClickable::TClickable;
};

// The head's background (tag 0) under its pins.
class TPinBackground : public TClickable<QFrame> {
    using TClickable::TClickable;
};

namespace {

// Edge length of each pin picture, in pixels.
constexpr int kPinSize = 28;
// Pins sit in two rows, odd numbers above, even ones below, as on the
// connector.
constexpr int kPinRows = 2;
// Indexed by head: the editor command category chosen while no pin is selected.
constexpr std::array kHeadCategories = {AppText::kCategoryTestHead1, AppText::kCategoryTestHead2,
                                        AppText::kCategoryTestHead3};
constexpr std::array kTabCaptions = {"T 1", "T 2", "T 3"};

QString Text(AppText id) { return QString::fromUtf8(AppStrings().Text(id)); }

}  // namespace

TFootPrint::TFootPrint(QWidget* owner, TfrScriptEditor* editor, IHelpProvider* help, const QString& pictureDir)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      editor_(editor),
      help_(help),
      pictureDir_(pictureDir) {
    setObjectName(QStringLiteral("FootPrint"));
    setWindowTitle(QStringLiteral("Footprints"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);

    auto* panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setStyleSheet(QStringLiteral("QFrame#Panel1 { background: #1F5F9F; } QLabel { color: white; }"));
    auto* captionLayout = new QHBoxLayout(panel1);
    captionLayout->setContentsMargins(4, 4, 4, 4);
    auto* caption = new QLabel(QStringLiteral("Footprints"), panel1);
    caption->setObjectName(QStringLiteral("ScreenCaption"));
    CloseBtn = new QToolButton(panel1);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    captionLayout->addWidget(caption, 1);
    captionLayout->addWidget(CloseBtn);
    layout->addWidget(panel1);
    new calvex::TCaptionDrag(this, {panel1, caption});

    TabControl = new QTabBar(this);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    for (const char* tab : kTabCaptions) TabControl->addTab(QLatin1String(tab));
    layout->addWidget(TabControl);
    // Only the first head's panel is visible at the start, matching the tab bar's first tab.
    for (int head = 0; head < kTestHeadCount; ++head) {
        Type[head] = BuildHead(head, this);
        layout->addWidget(Type[head]);
        Type[head]->setVisible(head == 0);
    }

    auto* panel2 = new QFrame(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto* nameLayout = new QHBoxLayout(panel2);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    PinName = new QLabel(panel2);
    PinName->setObjectName(QStringLiteral("PinName"));
    HelpIcon = new QToolButton(panel2);
    HelpIcon->setObjectName(QStringLiteral("HelpIcon"));
    HelpIcon->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    // Hidden until a pin with a positive help context is selected.
    HelpIcon->hide();
    nameLayout->addWidget(PinName, 1);
    nameLayout->addWidget(HelpIcon);
    layout->addWidget(panel2);

    connect(CloseBtn, &QToolButton::clicked, this, &QDialog::close);
    connect(HelpIcon, &QToolButton::clicked, this, &TFootPrint::HelpIconClick);
    connect(TabControl, &QTabBar::currentChanged, this, &TFootPrint::TabControlChange);
}

QString TFootPrint::ProgramPictureDir() { return QCoreApplication::applicationDirPath() + QStringLiteral("/Img/"); }

QWidget* TFootPrint::BuildHead(int head, QWidget* parent) {
    // Object names are prefixed by head, so pin 5 of head 2 is named T2_5.
    const QString prefix = QStringLiteral("T%1_").arg(head + 1);
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("Type%1").arg(head + 1));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* background = new TPinBackground(0, panel);
    background->setObjectName(prefix + QStringLiteral("Background"));
    background->setStyleSheet(QStringLiteral("background: #3C3C3C;"));
    panelLayout->addWidget(background);
    auto* grid = new QGridLayout(background);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(6);

    // A click on the background sends tag 0, which PinClick treats as a deselection.
    background->onClick = [this](int tag) { PinClick(tag); };
    backgrounds_[static_cast<size_t>(head)] = background;
    std::vector<TPinPicture*>& pictures = pins_[static_cast<size_t>(head)];
    // The pin count comes from HeadPins, so each head gets one picture per entry of its pin table.
    const int count = static_cast<int>(HeadPins(head).size());
    for (int tag = 1; tag <= count; ++tag) {
        auto* pin = new TPinPicture(tag, background);
        pin->setObjectName(prefix + QString::number(tag));
        pin->setFixedSize(kPinSize, kPinSize);
        pin->setToolTip(QString::number(tag));
        pin->onClick = [this](int clicked) { PinClick(clicked); };
        pin->onDoubleClick = [this] { PinDblClick(); };
        // Pins fill columns of two: tag 1 goes to row 0 col 0, tag 2 to row 1 col 0, and tag 5 to
        // row 0 col 2.
        grid->addWidget(pin, (tag - 1) % kPinRows, (tag - 1) / kPinRows);
        pictures.push_back(pin);
    }
    for (TPinPicture* pin : pictures)
        pin->setPixmap(QPixmap(pictureDir_ + QStringLiteral("%1_dis.png").arg(pin->Tag(), 2, 10, QLatin1Char('0'))));
    return panel;
}

QLabel* TFootPrint::Pin(int head, int tag) const {
    const auto& pictures = pins_.at(static_cast<size_t>(head));
    // at() checks the head, and a tag out of range gives null.
    return tag >= 1 && tag <= static_cast<int>(pictures.size()) ? pictures[static_cast<size_t>(tag - 1)] : nullptr;
}

QWidget* TFootPrint::Background(int head) const { return backgrounds_.at(static_cast<size_t>(head)); }

void TFootPrint::ShowPicture(int tag, bool selected) {
    const QString file = selected ? QStringLiteral("%1.png") : QStringLiteral("%1_dis.png");
    // Acts on the current head; the selected picture drops the _dis suffix.
    Pin(head_, tag)->setPixmap(QPixmap(pictureDir_ + file.arg(tag, 2, 10, QLatin1Char('0'))));
}

void TFootPrint::SelectHeadCategory() {
    // The category is looked up by the current head index.
    if (editor_) editor_->SelectCommandCategory(Text(kHeadCategories[static_cast<size_t>(head_)]));
}

void TFootPrint::ResetHead(int tab) {
    selected_ = -1;
    PinName->clear();
    if (editor_) {
        // A valid tab selects its head's category; any other value sets the editor's filter to
        // 0xFFFFFFFF instead.
        if (tab >= 0 && tab < kTestHeadCount)
            SelectHeadCategory();
        else
            editor_->SetCommandFilter(0xFFFFFFFF);
    }
    helpContext_ = 0;
    HelpIcon->hide();
    // Uses head_, not tab, so every pin of the current head gets its unselected picture back.
    const int count = static_cast<int>(HeadPins(head_).size());
    for (int tag = 1; tag <= count; ++tag) ShowPicture(tag, false);
}

void TFootPrint::PinClick(int tag) {
    const std::span<const PinInfo_t> pins = HeadPins(head_);
    const int index = tag - 1;
    // The previous pin is shown unselected unless the same pin is clicked again.
    if (selected_ >= 0 && selected_ != index) ShowPicture(selected_ + 1, false);
    // Tag 0, or any tag past the last pin, deselects the pin and falls back to the head's
    // category.
    if (index < 0 || index >= static_cast<int>(pins.size())) {
        selected_ = -1;
        PinName->clear();
        SelectHeadCategory();
        HelpIcon->hide();
        return;
    }
    const PinInfo_t& pin = pins[static_cast<size_t>(index)];
    // A repeated click on the selected pin keeps its name, filter and picture, and only refreshes
    // the help context.
    if (index != selected_) {
        PinName->setText(QString::fromStdString(pin.name));
        if (editor_) editor_->SetCommandFilter(pin.mask);
        ShowPicture(tag, true);
        selected_ = index;
    }
    helpContext_ = pin.helpContext;
    HelpIcon->setVisible(helpContext_ > 0);
}

void TFootPrint::PinDblClick() { HelpIconClick(); }

void TFootPrint::HelpIconClick() {
    if (helpContext_ > 0 && help_) help_->ShowTopic(helpContext_);
}

void TFootPrint::TabControlChange(int tab) {
    // Tabs out of range, such as -1 from a tab bar with no current tab, are ignored.
    if (tab < 0 || tab >= kTestHeadCount) return;
    for (int head = 0; head < kTestHeadCount; ++head) Type[head]->setVisible(head == tab);
    // head_ is set before ResetHead, which reads it for the pins and the category.
    head_ = tab;
    ResetHead(tab);
}

void TFootPrint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each time the window is shown the selection is cleared, and the prompt then replaces the
    // cleared pin name.
    ResetHead(TabControl->currentIndex());
    PinName->setText(Text(AppText::kClickOnAPin));
}
