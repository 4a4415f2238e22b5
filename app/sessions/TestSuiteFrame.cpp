/*
 * Shows a PCB's test suite as a three-column tree (check box with state image, script name,
 * description) under a Scripts, a Preamble and a Postamble root, read from and written back to the
 * database through TScriptTreeData. ShowSuite rebuilds the tree and SetEditMode switches between
 * the Test view, which shows only checked scripts, and the edit view with names and the navigator
 * buttons. During a run the owner calls MarkRunStart, SetScriptStatus and SetSuiteStatus to set
 * state images and blink the running entry, while BuildRunList and the cursor methods read the
 * checked entries out. A typed name goes through NameEditorDelegate and OnItemChanged into
 * colNamePropertiesValidate, which checks the name rule and renames, copies or attaches the script
 * file in the PCB's folder before storing the name. updating_ makes OnItemChanged ignore the
 * tree's own changes, and the owner hears of changes through the Events callbacks.
 */
#include "sessions/TestSuiteFrame.h"

#include <QApplication>
#include <QFileDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>
#include <filesystem>

#include "base/AppStrings.h"
#include "base/NameRefusal.h"
#include "base/PcbFolder.h"
#include "base/PromptService.h"
#include "base/Utilities.h"
#include "pcbs/database/QtText.h"
#include "tools/model/SelfTestScript.h"

namespace {

// Entries keep their database id under this role in the state column; roots keep their root word.
constexpr int kDataWordRole = Qt::UserRole;
// The state image's index is stored beside the icon so StateImageOf and the blink can read it
// back.
constexpr int kImageRole = Qt::UserRole + 1;
// OnItemChanged compares the edited text with this to tell a real edit from none, and restores it
// when a name is refused.
constexpr int kNameRole = Qt::UserRole + 2;  // the name as last accepted
constexpr int kBlinkMs = 500;
constexpr int kImageSize = 24;
// Used to cut a typed name back to a default description.
const QString kTdl = QStringLiteral(".tdl");
// Compared with the first 8 characters of a name, the length of this prefix.
const QString kPreamblePrefix = QStringLiteral("Preamble");

QString Text(AppText resource) { return QString::fromUtf8(AppStrings().Text(resource)); }

// True only when the user answers Yes.
bool AskWarning(AppText resource) {
    return PromptService::Current().Show(PromptService::Icon::Warning, QString(), Text(resource),
                                         PromptService::Buttons::YesNo) == PromptService::Answer::Yes;
}

// QString::toStdString gives UTF-8, the encoding the database layer takes here.
std::string Utf8(const QString& text) { return text.toStdString(); }

std::filesystem::path FsPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

bool FileExists(const QString& path) {
    // With an error_code, a missing folder or an unreadable path yields false rather than an
    // exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(FsPath(path), ec);
}

// Splits at the last separator; paths of scripts written on Windows carry '\'.
std::pair<QString, QString> SplitPath(const QString& path) {
    // Either separator counts: "scripts\a.tdl" gives {"scripts", "a.tdl"}, and a bare "a.tdl"
    // gives an empty folder and the name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut < 0) return {QString(), path};
    return {path.left(cut), path.mid(cut + 1)};
}

QIcon StateIcon(int image) {
    // idle, queued, failed, passed, running
    static const QColor colours[] = {QColor(0xE8, 0xE8, 0xE8), QColor(0x60, 0x90, 0xD0), QColor(0xD0, 0x20, 0x20),
                                     QColor(0x20, 0xB0, 0x30), QColor(0xF0, 0xB0, 0x10)};
    // image indexes the five colours below, so it must lie in 0..4.
    QPixmap picture(kImageSize, kImageSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colours[image].darker(160), 1));
    painter.setBrush(colours[image]);
    // Inset by 4.5 on every side: a 15-pixel circle centred in the 24-pixel picture.
    painter.drawEllipse(QRectF(4.5, 4.5, kImageSize - 9, kImageSize - 9));
    painter.end();
    // Both views show the tree disabled (read-only) while their verdicts and
    // the blink must stay visible, so a disabled entry keeps its colours.
    QIcon icon;
    icon.addPixmap(picture, QIcon::Normal);
    icon.addPixmap(picture, QIcon::Disabled);
    return icon;
}

// The name cell's editor: a line with an ellipsis button that chooses a file.
class NameEditorDelegate : public QStyledItemDelegate {
public:
    // `refuses` tells whether the name rule refuses a typed name.
    NameEditorDelegate(std::function<void()> onButton, std::function<bool(const QString&)> refuses, QObject* parent)
        : QStyledItemDelegate(parent), onButton_(std::move(onButton)), refuses_(std::move(refuses)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The editor is a container; its line gets the focus through setFocusProxy, so the view's
        // keys and focus land in the line.
        auto* editor = new QWidget(parent);
        auto* line = new QLineEdit(editor);
        line->setObjectName(QStringLiteral("NameButtonEditor"));
        auto* button = new QToolButton(editor);
        button->setObjectName(QStringLiteral("NameEllipsis"));
        button->setText(QStringLiteral("..."));
        auto* layout = new QHBoxLayout(editor);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(line);
        layout->addWidget(button);
        editor->setFocusProxy(line);
        auto* self = const_cast<NameEditorDelegate*>(this);
        // The focus is the line's, so the view never hears it leave the
        // editor: the line tells, and the name is stored as on Return.
        line->installEventFilter(self);
        // The editor closes without commitData, so the typed text is dropped and the browse
        // handler sets the name itself.
        QObject::connect(button, &QToolButton::clicked, editor, [self, editor] {
            emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
            self->onButton_();
        });
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        editor->findChild<QLineEdit*>()->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // storing_ is true only while the model stores, so FocusOut caused by the questions the
        // store asks is ignored; the rollback clears it on return.
        const QScopedValueRollback<bool> storing(storing_, true);
        model->setData(index, editor->findChild<QLineEdit*>()->text(), Qt::EditRole);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* line = qobject_cast<QLineEdit*>(object);
        // Only the name line is watched; other objects get the base delegate's handling.
        if (line == nullptr) return QStyledItemDelegate::eventFilter(object, event);
        // Keys go on to the line, and through it to the editor.
        QWidget* editor = line->parentWidget();
        // The store's questions take the focus while the view stores: their
        // boxes end nothing.
        if (event->type() == QEvent::FocusOut && !storing_ && StillOpen(editor) && !LeavesForPart(editor, event)) {
            // commitData can ask questions and close the editor, so the pointer is checked before
            // Settle uses it.
            const QPointer<QWidget> alive(editor);
            // Read before committing: Settle decides on what was typed, whatever the commit does
            // to the item.
            const QString typed = line->text();
            emit commitData(editor);
            if (alive && StillOpen(alive)) Settle(alive, typed);
        }
        // Always false, so the line still gets every event, the focus-out included.
        return false;
    }

private:
    // A refused name keeps its editor open with the text as typed and takes
    // the focus back, so that every way out of the page or the program (each
    // takes the focus from it) is refused again, as the first was.
    void Settle(QWidget* editor, const QString& typed) {
        // A name left as it was is no name typed, even one an older program stored.
        const bool refused = ViewOf(editor)->currentIndex().data(Qt::EditRole).toString() != typed && refuses_(typed);
        // An accepted name, or one refused only by a question answered No, closes the editor.
        if (!refused) {
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return;
        }
        auto* line = editor->findChild<QLineEdit*>();
        line->setText(typed);
        line->setFocus(Qt::OtherFocusReason);
    }

    // The view closing the editor (Escape, Return) takes the focus from it
    // too, once it no longer counts the editor as open.
    static bool StillOpen(QWidget* editor) {
        const QAbstractItemView* view = ViewOf(editor);
        // The editor counts as open only while it is the index widget of the view's current index.
        return view != nullptr && view->indexWidget(view->currentIndex()) == editor;
    }

    static QAbstractItemView* ViewOf(QWidget* editor) {
        QWidget* viewport = editor->parentWidget();
        // The editor's parent is the view's viewport, whose parent is the view; anything else
        // gives null.
        return viewport != nullptr ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
    }

    // The focus going to the editor's own button or to the line's menu
    // ends nothing.
    static bool LeavesForPart(const QWidget* editor, QEvent* event) {
        // A popup, such as the line's context menu, takes the focus for a moment and leaves the
        // editor open.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return true;
        const QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && editor->isAncestorOf(focus);
    }

    std::function<void()> onButton_;
    std::function<bool(const QString&)> refuses_;
    // Mutable because setModelData, which sets it, is const.
    mutable bool storing_ = false;
};

// The state column shows the check box and the state image; it has no text to edit.
class NoEditorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // No editor opens in the state column; the check box still toggles through the item's flags.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

}  // namespace

TfrTestSuite::TfrTestSuite(sqlite3* db, Events events, QWidget* parent)
    : QFrame(parent), events_(std::move(events)), data_(std::make_unique<TScriptTreeData>(db)) {
    setObjectName(QStringLiteral("frTestSuite"));
    // One icon for each state image index.
    for (int i = 0; i < static_cast<int>(TreeImageList.size()); ++i) TreeImageList[i] = StateIcon(i);

    ScriptTreeList = new QTreeWidget(this);
    ScriptTreeList->setObjectName(QStringLiteral("ScriptTreeList"));
    ScriptTreeList->setColumnCount(3);
    ScriptTreeList->setHeaderLabels({QString(), QString(), Text(AppText::kDescriptionCaption)});
    ScriptTreeList->setIconSize(QSize(kImageSize, kImageSize));
    ScriptTreeList->setSortingEnabled(false);
    ScriptTreeList->setRootIsDecorated(true);
    ScriptTreeList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only a click on a selected entry or the edit key starts editing; a double-click is left to
    // ScriptTreeListDblClick.
    ScriptTreeList->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    ScriptTreeList->header()->setSectionsMovable(false);
    ScriptTreeList->header()->setSectionResizeMode(kStateColumn, QHeaderView::ResizeToContents);
    ScriptTreeList->setColumnWidth(kNameColumn, 254);
    ScriptTreeList->setColumnWidth(kDescriptionColumn, 195);
    ScriptTreeList->setItemDelegateForColumn(kStateColumn, new NoEditorDelegate(this));
    // The name cell's ellipsis browses for a file, and its refusal test is ScriptFault, the rule
    // colNamePropertiesValidate applies.
    ScriptTreeList->setItemDelegateForColumn(
        kNameColumn,
        new NameEditorDelegate([this] { colNamePropertiesButtonClick(); },
                               [this](const QString& name) { return ScriptFault(name) != NameFault::kNone; }, this));

    // Check box, name and description edits all arrive here as item changes.
    connect(ScriptTreeList, &QTreeWidget::itemChanged, this, &TfrTestSuite::OnItemChanged);
    connect(ScriptTreeList, &QTreeWidget::itemClicked, this, [this] { ScriptTreeListClick(); });
    connect(ScriptTreeList, &QTreeWidget::itemDoubleClicked, this, [this] { ScriptTreeListDblClick(); });
    connect(ScriptTreeList, &QTreeWidget::itemSelectionChanged, this, [this] { ScriptTreeListSelectionChanged(); });

    BlinkTimer.setInterval(kBlinkMs);
    connect(&BlinkTimer, &QTimer::timeout, this, [this] { BlinkTimerTimer(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScriptTreeList);
    layout->addWidget(BuildNavigator());

    chooseFile_ = [this](const QString& dir, const QString& current, const QString& filter) {
        QString qtFilter = filter;
        // The filter comes as "text|pattern" and becomes Qt's form: "Scripts|*.tdl" becomes
        // "Scripts (*.tdl)".
        qtFilter.replace(QLatin1Char('|'), QStringLiteral(" (")).append(QLatin1Char(')'));
        // The dialog opens at the current name's path in the folder, or at the folder when the
        // name makes no path in it.
        return QFileDialog::getOpenFileName(this, QString(), PathInFolder(dir, current).value_or(dir), qtFilter);
    };
    // The tree starts empty, as for no PCB.
    ShowSuite(QString());
}

TfrTestSuite::~TfrTestSuite() = default;

QWidget* TfrTestSuite::BuildNavigator() {
    Navigator = new QWidget(this);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    auto* row = new QHBoxLayout(Navigator);
    row->setContentsMargins(0, 0, 0, 0);
    const struct {
        int button;
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
        bool shown;
    } buttons[] = {
        {kInsert, "Insert", "New Script", QStyle::SP_FileDialogNewFolder, false},
        {kAppend, "Append", "Append script", QStyle::SP_FileIcon, true},
        {kDelete, "Delete", "Delete script", QStyle::SP_TrashIcon, true},
        {kEdit, "Edit", "Edit script", QStyle::SP_FileDialogDetailedView, false},
        {kMoveUp, "MoveUp", "Move up", QStyle::SP_ArrowUp, true},
        {kMoveDown, "MoveDown", "Move down", QStyle::SP_ArrowDown, true},
    };
    // Each button is stored by its kind and passes that kind to the one navigator click handler;
    // Insert and Edit are built hidden.
    for (const auto& b : buttons) {
        auto* button = new QToolButton(Navigator);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromLatin1(b.hint));
        button->setIcon(style()->standardIcon(b.icon));
        button->setIconSize(QSize(32, 32));
        button->setVisible(b.shown);
        const int index = b.button;
        connect(button, &QToolButton::clicked, this,
                [this, index] { ScriptTreeListNavigatorButtonsButtonClick(index); });
        navigatorButtons_[b.button] = button;
        row->addWidget(button);
    }
    navigatorButtons_[kInsert]->setEnabled(false);
    row->addStretch();
    return Navigator;
}

// ---- node data ----

int TfrTestSuite::DataWord(const QTreeWidgetItem* node) {
    // A null node reads as 0. Callers treat a negative word as a node that is no script entry, and
    // 0 or less as an entry with no stored row.
    return node ? node->data(kStateColumn, kDataWordRole).toInt() : 0;
}

QString TfrTestSuite::Name(const QTreeWidgetItem* node) { return node ? node->text(kNameColumn) : QString(); }

// An appended entry that has not been given a name yet.
bool TfrTestSuite::IsUnnamed(const QTreeWidgetItem* node) { return DataWord(node) == 0 && Name(node).isEmpty(); }

QString TfrTestSuite::Description(const QTreeWidgetItem* node) {
    return node ? node->text(kDescriptionColumn) : QString();
}

bool TfrTestSuite::Checked(const QTreeWidgetItem* node) {
    return node && node->checkState(kStateColumn) == Qt::Checked;
}

int TfrTestSuite::StateImageOf(const QTreeWidgetItem* node) {
    const QVariant image = node ? node->data(kStateColumn, kImageRole) : QVariant();
    // -1 for nodes that never got an image, such as preamble and postamble entries.
    return image.isValid() ? image.toInt() : -1;
}

bool TfrTestSuite::NavigatorEnabled(int button) const {
    const auto found = navigatorButtons_.find(button);
    // An unknown button reads as disabled.
    return found != navigatorButtons_.end() && found->second->isEnabled();
}

void TfrTestSuite::SetImage(QTreeWidgetItem* node, int image) {
    // updating_ is restored, not cleared, so a call inside ClearTree or ShowSuite leaves their
    // guard in place.
    const bool was = std::exchange(updating_, true);
    node->setData(kStateColumn, kImageRole, image);
    node->setIcon(kStateColumn, TreeImageList[image]);
    updating_ = was;
}

void TfrTestSuite::SetNodeName(QTreeWidgetItem* node, const QString& name) {
    const bool was = std::exchange(updating_, true);
    node->setText(kNameColumn, name);
    // The accepted name is kept in step with the shown one.
    node->setData(kNameColumn, kNameRole, name);
    updating_ = was;
}

int TfrTestSuite::StatusImage(int code) {
    switch (code) {
    // Codes 0 and 2 show passed, 1 and every unknown code show failed, 3 shows queued and 4 shows
    // running.
    case 0: return kImagePassed;
    case 1: return kImageFailed;
    case 2: return kImagePassed;
    case 3: return kImageQueued;
    case 4: return kImageRunning;
    default: return kImageFailed;
    }
}

// Same rule as the export: only a name ending in ".tdl" is its own file.
QString TfrTestSuite::WithTdlExtension(const QString& name) { return ScriptFileOf(name); }

// Empty when the owner gave no folder callback.
QString TfrTestSuite::ScriptDir() const { return events_.onGetScriptDir ? events_.onGetScriptDir() : QString(); }

// ---- building the tree ----

void TfrTestSuite::ClearTree() {
    const bool was = std::exchange(updating_, true);
    // The blink stops before the items go, so the timer never reaches a deleted entry.
    BlinkTimer.stop();
    blinkingNode_ = nullptr;
    ScriptTreeList->clear();
    // With null roots every method that tests roots_[0] sees no tree.
    roots_ = {};
    cursor_ = -1;
    statusMap_.clear();
    updating_ = was;
}

QTreeWidgetItem* TfrTestSuite::AddRoot(AppText caption, int word) {
    auto* root = new QTreeWidgetItem(ScriptTreeList);
    // The caption fills both text columns, so a root reads in the Test view too, where the name
    // column is hidden.
    root->setText(kNameColumn, Text(caption));
    root->setText(kDescriptionColumn, Text(caption));
    root->setData(kStateColumn, kDataWordRole, word);
    // Only the Scripts root can be selected: it is where Append adds to an
    // empty run list.
    root->setFlags(word == kScriptsRoot ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
    QFont bold = root->font(kNameColumn);
    bold.setBold(true);
    root->setFont(kNameColumn, bold);
    root->setFont(kDescriptionColumn, bold);
    return root;
}

QTreeWidgetItem* TfrTestSuite::AddEntry(QTreeWidgetItem* root, int id, const QString& name, const QString& description,
                                        bool checked) {
    // The item is in the tree as its data is set, so callers hold updating_ to keep OnItemChanged
    // out.
    auto* entry = new QTreeWidgetItem(root);
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    entry->setData(kStateColumn, kDataWordRole, id);
    entry->setCheckState(kStateColumn, checked ? Qt::Checked : Qt::Unchecked);
    entry->setText(kNameColumn, name);
    entry->setData(kNameColumn, kNameRole, name);
    entry->setText(kDescriptionColumn, description);
    return entry;
}

void TfrTestSuite::ShowSuite(const QString& pcbName) {
    pcbName_ = pcbName;
    ClearTree();
    // A self-test suite is shown before SetUut, so the data keeps the PCB it had before.
    if (IsSelfTestPcb(pcbName)) {
        ShowSelfTestSuite(pcbName);
        return;
    }
    data_->SetUut(Utf8(pcbName));
    if (pcbName.isEmpty()) {
        // No PCB: the headers name none, whatever PCB they showed before,
        // one that was deleted too.
        ScriptTreeList->headerItem()->setText(kNameColumn, QString());
        ShowDescriptionCaption();
        return;
    }

    // Set directly: ClearTree left it false, and every item added below would otherwise reach
    // OnItemChanged.
    updating_ = true;
    ScriptTreeList->headerItem()->setText(kNameColumn, pcbName);
    roots_[0] = AddRoot(AppText::kScriptsCaption, kScriptsRoot);
    // Read to the end: the list's statement ends there, and with it its lock
    // on the database.
    data_->OpenScriptList();
    // NextScript gives null at the end of the list; each record becomes an entry with the idle
    // image.
    while (const ScriptRecord* record = data_->NextScript()) {
        SetImage(
            AddEntry(roots_[0], record->id, ToQString(record->name), ToQString(record->description), record->enabled),
            kImageIdle);
    }
    roots_[1] = AddRoot(AppText::kPreambleCaption, kPreambleRoot);
    // Each amble root gets exactly one entry, made and stored when the suite has none.
    AddAmbleEntry(roots_[1], data_->GetPreamble(), AppText::kPreambleCaption, true);
    roots_[2] = AddRoot(AppText::kPostambleCaption, kPostambleRoot);
    AddAmbleEntry(roots_[2], data_->GetPostamble(), AppText::kPostambleCaption, false);
    updating_ = false;
    FinishTree();
}

// A suite without a preamble (postamble) row gets one, stored and shown
// not enabled, so that display and stored flag agree.
void TfrTestSuite::AddAmbleEntry(QTreeWidgetItem* root, const ScriptRecord* record, AppText caption, bool preamble) {
    if (record) {
        // Copied first: records share one buffer, as RunNamesStayInFolder notes.
        const ScriptRecord copy = *record;
        AddEntry(root, copy.id, ToQString(copy.name), ToQString(copy.description), copy.enabled);
        // An enabled preamble is selected at once, as a script without a preamble.
        if (preamble && copy.enabled) SelectScriptPair(ToQString(copy.name), QString());
        return;
    }
    // The caption's text is both the stored name and the description of the new row, which is
    // stored not enabled.
    const std::string name = AppStrings().Text(caption);
    const int id = preamble ? data_->SetPreamble(name, name, false) : data_->SetPostamble(name, name, false);
    AddEntry(root, id, Text(caption), Text(caption), false);
}

void TfrTestSuite::ShowSelfTestSuite(const QString& pcbName) {
    const QString caption = QStringLiteral("Self test for ") + pcbName;
    updating_ = true;
    ScriptTreeList->headerItem()->setText(kNameColumn, caption);
    roots_[0] = AddRoot(AppText::kScriptsCaption, kScriptsRoot);
    // The self-test suite has one checked entry and two unchecked ambles, all with id 0 and no
    // database rows.
    SetImage(AddEntry(roots_[0], 0, QStringLiteral("Selftest"), caption, true), kImageIdle);
    roots_[1] = AddRoot(AppText::kPreambleCaption, kPreambleRoot);
    AddEntry(roots_[1], 0, QStringLiteral("Preamble"), QStringLiteral("Preamble"), false);
    roots_[2] = AddRoot(AppText::kPostambleCaption, kPostambleRoot);
    AddEntry(roots_[2], 0, QStringLiteral("Postamble"), QStringLiteral("Postamble"), false);
    updating_ = false;
    FinishTree();
}

// The Test view's caption names the suite's PCB, and none without a tree.
// A self-test suite reads no PCB's rows, so the data still names the PCB
// shown before: the caption takes the suite's own name.
void TfrTestSuite::ShowDescriptionCaption() {
    // The edit view always shows the column's own caption.
    const QString caption = editMode_ ? Text(AppText::kDescriptionCaption) : roots_[0] ? pcbName_ : QString();
    ScriptTreeList->headerItem()->setText(kDescriptionColumn, caption);
}

void TfrTestSuite::FinishTree() {
    ShowDescriptionCaption();
    ScriptTreeList->expandAll();
    // No current item is left over from the old tree, and every navigator button starts disabled.
    ScriptTreeList->setCurrentItem(nullptr);
    ResetStatusImages();
    DisableNavigatorButtons();
    if (events_.onSuiteChanged) events_.onSuiteChanged();
}

bool TfrTestSuite::IsSelfTestPcb(const QString& name) const {
    // A self-test suite is one whose PCB name equals any of the six test head or jig box texts.
    for (const AppText resource : {AppText::kTestHeadT1, AppText::kJigboxType1, AppText::kTestHeadT2,
                                   AppText::kJigboxType2, AppText::kTestHeadT3, AppText::kJigboxType3})
        if (name == Text(resource)) return true;
    return false;
}

void TfrTestSuite::SetEditMode(bool edit, bool expand, bool enable) {
    editMode_ = edit;
    // The caption follows the mode even when there is no tree.
    ShowDescriptionCaption();
    if (!roots_[0]) return;
    const bool was = std::exchange(updating_, true);
    ScriptTreeList->setColumnHidden(kNameColumn, !edit);
    roots_[1]->setHidden(!edit);
    roots_[2]->setHidden(!edit);
    ScriptTreeList->setRootIsDecorated(edit);
    Navigator->setVisible(edit);
    // The Test view is always disabled, read-only; StateIcon's disabled pixmaps keep its verdicts
    // visible.
    setEnabled(edit && enable);
    if (expand) roots_[0]->setExpanded(true);
    for (int i = 0; i < roots_[0]->childCount(); ++i) {
        QTreeWidgetItem* entry = roots_[0]->child(i);
        // The Test view shows only checked scripts; the edit view shows them all.
        entry->setHidden(!(Checked(entry) || edit));
    }
    updating_ = was;
}

// Enabled only in the edit view while no run goes on.
void TfrTestSuite::SetRunning(bool running) { setEnabled(editMode_ && !running); }

// ---- counts and the run list ----

int TfrTestSuite::GetEnabledCount() { return IsSelfTestPcb(pcbName_) ? 1 : data_->CountEnabledScripts(); }

int TfrTestSuite::GetRunListCount() { return IsSelfTestPcb(pcbName_) ? 1 : data_->CountScripts(); }

QString TfrTestSuite::AmbleFile(const ScriptRecord* record) {
    // Empty when there is no record, the amble is not enabled, its name breaks the rule, or its
    // file is not in the folder.
    if (!record || !record->enabled) return QString();
    const QString path = ScriptPath(ToQString(record->name)).value_or(QString());
    return FileExists(path) ? path : QString();
}

NameFault TfrTestSuite::ScriptFault(const QString& name) const {
    // The rule is on the name its file gives back: "", ".tdl", "abc " or
    // ".." make valid file names (".tdl", "abc .tdl", "...tdl") that no
    // archive could carry back.
    if (const NameFault fault = ScriptNameFaultOf(name); fault != NameFault::kNone) return fault;
    // The name must first pass the rule, then its ".tdl" file must lie inside the PCB's folder.
    return PathInFolder(ScriptDir(), WithTdlExtension(name)) ? NameFault::kNone : NameFault::kLeavesFolder;
}

std::optional<QString> TfrTestSuite::ScriptPath(const QString& name) const {
    // No path for a refused name.
    if (ScriptFault(name) != NameFault::kNone) return std::nullopt;
    return PathInFolder(ScriptDir(), WithTdlExtension(name));
}

// A stored name that leads out of the folder (an older database's, an
// archive's) would run another folder's script: no run starts.
bool TfrTestSuite::RunNamesStayInFolder() {
    // With no tree or a self-test suite there is no stored name to check.
    if (!roots_[0] || IsSelfTestPcb(pcbName_)) return true;
    std::vector<QString> names;
    // Each record is read before the next: they share one buffer.
    const auto addAmble = [&names](const ScriptRecord* amble) {
        if (amble && amble->enabled) names.push_back(ToQString(amble->name));
    };
    addAmble(data_->GetPreamble());
    addAmble(data_->GetPostamble());
    for (int i = 0; i < roots_[0]->childCount(); ++i) {
        const QTreeWidgetItem* entry = roots_[0]->child(i);
        // A stored entry's empty name (an older database's) is refused, not left out of the run.
        if (Checked(entry) && DataWord(entry) > 0) names.push_back(Name(entry));
    }
    // The first refused name is shown and no run starts; later names go unchecked.
    for (const QString& name : names) {
        if (const NameFault fault = ScriptFault(name); fault != NameFault::kNone) {
            ShowNameRefused(NamedThing::kScript, name, fault);
            return false;
        }
    }
    return true;
}

QString TfrTestSuite::GetPreambleFile() { return AmbleFile(data_->GetPreamble()); }

QString TfrTestSuite::GetPostambleFile() { return AmbleFile(data_->GetPostamble()); }

// Entries appended but not yet named have no row and no file: they are
// left out, so that no ".tdl" without a name reaches the engine.
std::vector<TestScript_t> TfrTestSuite::BuildRunList() {
    std::vector<TestScript_t> runList;
    if (!roots_[0]) return runList;
    const bool selfTest = IsSelfTestPcb(pcbName_);
    for (int i = 0; i < roots_[0]->childCount(); ++i) {
        const QTreeWidgetItem* entry = roots_[0]->child(i);
        // Unchecked entries, entries without a stored row (outside a self-test) and unnamed
        // entries are skipped.
        if (!Checked(entry) || (DataWord(entry) <= 0 && !selfTest) || Name(entry).isEmpty()) continue;
        // The self-test's one entry runs the script the Tools screen deciphered.
        const QString name = selfTest ? QString::fromLatin1(tools::kSelfTestScript) : Name(entry);
        // A name that makes no path is left out without a message; RunNamesStayInFolder is what
        // reports such names.
        if (const std::optional<QString> path = ScriptPath(name))
            runList.push_back({DataWord(entry), *path, kScriptNotRun, false});
    }
    return runList;
}

// ---- run status ----

void TfrTestSuite::ResetStatusImages() {
    if (!roots_[0]) return;
    // Every entry goes back to idle, in the map and on its icon.
    statusMap_[kScriptsRoot] = kImageIdle;
    for (int i = 0; i < roots_[0]->childCount(); ++i) {
        QTreeWidgetItem* entry = roots_[0]->child(i);
        statusMap_[DataWord(entry)] = kImageIdle;
        SetImage(entry, kImageIdle);
    }
}

void TfrTestSuite::MarkRunStart() {
    if (!roots_[0]) return;
    statusMap_[kScriptsRoot] = kImageQueued;
    SetImage(roots_[0], kImageQueued);
    for (int i = 0; i < roots_[0]->childCount(); ++i) {
        QTreeWidgetItem* entry = roots_[0]->child(i);
        // Checked entries wait as queued; unchecked ones stay idle.
        const int image = Checked(entry) ? kImageQueued : kImageIdle;
        statusMap_[DataWord(entry)] = image;
        SetImage(entry, image);
    }
}

QTreeWidgetItem* TfrTestSuite::FindEntry(int id) const {
    if (!roots_[0]) return nullptr;
    // A linear search of the Scripts root; the first entry with the id wins.
    for (int i = 0; i < roots_[0]->childCount(); ++i)
        if (DataWord(roots_[0]->child(i)) == id) return roots_[0]->child(i);
    return nullptr;
}

void TfrTestSuite::SetScriptStatus(int id, int code) {
    QTreeWidgetItem* entry = FindEntry(id);
    if (entry) {
        const int image = StatusImage(code);
        statusMap_[id] = image;
        SetImage(entry, image);
    }
    // Only a started script blinks; any other status, or an unknown id, stops the blink, so at
    // most one entry blinks.
    if (entry && code == VelScriptStarted) {
        blinkingNode_ = entry;
        BlinkTimer.start();
    } else {
        blinkingNode_ = nullptr;
        BlinkTimer.stop();
    }
}

void TfrTestSuite::SetSuiteStatus(int code) {
    if (!roots_[0]) return;
    statusMap_[kScriptsRoot] = StatusImage(code);
    SetImage(roots_[0], StatusImage(code));
}

void TfrTestSuite::BlinkTimerTimer() {
    if (!blinkingNode_) {
        BlinkTimer.stop();
        return;
    }
    int& state = statusMap_[DataWord(blinkingNode_)];
    // Every 500 ms the entry swaps between running and idle, in the map and on its icon.
    state = state == kImageRunning ? kImageIdle : kImageRunning;
    SetImage(blinkingNode_, state);
}

// ---- user actions ----

void TfrTestSuite::OnItemChanged(QTreeWidgetItem* node, int column) {
    // The tree's own changes and non-entry nodes are ignored.
    if (updating_ || DataWord(node) < 0) return;
    if (column == kStateColumn) {
        ScriptTreeListNodeCheckChanged(node);
    } else if (column == kNameColumn) {
        const QString value = node->text(kNameColumn);
        // Text equal to the last accepted name is no edit, so nothing is stored or asked.
        if (value == node->data(kNameColumn, kNameRole).toString()) return;
        // A refused name puts the last accepted one back, under updating_ so this handler does not
        // run again.
        if (colNamePropertiesValidate(value))
            SetNodeName(node, value);
        else
            SetNodeName(node, node->data(kNameColumn, kNameRole).toString());
    } else if (column == kDescriptionColumn) {
        colDescriptionPropertiesValidate(node->text(kDescriptionColumn));
    }
}

void TfrTestSuite::ScriptTreeListNodeCheckChanged(QTreeWidgetItem* node) {
    const bool checked = Checked(node);
    // The check is stored at once and the owner told.
    data_->SetScriptEnabled(DataWord(node), checked);
    if (events_.onSuiteChanged) events_.onSuiteChanged();
    // Checking a preamble selects it; unchecking it selects no script.
    if (Name(node).left(8) == kPreamblePrefix) SelectScriptPair(checked ? Name(node) : QString(), QString());
}

void TfrTestSuite::ScriptTreeListClick() {
    QTreeWidgetItem* focused = ScriptTreeList->currentItem();
    // Roots and unnamed entries open nothing.
    if (!focused || DataWord(focused) < 0 || IsUnnamed(focused)) return;
    // A stored name that breaks the rule opens nothing: its file is not made
    // empty beside the one that holds the script.
    if (const NameFault fault = ScriptFault(Name(focused)); fault != NameFault::kNone) {
        ShowNameRefused(NamedThing::kScript, Name(focused), fault);
        return;
    }
    // The preamble is the first entry of the Preamble root, and it counts only when checked.
    QTreeWidgetItem* preamble = roots_[1] && roots_[1]->childCount() ? roots_[1]->child(0) : nullptr;
    const QString preambleName = Checked(preamble) ? Name(preamble) : QString();
    const QString name = WithTdlExtension(Name(focused));
    // A script that is itself a preamble is selected without a preamble.
    if (name.left(8) == kPreamblePrefix) {
        SelectScriptPair(name, QString());
    } else if (!Name(focused).isEmpty()) {
        // The script opens either way; only its map commands need the preamble.
        if (const NameFault fault = preambleName.isEmpty() ? NameFault::kNone : ScriptFault(preambleName);
            fault != NameFault::kNone)
            ShowNameRefused(NamedThing::kScript, preambleName, fault);
        else
            SelectScriptPair(name, preambleName);
    }
    // The owner hears the script's ".tdl" name even when its preamble was refused.
    if (events_.onScriptSelected && !Name(focused).isEmpty()) events_.onScriptSelected(name);
}

// Names here may carry their ".tdl" already: their files are checked. An
// empty name selects no script (an empty path), never the hidden ".tdl".
void TfrTestSuite::SelectScriptPair(const QString& script, const QString& preamble) {
    const QString folder = ScriptDir();
    std::array<QString, 2> paths;
    const std::array<QString, 2> names = {script, preamble};
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].isEmpty()) continue;
        const std::optional<QString> path = PathInFolder(folder, WithTdlExtension(names[i]));
        if (!path) {
            // The file name's own fault is shown; a name that passes the rule yet leaves the
            // folder shows kLeavesFolder.
            const NameFault fault = FileNameFaultOf(WithTdlExtension(names[i]));
            ShowNameRefused(NamedThing::kScript, names[i],
                            fault == NameFault::kNone ? NameFault::kLeavesFolder : fault);
            // Nothing is selected when either name is refused.
            return;
        }
        paths[i] = *path;
    }
    if (events_.onScriptPairSelected) events_.onScriptPairSelected(paths[0], paths[1]);
}

QTreeWidgetItem* TfrTestSuite::SingleSelectedEntry() const {
    const QList<QTreeWidgetItem*> selected = ScriptTreeList->selectedItems();
    // Exactly one selected node, and that node must be an entry.
    return selected.size() == 1 && DataWord(selected.front()) >= 0 ? selected.front() : nullptr;
}

void TfrTestSuite::ScriptTreeListNavigatorButtonsButtonClick(int button) {
    if (!roots_[0]) return;
    if (button == kInsert || button == kAppend) {
        const bool was = std::exchange(updating_, true);
        // Insert and Append both add an unnamed, unchecked entry with id 0 at the end of the
        // Scripts root; it gets a row only when named.
        SetImage(AddEntry(roots_[0], 0, QString(), QString(), false), kImageIdle);
        roots_[0]->setExpanded(true);
        updating_ = was;
        if (events_.onSuiteChanged) events_.onSuiteChanged();
        return;
    }
    QTreeWidgetItem* entry = SingleSelectedEntry();
    if (!entry) return;
    if (button == kDelete) {
        if (PromptService::Current().Show(PromptService::Icon::Question, QString(), Text(AppText::kAskDelete),
                                          PromptService::Buttons::YesNo) != PromptService::Answer::Yes)
            return;
        // The row is deleted before the item, and the blink pointer is cleared so the timer never
        // reaches the deleted entry.
        data_->DeleteScript(DataWord(entry));
        if (blinkingNode_ == entry) blinkingNode_ = nullptr;
        delete entry;
        if (events_.onSuiteChanged) events_.onSuiteChanged();
        return;
    }
    // Only Scripts entries move, and only within the root's bounds.
    if ((button == kMoveUp || button == kMoveDown) && entry->parent() == roots_[0]) {
        const int other = roots_[0]->indexOfChild(entry) + (button == kMoveUp ? -1 : 1);
        if (other >= 0 && other < roots_[0]->childCount()) SwapScripts(entry, roots_[0]->child(other));
    }
}

void TfrTestSuite::SwapScripts(QTreeWidgetItem* a, QTreeWidgetItem* b) {
    const bool was = std::exchange(updating_, true);
    const QString nameA = Name(a), descriptionA = Description(a);
    const Qt::CheckState checkA = a->checkState(kStateColumn);
    const int idA = DataWord(a), idB = DataWord(b);
    SetNodeName(a, Name(b));
    a->setText(kDescriptionColumn, Description(b));
    a->setCheckState(kStateColumn, b->checkState(kStateColumn));
    // The items stay where they are; their contents and ids change places.
    a->setData(kStateColumn, kDataWordRole, idB);
    SetNodeName(b, nameA);
    b->setText(kDescriptionColumn, descriptionA);
    b->setCheckState(kStateColumn, checkA);
    b->setData(kStateColumn, kDataWordRole, idA);
    updating_ = was;
    const int lineA = data_->GetScriptLine(idA);
    const int lineB = data_->GetScriptLine(idB);
    // The stored line numbers change places too, so the database order follows the tree.
    data_->SetScriptLine(idA, lineB);
    data_->SetScriptLine(idB, lineA);
    ScriptTreeList->clearSelection();
    // The selection moves to b, which now holds a's script, so repeated clicks keep moving the
    // same script.
    ScriptTreeList->setCurrentItem(b);
    b->setSelected(true);
}

void TfrTestSuite::DisableNavigatorButtons() {
    for (int button : {kInsert, kAppend, kDelete, kEdit, kMoveUp, kMoveDown})
        navigatorButtons_[button]->setEnabled(false);
}

void TfrTestSuite::ScriptTreeListSelectionChanged() {
    DisableNavigatorButtons();
    const QList<QTreeWidgetItem*> selected = ScriptTreeList->selectedItems();
    if (selected.size() != 1) return;
    QTreeWidgetItem* node = selected.front();
    // The Scripts root allows only Append, which adds to it.
    if (node == roots_[0]) {
        navigatorButtons_[kAppend]->setEnabled(true);
        return;
    }
    navigatorButtons_[kEdit]->setEnabled(true);
    if (node->parent() != roots_[0]) return;
    for (int button : {kInsert, kAppend, kDelete}) navigatorButtons_[button]->setEnabled(true);
    // Hidden entries do not count: with entry 0 hidden, entry 1 is the first and cannot move up.
    int first = -1, last = -1;
    for (int i = 0; i < roots_[0]->childCount(); ++i) {
        if (roots_[0]->child(i)->isHidden()) continue;
        if (first < 0) first = i;
        last = i;
    }
    const int index = roots_[0]->indexOfChild(node);
    navigatorButtons_[kMoveUp]->setEnabled(index != first);
    navigatorButtons_[kMoveDown]->setEnabled(index != last);
}

bool TfrTestSuite::colNamePropertiesValidate(const QString& value) {
    QTreeWidgetItem* entry = SingleSelectedEntry();
    // false makes OnItemChanged put the last accepted name back.
    if (!entry) return false;
    // A script is a file of the PCB's folder: a name is never a path out of it.
    if (const NameFault fault = ScriptFault(value); fault != NameFault::kNone) {
        ShowTypedNameRefused(NamedThing::kScript, value, fault);
        return false;
    }
    int id = DataWord(entry);
    // An entry without a row gets its new id through AttachScriptFile's reference.
    const bool isNew = id <= 0;
    const Attached attached = AttachScriptFile(id, QString(), value);
    if (attached == Attached::kRefused) return false;
    if (isNew) {
        entry->setData(kStateColumn, kDataWordRole, id);
        if (Description(entry).isEmpty()) {
            // The search starts at 1, so a name that begins with ".tdl" is not cut to nothing:
            // "Power.tdl" gives "Power", and "Power" stays "Power".
            const qsizetype cut = value.indexOf(kTdl, 1);
            const bool was = std::exchange(updating_, true);
            entry->setText(kDescriptionColumn, cut > 0 ? value.left(cut) : value);
            updating_ = was;
            data_->SetScriptDescription(id, Utf8(Description(entry)));
        }
    }
    // The editor that followed the rename holds the script with what was typed in it.
    if (attached == Attached::kStored && events_.onScriptSelected && !value.isEmpty())
        events_.onScriptSelected(WithTdlExtension(value));
    return true;
}

void TfrTestSuite::colNamePropertiesButtonClick() {
    QTreeWidgetItem* entry = SingleSelectedEntry();
    if (!entry) return;
    // The entry shows the chosen file's name, or its own when the dialog is cancelled, and the
    // click handling then opens it.
    const QString name = SelectScriptFile(entry);
    SetNodeName(entry, name);
    ScriptTreeList->setCurrentItem(entry);
    ScriptTreeListClick();
}

QString TfrTestSuite::SelectScriptFile(QTreeWidgetItem* entry) {
    if (!entry || entry == roots_[0]) return QString();
    const QString current = Name(entry);
    const QString chosen = chooseFile_(ScriptDir(), current, Text(AppText::kScriptFileFilter));
    // A cancelled dialog keeps the current name.
    if (chosen.isEmpty()) return current;
    const auto [sourceDir, name] = SplitPath(chosen);
    int id = DataWord(entry);
    if (AttachScriptFile(id, sourceDir, name) != Attached::kRefused) entry->setData(kStateColumn, kDataWordRole, id);
    return name;
}

TfrTestSuite::Attached TfrTestSuite::AttachScriptFile(int& id, const QString& sourceDir, const QString& name) {
    // A browsed file's name is a script name as much as a typed one.
    if (const NameFault fault = ScriptNameFaultOf(name); fault != NameFault::kNone) {
        ShowNameRefused(NamedThing::kScript, name, fault);
        return Attached::kRefused;
    }
    // A file from another folder is copied into the PCB's folder.
    if (!sourceDir.isEmpty() && sourceDir != ScriptDir()) return CopyScriptFile(id, sourceDir, name);
    if (id > 0) {
        // File names are case-sensitive here: only an identical name is the same file.
        // A stored name that breaks the rule may be renamed while its file
        // lies in the folder: that is how its script is kept.
        const QString oldName = ToQString(data_->GetScriptName(id));
        // The row's stored name must still lead into the folder, or no rename starts from it.
        const std::optional<QString> oldPath = PathInFolder(ScriptDir(), WithTdlExtension(oldName));
        if (!oldPath) {
            ShowNameRefused(NamedThing::kScript, oldName, NameFault::kLeavesFolder);
            return Attached::kRefused;
        }
        const std::optional<QString> newPath = ScriptPath(name);
        if (!newPath) {
            ShowNameRefused(NamedThing::kScript, name, ScriptFault(name));
            return Attached::kRefused;
        }
        // With no file of the new name, the old file is renamed; when one exists, the user is
        // asked whether to attach the row to that file.
        if (*oldPath != *newPath && !FileExists(*newPath)) return RenameEntryFile(id, *oldPath, *newPath, name);
        if (*oldPath != *newPath && !AskWarning(AppText::kAskAssociate)) return Attached::kRefused;
    }
    // A new entry only stores the name, which appends its row.
    return StoreScriptName(id, name) ? Attached::kStored : Attached::kRefused;
}

TfrTestSuite::Attached TfrTestSuite::CopyScriptFile(int& id, const QString& sourceDir, const QString& name) {
    const std::optional<QString> target = PathInFolder(ScriptDir(), name);
    const std::optional<QString> source = PathInFolder(sourceDir, name);
    if (!target || !source) {
        ShowNameRefused(NamedThing::kScript, name, NameFault::kLeavesFolder);
        return Attached::kRefused;
    }
    // A file of that name already in the folder is never overwritten.
    if (FileExists(*target)) {
        ShowErrorMessage(AppText::kNotFromScriptDir, QString());
        return Attached::kRefused;
    }
    if (!AskWarning(AppText::kAskCopy)) return Attached::kRefused;
    std::error_code ec;
    const auto copyFailed = [&target] {
        ShowErrorMessage(AppText::kCopyFailed,
                         QString::fromStdString(AppStrings().Format(AppText::kCopyFailed, Utf8(*target).c_str())));
    };
    // With an error_code, copy_file reports failure as false.
    if (!std::filesystem::copy_file(FsPath(*source), FsPath(*target), ec)) {
        copyFailed();
        return Attached::kRefused;
    }
    if (StoreScriptName(id, name)) return Attached::kStored;
    // The copy is removed when its row cannot be stored, so no file is left without a row.
    std::filesystem::remove(FsPath(*target), ec);
    copyFailed();
    return Attached::kRefused;
}

// The script open in the editor goes with its file, unsaved lines and all:
// its Save writes the new name, never the old one back.
TfrTestSuite::Attached TfrTestSuite::RenameEntryFile(int id, const QString& oldPath, const QString& newPath,
                                                     const QString& name) {
    // The file moves before the name is stored, and moves back when the store fails.
    if (!AskWarning(AppText::kAskRename) || !RenameScriptFile(oldPath, newPath)) return Attached::kRefused;
    if (!StoreScriptName(id, name)) {
        // The row keeps the old name: so does the file.
        RenameScriptFile(newPath, oldPath);
        ShowRenameFailed(oldPath, newPath);
        return Attached::kRefused;
    }
    // onScriptRenamed tells whether the editor now holds the script under its new path.
    const bool followed = events_.onScriptRenamed && events_.onScriptRenamed(oldPath, newPath);
    return followed ? Attached::kFollowedByEditor : Attached::kStored;
}

bool TfrTestSuite::StoreScriptName(int& id, const QString& name) {
    // A stored entry is renamed in its row.
    if (id > 0) return data_->SetScriptName(id, Utf8(name));
    // A new entry gets a row with an empty description, not enabled; id takes the new row's id,
    // and 0 or less means it was not added.
    id = data_->AppendScript(Utf8(name), std::string(), false);
    if (id > 0) return true;
    ShowErrorMessage(AppText::kScriptNotAdded,
                     QString::fromStdString(AppStrings().Format(AppText::kScriptNotAdded, Utf8(name).c_str())));
    return false;
}

// A row without a file has nothing to move; a file that cannot be moved
// keeps the row's old name, so the row never points at a missing file.
bool TfrTestSuite::RenameScriptFile(const QString& oldPath, const QString& newPath) {
    if (!FileExists(oldPath)) return true;
    std::error_code ec;
    // With an error_code, a failed rename leaves ec set rather than throwing.
    std::filesystem::rename(FsPath(oldPath), FsPath(newPath), ec);
    if (!ec) return true;
    ShowRenameFailed(oldPath, newPath);
    return false;
}

void TfrTestSuite::ShowRenameFailed(const QString& oldPath, const QString& newPath) {
    ShowErrorMessage(AppText::kRenameFailed,
                     QString::fromStdString(
                         AppStrings().Format(AppText::kRenameFailed, Utf8(oldPath).c_str(), Utf8(newPath).c_str())));
}

void TfrTestSuite::colDescriptionPropertiesValidate(const QString& value) {
    // The description goes to the single selected entry's row.
    if (QTreeWidgetItem* entry = SingleSelectedEntry()) data_->SetScriptDescription(DataWord(entry), Utf8(value));
}

void TfrTestSuite::ScriptTreeListDblClick() {
    QTreeWidgetItem* focused = ScriptTreeList->currentItem();
    if (!focused || DataWord(focused) < 0) return;
    const int image = StateImageOf(focused);
    // Only a passed or failed entry has a log to show.
    if ((image == kImagePassed || image == kImageFailed) && events_.onShowScriptLog)
        events_.onShowScriptLog(WithTdlExtension(Name(focused)));
}

void TfrTestSuite::ScriptSaved(const QString& path) {
    const auto [dir, file] = SplitPath(path);
    QTreeWidgetItem* focused = ScriptTreeList->currentItem();
    // Only a save into the PCB's folder, of the focused entry's own file, counts.
    if (dir != ScriptDir() || !focused || DataWord(focused) < 0) return;
    if (file != WithTdlExtension(Name(focused))) return;
    const QString preamble = QStringLiteral("Preamble.tdl");
    // The saved script is selected again with "Preamble.tdl" as its preamble, unless it is that
    // preamble.
    SelectScriptPair(file, file == preamble ? QString() : preamble);
}

QTreeWidgetItem* TfrTestSuite::CursorEntry() const {
    // Null with no tree or with the cursor out of range.
    return roots_[0] && cursor_ >= 0 && cursor_ < roots_[0]->childCount() ? roots_[0]->child(cursor_) : nullptr;
}

QString TfrTestSuite::FirstScriptName() {
    // The cursor walks the Scripts root's entries, hidden ones included.
    cursor_ = 0;
    return Name(CursorEntry());
}

QString TfrTestSuite::NextScriptName() {
    // Before FirstScriptName the cursor stays at -1, and past the end the name is empty.
    if (cursor_ >= 0) ++cursor_;
    return Name(CursorEntry());
}

bool TfrTestSuite::CurrentScriptChecked() const { return Checked(CursorEntry()); }

int TfrTestSuite::CurrentScriptLine() {
    const QTreeWidgetItem* entry = CursorEntry();
    // 0 when the cursor is on no entry.
    return entry ? data_->GetScriptLine(DataWord(entry)) : 0;
}

QString TfrTestSuite::CurrentScriptDescription() const { return Description(CursorEntry()); }

bool TfrTestSuite::ImportScript(const QString& uutName, int kind, const QString& name, bool enabled, int line,
                                const QString& description) {
    // The script is stored for the given UUT, and the tree stays as it is.
    return data_->AddScript(Utf8(uutName), kind, Utf8(name), enabled, line, Utf8(description));
}
