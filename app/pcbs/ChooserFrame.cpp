#include "pcbs/ChooserFrame.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>
#include <utility>

#include "base/AppStrings.h"
#include "base/NameRefusal.h"
#include "base/Options.h"
#include "base/PcbFolder.h"
#include "base/PromptService.h"
#include "base/Utilities.h"
#include "controllers/NetworkedControllerServices.h"
#include "pcbs/activation/ActivationRule.h"
#include "pcbs/archive/PcbExport.h"
#include "pcbs/archive/PcbImport.h"
#include "station/RefusalMessage.h"
#include "station/Station.h"

namespace {

// The files Export PCB writes and Import PCB reads.
const QString kExportFilter = QStringLiteral("Exported PCB scripts (*.zip)");

constexpr int kImageSize = 24;
constexpr int kRowHeaderWidth = 24;

QString Text(AppText resource) { return QString::fromUtf8(AppStrings().Text(resource)); }

void ShowError(const QString& text) {
    PromptService::Current().Show(PromptService::Icon::Error, QString(), text, PromptService::Buttons::Ok);
}

QString CellText(const TCellValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return QString::fromStdString(*text);
    return {};
}

void DrawStateImage(QPainter* painter, const QRect& cell, const QColor& colour) {
    const QRect dot(cell.center() - QPoint(7, 7), QSize(14, 14));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawEllipse(dot);
    painter->restore();
}

// Image colours of the PCB state (active, unavailable, available) and of a
// head's state (present, missing, present but not required).
const QColor kUutColours[] = {QColor(0x29, 0x80, 0xB9), QColor(0xC0, 0x39, 0x2B), QColor(0x27, 0xAE, 0x60)};
const QColor kFaultColour(0xC0, 0x39, 0x2B);
const QColor kHeadColours[] = {QColor(0x27, 0xAE, 0x60), QColor(0xC0, 0x39, 0x2B), QColor(0x95, 0xA5, 0xA6)};

}  // namespace

// The PCB grid's cells: the focused row drawn highlighted, the state image
// drawn by the screen, editors only while editing is allowed, and the name
// and directory validated before they are written.
//
// A check may ask questions. While one is open the editor loses the focus
// to it and the question's event loop runs; the editor must then neither
// commit nor close, or the check would run again and the editor be deleted
// under the open check. So the editor that a question is about is held
// until the check returns.
class TfrChooser::UutDelegate : public QStyledItemDelegate {
    static constexpr const char* kColumnProperty = "uutColumn";

public:
    UutDelegate(TfrChooser& chooser, QObject* parent) : QStyledItemDelegate(parent), chooser_(chooser) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        const bool focused = chooser_.UutGrid()->currentIndex().row() == index.row();
        if (focused) {
            painter->fillRect(o.rect, o.palette.highlight());
            o.palette.setColor(QPalette::Text, Qt::white);
            o.palette.setColor(QPalette::HighlightedText, Qt::white);
            o.state &= ~QStyle::State_Selected;
        }
        if (index.column() == TUutDataSource::kItemCanConnect) {
            // A plain ground: the active PCB's marker is as blue as the highlight.
            painter->fillRect(o.rect, o.palette.base());
            const int uutId = chooser_.UutModel().UutIdOfRow(index.row());
            DrawStateImage(painter, o.rect, kUutColours[chooser_.UutStateImage(uutId)]);
            return;
        }
        QStyledItemDelegate::paint(painter, o, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (!chooser_.tvUutEditing()) return nullptr;
        auto* editor = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        if (!editor) return nullptr;
        open_ = editor;
        const int column = index.column();
        editor->setProperty(kColumnProperty, column);
        if (column == TUutDataSource::kItemDirectory) {
            // Only a folder of the PCBs' root follows the typing; a name
            // that breaks the rule is refused when the edit ends.
            QObject::connect(editor, &QLineEdit::textChanged, editor, [this](const QString& text) {
                if (text.isEmpty() || IsValidName(text)) chooser_.tvUutCol_pathPropertiesEditValueChanged(text);
            });
        }
        if (column == TUutDataSource::kItemDirectory) {
            QAction* browse = editor->addAction(QIcon(), QLineEdit::TrailingPosition);
            browse->setText(QStringLiteral("..."));
            browse->setToolTip(QStringLiteral("Browse"));
            QObject::connect(browse, &QAction::triggered, editor, [this, editor] {
                const QPointer<QLineEdit> alive(editor);
                {
                    const Hold hold(*this, editor);
                    chooser_.acBrowseScriptDirExecute();
                }
                if (alive) emit const_cast<UutDelegate*>(this)->closeEditor(alive, QAbstractItemDelegate::NoHint);
            });
        }
        return editor;
    }

    // The view's own commits (another row focused) come here; a value the
    // editor's keys or focus already settled is not checked again.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || held_) return;
        std::optional<QString> value;
        if (settled_.editor == editor && settled_.typed == line->text())
            value = settled_.stored;
        else
            value = Check(line, index.column());
        settled_ = {};
        if (!value || !model->setData(index, *value, Qt::EditRole)) return;
        if (index.column() == TUutDataSource::kItemName) chooser_.NameStored(index.row());
    }

    // The open editor's value is checked and stored now, as Return does, so
    // that its questions come before a navigator button's own and never
    // behind them. False while it is refused (the editor stays open) or a
    // question about it is open.
    bool Settle() {
        QLineEdit* editor = open_.data();
        if (editor == nullptr || !editor->isVisible()) return true;
        if (held_) return false;
        const QPointer<QLineEdit> alive(editor);
        const QString typed = editor->text();
        const std::optional<QString> value = Check(editor, editor->property(kColumnProperty).toInt());
        if (!alive) return false;
        settled_ = Settled{QPointer<QWidget>(alive.data()), typed, value};
        if (!value) {
            alive->setFocus(Qt::OtherFocusReason);
            return false;
        }
        emit commitData(alive);
        emit closeEditor(alive, QAbstractItemDelegate::SubmitModelCache);
        return true;
    }

protected:
    // Return, Tab and the focus leaving check the value while the editor is
    // still open: a refused value keeps it open, with the typed text, for
    // the user to correct.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (!editor) return QStyledItemDelegate::eventFilter(object, event);
        if (!EndsEditing(event) || FocusStaysInside(editor, event))
            return QStyledItemDelegate::eventFilter(object, event);
        if (held_) return true;
        // The focus leaving after a refusal does not ask again while the
        // text is unchanged; a key does, and so does every way out of the
        // page or the program (Settle).
        if (event->type() == QEvent::FocusOut && settled_.editor == editor && settled_.typed == editor->text() &&
            !settled_.stored)
            return true;
        const QPointer<QLineEdit> alive(editor);
        const QString typed = editor->text();
        const std::optional<QString> value = Check(editor, editor->property(kColumnProperty).toInt());
        if (!alive) return true;
        settled_ = Settled{QPointer<QWidget>(alive.data()), typed, value};
        if (!value) {
            alive->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // Holds an editor while a question about it is open.
    class Hold {
    public:
        Hold(const UutDelegate& delegate, QWidget* editor) : delegate_(delegate) { delegate_.held_ = editor; }
        ~Hold() { delegate_.held_ = nullptr; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        const UutDelegate& delegate_;
    };

    static bool EndsEditing(QEvent* event) {
        if (event->type() == QEvent::FocusOut) return true;
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
    }

    // A focus change within the editor (its own menu) ends nothing.
    static bool FocusStaysInside(QWidget* editor, QEvent* event) {
        if (event->type() != QEvent::FocusOut) return false;
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == editor || editor->isAncestorOf(focus));
    }

    // The name and directory checks with the editor held; a refusal is
    // shown. The value to store (its stored form), or none when refused.
    std::optional<QString> Check(QLineEdit* editor, int column) const {
        const Hold hold(*this, editor);
        QString value = editor->text();
        QString error;
        bool ok = true;
        if (column == TUutDataSource::kItemName)
            ok = chooser_.tvUutCol_uutPropertiesValidate(value, error);
        else if (column == TUutDataSource::kItemDirectory)
            ok = chooser_.tvUutCol_pathPropertiesValidate(value, error);
        if (!ok) {
            ShowError(error);
            return std::nullopt;
        }
        return value;
    }

    TfrChooser& chooser_;
    // The editor a question is open about.
    mutable QPointer<QWidget> held_;
    // The last editor made; null once it is gone.
    mutable QPointer<QLineEdit> open_;
    // The last checked value of an editor: the typed text and what to store
    // (none: refused). Null once that editor is gone.
    struct Settled {
        QPointer<QWidget> editor;
        QString typed;
        std::optional<QString> stored;
    };
    mutable Settled settled_;
};

namespace {

// The state cell of a required head.
class QtxDelegate : public QStyledItemDelegate {
public:
    QtxDelegate(TfrChooser& chooser, QObject* parent) : QStyledItemDelegate(parent), chooser_(chooser) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() != TQtxDataSource::kItemState) return QStyledItemDelegate::paint(painter, option, index);
        const int type = TQtxDataSource::RowType(index.row());
        const bool required =
            index.siblingAtColumn(TQtxDataSource::kItemRequired).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const int image = chooser_.QtxStateImage(type, required);
        if (image != TfrChooser::kNoImage) DrawStateImage(painter, option.rect, kHeadColours[image]);
    }

    // Space ticks the row's box from any cell of the row, not only from the box.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (index.column() != TQtxDataSource::kItemRequired && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Select) {
                const QModelIndex box = index.siblingAtColumn(TQtxDataSource::kItemRequired);
                const bool ticked = box.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                return model->setData(box, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    TfrChooser& chooser_;
};

}  // namespace

TfrChooser::TfrChooser(sqlite3* db, TOptions& options, bool fixtureMode, const TQtxDiscovery::Endpoint& endpoint,
                       INetworkedControllerServices& services, TStation& station, Host host, QWidget* parent)
    : QFrame(parent),
      db_(db),
      options_(options),
      fixtureMode_(fixtureMode),
      services_(services),
      station_(station),
      host_(std::move(host)) {
    setObjectName(QStringLiteral("frChooser"));
    uutSource_ = std::make_unique<TUutDataSource>(db_);
    uutSource_->DropEmptyUnnamedRecords();
    qtxSource_ = std::make_unique<TQtxDataSource>(db_, fixtureMode_, [this] { OnControllersChanged(); });
    uutModel_ = new TUutTableModel(*uutSource_, this);
    tvQtxModel_ = new TQtxTableModel(*qtxSource_, this);

    tvUut_ = new QTableView(this);
    tvUut_->setObjectName(QStringLiteral("tvUut"));
    tvUut_->setModel(uutModel_);
    uutDelegate_ = new UutDelegate(*this, tvUut_);
    tvUut_->setItemDelegate(uutDelegate_);
    // Escape on a new PCB's name takes the PCB back; any other end of its
    // editing keeps it.
    connect(uutDelegate_, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                NewPcbEditorClosed(hint == QAbstractItemDelegate::RevertModelCache);
            });
    tvUut_->setColumnHidden(TUutDataSource::kItemId, true);
    tvUut_->setColumnWidth(TUutDataSource::kItemCanConnect, kImageSize + 8);
    tvUut_->setColumnWidth(TUutDataSource::kItemName, 220);
    tvUut_->horizontalHeader()->setFixedHeight(40);
    tvUut_->horizontalHeader()->setSectionResizeMode(TUutDataSource::kItemDirectory, QHeaderView::Stretch);
    tvUut_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvUut_->setSelectionMode(QAbstractItemView::SingleSelection);
    tvUut_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tvUut_->setSortingEnabled(false);
    // The row headers ("+" / "-") expand a PCB to its required test heads.
    tvUut_->verticalHeader()->setSectionsClickable(true);
    tvUut_->verticalHeader()->setMinimumWidth(kRowHeaderWidth);
    tvUut_->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    connect(tvUut_->verticalHeader(), &QHeaderView::sectionClicked, this,
            &TfrChooser::tvUutDataControllerDetailExpanded);
    connect(tvUut_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) tvUutFocusedRecordChanged(current.row());
            });
    connect(tvUut_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrChooser::tvUutSelectionChanged);
    connect(tvUut_, &QTableView::doubleClicked, this, &TfrChooser::tvUutCellDblClick);
    auto* emptyText = new QLabel(QStringLiteral("<No PCBs to display>"), tvUut_->viewport());
    emptyText->setObjectName(QStringLiteral("EmptyText"));
    emptyText->move(12, 12);
    emptyText->adjustSize();
    const auto showEmptyText = [this, emptyText] { emptyText->setVisible(uutModel_->rowCount() == 0); };
    // Every change of the PCB list reloads the model.
    connect(uutModel_, &QAbstractItemModel::modelReset, emptyText, showEmptyText);
    showEmptyText();

    qtxCaption_ = new QLabel(this);
    qtxCaption_->setObjectName(QStringLiteral("lvQtx"));
    tvQtx_ = new QTableView(this);
    tvQtx_->setObjectName(QStringLiteral("tvQtx"));
    tvQtx_->setModel(tvQtxModel_);
    tvQtx_->setItemDelegate(new QtxDelegate(*this, tvQtx_));
    tvQtx_->setColumnHidden(TQtxDataSource::kItemRow, true);
    tvQtx_->setColumnHidden(TQtxDataSource::kItemType, true);
    tvQtx_->setColumnWidth(TQtxDataSource::kItemRequired, 45);
    tvQtx_->setColumnWidth(TQtxDataSource::kItemState, 30);
    tvQtx_->horizontalHeader()->hide();
    tvQtx_->verticalHeader()->hide();
    tvQtx_->setShowGrid(false);
    tvQtx_->horizontalHeader()->setSectionResizeMode(TQtxDataSource::kItemName, QHeaderView::Stretch);
    tvQtx_->setMaximumHeight(3 * 30 + 6);
    qtxCaption_->hide();
    tvQtx_->hide();

    headsGiven_ = new QLabel(this);
    headsGiven_->setObjectName(QStringLiteral("HeadsGiven"));
    headsGiven_->setTextFormat(Qt::RichText);
    headsGiven_->hide();
    answerWait_.setSingleShot(true);
    connect(&answerWait_, &QTimer::timeout, this, &TfrChooser::AnswerWaitExpired);

    discovery_ = new TQtxDiscovery(fixtureMode_, endpoint, this);
    discovery_->SetPortGate(this);
    discovery_->setObjectName(QStringLiteral("QtxDiscoveryPlaceholder"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvUut_, 3);
    layout->addWidget(qtxCaption_);
    layout->addWidget(tvQtx_);
    layout->addWidget(BuildNavigator());
    layout->addWidget(headsGiven_);
    layout->addWidget(discovery_, 2);

    discovery_->SetOnChange([this] {
        OnControllersChanged();
        return true;
    });
    discovery_->CheckPreviousControllers(false, false, false);
    station_.AddListener(this);

    // The PCB root lies in the one data directory resolved at start-up.
    TScriptDirectory::CreateDirectory(GetPcbRoot());
}

// The engine's threads end before the screens that receive its callbacks;
// the views and models go before the data sources they read.
TfrChooser::~TfrChooser() {
    station_.RemoveListener(this);
    CloseEngine();
    canActivate_.clear();
    delete discovery_;
    delete tvUut_;
    delete tvQtx_;
    delete uutModel_;
    delete tvQtxModel_;
}

QWidget* TfrChooser::BuildNavigator() {
    auto* navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("UutNavigator"));
    auto* layout = new QHBoxLayout(navigator);
    layout->setContentsMargins(2, 2, 2, 2);
    const std::tuple<NavigatorButton, const char*, QString> buttons[] = {
        {kAppend, "+", QStringLiteral("Add new PCB")},      {kDelete, "\u2212", QStringLiteral("Delete PCB")},
        {kEdit, "\u270E", QStringLiteral("Edit PCB")},      {kRefresh, "\u21BB", QStringLiteral("Refresh")},
        {kConnect, "\u25B6", Text(AppText::kActivateHint)}, {kImport, "Import", QStringLiteral("Import PCB")},
        {kExport, "Export", QStringLiteral("Export PCB")},
    };
    for (const auto& [id, glyph, hint] : buttons) {
        auto* button = new QToolButton(navigator);
        button->setObjectName(QStringLiteral("Navigator%1").arg(id));
        button->setText(QString::fromUtf8(glyph));
        button->setToolTip(hint);
        connect(button, &QToolButton::clicked, this, [this, id = id] { tvUutNavigatorButtonsButtonClick(id); });
        layout->addWidget(button);
        navigator_[id] = button;
    }
    navigator_[kConnect]->setEnabled(false);
    navigator_[kExport]->setEnabled(false);
    layout->addStretch();
    return navigator;
}

QToolButton* TfrChooser::NavigatorTool(NavigatorButton button) const { return navigator_.at(button); }

QString TfrChooser::GetPcbRoot() const { return QString::fromStdString(options_.DataDir()) + QStringLiteral("/PCBs"); }

bool TfrChooser::HasControllerOfType(int typeCode) const { return discovery_->HasBoardOfType(typeCode); }

bool TfrChooser::LocalPortsFree() const { return station_.LocalPortsFree(); }

bool TfrChooser::MayRefresh() { return Granted(station_.MayUseHardware()); }

int TfrChooser::FocusedRow() const { return tvUut_->currentIndex().isValid() ? tvUut_->currentIndex().row() : -1; }

int TfrChooser::FocusedUutId() const { return uutModel_->UutIdOfRow(FocusedRow()); }

QString TfrChooser::DirectoryOf(int uutId) {
    return CellText(uutSource_->GetValue(uutId, TUutDataSource::kItemDirectory));
}

QString TfrChooser::NameOf(int uutId) { return CellText(uutSource_->GetValue(uutId, TUutDataSource::kItemName)); }

bool TfrChooser::CanActivatePcb(int uutId) { return canActivate_.try_emplace(uutId, false).first->second; }

void TfrChooser::SetConnectButton(bool showActivate, bool enabled) {
    connectShowsActivate_ = showActivate;
    QToolButton* connect = navigator_.at(kConnect);
    connect->setText(showActivate ? QStringLiteral("\u25B6") : QStringLiteral("\u25A0"));
    connect->setToolTip(Text(showActivate ? AppText::kActivateHint : AppText::kDeactivateHint));
    connect->setEnabled(enabled);
}

void TfrChooser::SetEditAndDelete(bool enabled) {
    navigator_.at(kEdit)->setEnabled(enabled);
    navigator_.at(kDelete)->setEnabled(enabled);
}

void TfrChooser::SetActivePcb(const QString& name, const QString& directory) {
    station_.SetActivePcb({name, directory, false});
}

void TfrChooser::WriteActiveUut(int id) { options_.WriteRegistryString("ActiveUut", std::to_string(id)); }

void TfrChooser::OnControllersChanged() {
    const ControllerConfiguration present = discovery_->BuildConfiguration(false);
    for (int row = 0; row < uutModel_->rowCount(); ++row) {
        const int uutId = uutModel_->UutIdOfRow(row);
        canActivate_[uutId] = CanActivate(qtxSource_->GetRequiredTypes(uutId), present);
    }
    tvUut_->viewport()->update();
    tvQtx_->viewport()->update();
    if (FocusedRow() < 0) return;
    navigator_.at(kConnect)->setEnabled(!connectShowsActivate_ || CanActivatePcb(FocusedUutId()));
}

void TfrChooser::UpdateConnectButton() {
    discovery_->RefreshKeepingConfiguration();
    if (FocusedRow() >= 0 && connectShowsActivate_) navigator_.at(kConnect)->setEnabled(CanActivatePcb(FocusedUutId()));
    station_.ReportControllersChanged();
}

void TfrChooser::tvUutNavigatorButtonsButtonClick(int button) {
    // A name or directory being typed is settled first: its check's
    // questions must not come up over the button's own box.
    if (!uutDelegate_->Settle()) return;
    switch (button) {
    case kAppend: {
        editingAllowed_ = true;
        editedRow_ = -2;
        const int uutId = uutModel_->AppendPcb();
        if (uutId == 0) return;
        newUutId_ = uutId;
        const int row = uutModel_->RowOfUut(uutId);
        FocusRow(row);
        tvUut_->edit(uutModel_->index(row, TUutDataSource::kItemName));
        break;
    }
    case kDelete: DeleteFocusedPcb(); break;
    case kEdit:
        editingAllowed_ = true;
        editedRow_ = FocusedRow();
        if (editedRow_ >= 0) tvUut_->edit(uutModel_->index(editedRow_, TUutDataSource::kItemName));
        break;
    case kRefresh:
        if (Granted(station_.MayUseHardware())) UpdateConnectButton();
        break;
    case kConnect: ConnectToggle(); break;
    case kImport:
        acImportExecute();
        UpdateConnectButton();
        break;
    case kExport: acExportExecute(); break;
    default: break;
    }
}

bool TfrChooser::SettleTypedValue() { return uutDelegate_->Settle(); }

void TfrChooser::DeleteFocusedPcb() {
    const int uutId = FocusedUutId();
    if (uutId == -1 || uutId == activeUutId_) return;
    if (PromptService::Current().Show(PromptService::Icon::Question, QString(), QStringLiteral("Delete record?"),
                                      PromptService::Buttons::YesNo) != PromptService::Answer::Yes)
        return;
    // The screens showing it may hold an unsaved script: they ask first.
    if (!station_.LetGoOfPcb(NameOf(uutId))) return;
    DropPcb(uutId);
}

void TfrChooser::NewPcbEditorClosed(bool reverted) {
    const int uutId = std::exchange(newUutId_, -1);
    if (reverted && uutId != -1) DropPcb(uutId);
}

void TfrChooser::TakeBackUnnamedPcb() {
    const int uutId = std::exchange(newUutId_, -1);
    if (uutId != -1 && NameOf(uutId).isEmpty()) DropPcb(uutId);
}

// A PCB's id may be given to the next new one: nothing of the deleted PCB
// may stay attached to it, and no screen may go on showing it.
void TfrChooser::DropPcb(int uutId) {
    if (!uutModel_->DeletePcb(uutModel_->RowOfUut(uutId))) return;
    canActivate_.erase(uutId);
    if (ExpandedPcbId() == uutId) ShowHeadsOf(-1);
    // While none is active the screens show the focused PCB, which was the
    // deleted one whatever name they were last given: they follow the focus.
    if (activeUutId_ == -1) ShowFocusedPcb();
    OnControllersChanged();
}

void TfrChooser::ShowFocusedPcb() {
    const int uutId = FocusedUutId();
    if (uutId == -1)
        SetActivePcb({}, {});
    else
        SetActivePcb(NameOf(uutId), DirectoryOf(uutId));
}

void TfrChooser::FocusRow(int row) {
    if (row < 0) return;
    tvUut_->setCurrentIndex(uutModel_->index(row, TUutDataSource::kItemName));
}

void TfrChooser::ConnectToggle() {
    const int uutId = FocusedUutId();
    if (uutId == -1 || !AgreeToCloseEngine(station_)) return;
    if (uutId == activeUutId_) {
        Deactivate();
        SetEditAndDelete(true);
    } else {
        Activate({});
        SetEditAndDelete(false);
        editingAllowed_ = false;
    }
    tvUut_->viewport()->update();
}

void TfrChooser::tvUutCellDblClick() { ConnectToggle(); }

bool TfrChooser::Activate(const std::vector<int>& types, std::function<void()> onFirstPlaced) {
    int uutId = -1;
    std::vector<int> required = types;
    if (types.empty()) {
        uutId = FocusedUutId();
        if (uutId == -1) return false;
        required = qtxSource_->GetRequiredTypes(uutId);
    }
    discovery_->ClearChoice();
    for (int type : required) discovery_->SelectFreeBoardOfType(type);
    const ControllerConfiguration configuration = discovery_->BuildConfiguration(true);

    CloseEngine();
    ShowGivenHeads(required, configuration);
    if (configuration.count >= 1) {
        station_.OpenEngine(configuration.entries.data(), std::move(onFirstPlaced));
        if (station_.Engine()) {
            answerWait_.start(kAnswerWaitMs);
            discovery_->SetHeldByEngine(configuration);
        }
        const TesterConfigEntry& first = configuration.entries.front();
        if (first.connectionKind == ConnectionNetwork && !discovery_->IsStandalone()) {
            if (IControllerConfigurator* configurator = services_.Configurator())
                configurator->RequestConfiguration(QString::fromStdU16String(first.name));
            const QString server = QString::fromStdU16String(first.usbServerName);
            if (!server.isEmpty()) station_.AttachUsbServer(services_.AttachUsbServer(server));
        }
    }

    activeUutId_ = uutId;
    if (activeUutId_ == -1) {
        activeUutName_.clear();
        SetActivePcb({}, {});
        WriteActiveUut(-1);
        return !types.empty();
    }
    activeUutName_ = NameOf(uutId);
    station_.PcbActivated({activeUutName_, DirectoryOf(uutId), false});
    WriteActiveUut(uutId);
    SetConnectButton(false, true);
    ShowHeadsOf(-1);
    return true;
}

void TfrChooser::CloseEngine() {
    answerWait_.stop();
    answerWaitOver_ = false;
    givenHeads_.clear();
    RenderGivenHeads();
    station_.CloseEngine();
    discovery_->SetHeldByEngine({});
}

void TfrChooser::ShowGivenHeads(const std::vector<int>& types, const ControllerConfiguration& configuration) {
    givenHeads_.clear();
    for (int type : types) {
        GivenHead head{type, {}, {}, false};
        for (int32_t i = 0; i < configuration.count; ++i) {
            const TesterConfigEntry& entry = configuration.entries[static_cast<size_t>(i)];
            if (entry.boardType != type) continue;
            head.name = QString::fromStdU16String(entry.name);
            const QString address = QString::fromStdU16String(entry.address);
            head.connection = address.startsWith(QStringLiteral("VEL")) ? QStringLiteral("USB") : address;
            break;
        }
        givenHeads_.push_back(head);
    }
    RenderGivenHeads();
}

// A given head that has not answered by now is named, and named no more
// once it answers; a required type that no free board was listed for
// stays named.
void TfrChooser::AnswerWaitExpired() {
    answerWait_.stop();
    answerWaitOver_ = true;
    MarkSilentHeads();
}

void TfrChooser::EngineStatusChanged() {
    if (answerWaitOver_) MarkSilentHeads();
}

void TfrChooser::MarkSilentHeads() {
    IEngineBinding* engine = station_.Engine();
    if (!engine) return;
    bool changed = false;
    for (GivenHead& head : givenHeads_) {
        if (head.name.isEmpty()) continue;
        const bool answered =
            TQtxDiscovery::IsJigboxType(head.type) ? station_.HeadConnected(head.type) : engine->Connected();
        changed = changed || head.silent == answered;
        head.silent = !answered;
    }
    if (changed) RenderGivenHeads();
}

void TfrChooser::RenderGivenHeads() {
    QStringList lines;
    for (const GivenHead& head : givenHeads_) {
        const QByteArray type = discovery_->BoardTypeText(head.type).toUtf8();
        const QByteArray name = head.name.toUtf8();
        const QByteArray connection = head.connection.toUtf8();
        const bool fault = head.name.isEmpty() || head.silent;
        const std::string text = head.name.isEmpty()
                                     ? AppStrings().Format(AppText::kNoFreeHead, type.constData())
                                     : AppStrings().Format(head.silent ? AppText::kHeadSilent : AppText::kHeadGiven,
                                                           type.constData(), name.constData(), connection.constData());
        lines << QStringLiteral("<span style=\"color:%1\">%2</span>")
                     .arg(fault ? kFaultColour.name() : QStringLiteral("black"),
                          QString::fromStdString(text).toHtmlEscaped());
    }
    headsGiven_->setText(lines.join(QStringLiteral("<br>")));
    headsGiven_->setVisible(!lines.isEmpty());
}

void TfrChooser::Deactivate() {
    discovery_->ClearChoice();
    CloseEngine();
    activeUutId_ = -1;
    activeUutName_.clear();
    discovery_->RefreshKeepingConfiguration();
    station_.Deactivate();
    SetConnectButton(true, navigator_.at(kConnect)->isEnabled());
}

void TfrChooser::tvUutFocusedRecordChanged(int row) {
    station_.ReportControllersChanged();
    navigator_.at(kExport)->setEnabled(row >= 0);
    const int uutId = uutModel_->UutIdOfRow(row);
    const QString directory = DirectoryOf(uutId);
    const QString name = NameOf(uutId);
    if (!CanActivatePcb(uutId) || directory.isEmpty()) {
        SetConnectButton(true, false);
        SetEditAndDelete(true);
    } else if (uutId == activeUutId_) {
        SetConnectButton(false, true);
        SetEditAndDelete(false);
        editingAllowed_ = false;
    } else {
        SetConnectButton(true, true);
        SetEditAndDelete(true);
    }
    // The editor works in the focused PCB's directory while none is active.
    if (activeUutId_ == -1) SetActivePcb(name, directory);
    if (editedRow_ == -2) {
        if (row == 0) editedRow_ = 0;
    } else if (row != editedRow_) {
        editingAllowed_ = false;
    }
    tvUut_->viewport()->update();
}

void TfrChooser::tvUutDataControllerDetailExpanded(int row) {
    const int uutId = uutModel_->UutIdOfRow(row);
    // One PCB at a time; the active PCB's required heads cannot be changed,
    // and a PCB not yet named has no row for its heads to belong to.
    const bool expand =
        uutId != -1 && uutId != tvQtxModel_->UutId() && uutId != activeUutId_ && !uutSource_->IsUnstored(uutId);
    if (uutId != -1 && uutId == activeUutId_)
        PromptService::Current().Show(PromptService::Icon::Information, QString(), Text(AppText::kActiveHeadsFixed),
                                      PromptService::Buttons::Ok);
    ShowHeadsOf(expand ? uutId : -1);
}

void TfrChooser::ShowHeadsOf(int uutId) {
    const bool expand = uutId != -1;
    tvQtxModel_->SetUut(uutId);
    uutModel_->SetExpandedUut(uutId);
    qtxCaption_->setText(
        expand ? NameOf(uutId) + QStringLiteral(": ") +
                     tvQtxModel_->headerData(TQtxDataSource::kItemName, Qt::Horizontal, Qt::DisplayRole).toString()
               : QString());
    qtxCaption_->setVisible(expand);
    tvQtx_->setVisible(expand);
}

void TfrChooser::tvUutSelectionChanged() {
    if (host_.setEditorEnabled) host_.setEditorEnabled(true);
    // The deciphered self-test script must not outlive its run.
    std::error_code ignored;
    std::filesystem::remove(options_.DataDir() + "/PCBs/SelfTest/SelfTest.tdl", ignored);
}

bool TfrChooser::tvUutCol_uutPropertiesValidate(const QString& value, QString& error) {
    // The name also names the PCB's folder, log file and archive; an empty
    // one names none of them. A new PCB is named by the rule; a stored name
    // left as it was (an older database's) is no name typed.
    const int uutId = FocusedUutId();
    const bool typed = value != NameOf(uutId) || uutId == newUutId_ || uutSource_->IsUnstored(uutId);
    if (typed && !IsValidName(value)) {
        error = TypedNameRefusal(NamedThing::kPcb, value, NameFaultOf(value));
        return false;
    }
    if (value != NameOf(uutId) && uutSource_->FindUutId(value.toStdString()) >= 0) {
        error = Text(AppText::kNameInUse);
        return false;
    }
    if (!DirectoryOf(uutId).isEmpty() || value.isEmpty() || !AskYesNo(AppText::kCreateDefaultDirectory)) return true;
    const TScriptDirectory directories(GetPcbRoot());
    const QString path = directories.FullPath(value);
    const bool made = !DirectoryExists(path);
    if (made) {
        if (!TScriptDirectory::CreateDirectory(path)) {
            ShowErrorMessage(AppText::kCannotCreateDirectory, CannotCreateText(path));
            return true;
        }
    } else if (!AskYesNo(AppText::kDirectoryExists)) {
        return true;
    }
    // Through the model, so the directory cell shows the new value at once; the
    // screens follow once the name is stored (NameStored).
    if (!uutModel_->setData(uutModel_->index(uutModel_->RowOfUut(uutId), TUutDataSource::kItemDirectory),
                            directories.StoredForm(path), Qt::EditRole)) {
        std::error_code ignored;
        if (made) std::filesystem::remove(path.toStdString(), ignored);
        error = Text(AppText::kCannotMoveDirectory);
        return false;
    }
    return true;
}

void TfrChooser::NameStored(int row) {
    if (activeUutId_ != -1 || row != FocusedRow()) return;
    const int uutId = uutModel_->UutIdOfRow(row);
    SetActivePcb(NameOf(uutId), DirectoryOf(uutId));
}

bool TfrChooser::tvUutCol_pathPropertiesValidate(QString& value, QString& error) {
    if (!value.isEmpty() && !IsValidName(value)) {
        error = TypedNameRefusal(NamedThing::kScriptDirectory, value, NameFaultOf(value));
        return false;
    }
    const TScriptDirectory directories(GetPcbRoot());
    const TScriptDirectory::MoveResult moved = directories.MoveScriptDirectory(DirectoryOf(FocusedUutId()), value);
    if (!moved.ok) {
        error = moved.error;
        return false;
    }
    value = moved.stored;
    // The row is written with the move: a refused write moves nothing.
    if (!uutSource_->SetValue(FocusedUutId(), TUutDataSource::kItemDirectory, value.toStdString())) {
        TScriptDirectory::Undo(moved);
        error = Text(AppText::kCannotMoveDirectory);
        return false;
    }
    FolderMoved(moved);
    const QString path = directories.FullPath(value);
    if (!value.isEmpty() && !DirectoryExists(path) && AskYesNo(AppText::kDirectoryMissing) &&
        !TScriptDirectory::CreateDirectory(path))
        ShowErrorMessage(AppText::kCannotCreateDirectory, CannotCreateText(path));
    return true;
}

// A script open from the folder goes with it, so its Save lands in the moved folder.
void TfrChooser::FolderMoved(const TScriptDirectory::MoveResult& moved) {
    if (!moved.movedFrom.isEmpty()) station_.PcbFolderMoved(moved.movedFrom, moved.movedTo);
}

void TfrChooser::tvUutCol_pathPropertiesEditValueChanged(const QString& text) {
    SetActivePcb(NameOf(FocusedUutId()), text);
}

void TfrChooser::acBrowseScriptDirExecute() {
    const int uutId = FocusedUutId();
    if (uutId == -1 || !host_.files) return;
    const TScriptDirectory directories(GetPcbRoot());
    const QString old = DirectoryOf(uutId);
    const QString chosen = host_.files->ChooseDirectory(Text(AppText::kBrowseCaption),
                                                        old.isEmpty() ? GetPcbRoot() : directories.FullPath(old));
    if (!chosen.isEmpty()) {
        const TScriptDirectory::MoveResult moved = directories.MoveScriptDirectory(old, chosen);
        if (!moved.ok) {
            ShowError(moved.error);
        } else if (!uutModel_->setData(uutModel_->index(FocusedRow(), TUutDataSource::kItemDirectory), moved.stored,
                                       Qt::EditRole)) {
            TScriptDirectory::Undo(moved);
            ShowError(Text(AppText::kCannotMoveDirectory));
        } else {
            FolderMoved(moved);
        }
    }
    if (window()) window()->activateWindow();
}

int TfrChooser::UutStateImage(int uutId) {
    if (uutId != -1 && uutId == activeUutId_) return kImageActive;
    return CanActivatePcb(uutId) ? kImageAvailable : kImageUnavailable;
}

int TfrChooser::QtxStateImage(int typeCode, bool required) const {
    const bool present = discovery_->HasBoardOfType(typeCode);
    if (present) return required ? kHeadPresent : kHeadNotRequired;
    return required ? kHeadMissing : kNoImage;
}

void TfrChooser::acExportExecute() {
    const int uutId = FocusedUutId();
    if (uutId <= 0 || !host_.files) return;
    TPcbExport(db_, GetPcbRoot().toStdString()).Run(uutId, [this](const std::string& suggested) {
        QString path =
            host_.files->ChooseSaveFile(QStringLiteral("Export PCB"), QString::fromStdString(suggested), kExportFilter);
        // The export file is a ZIP archive: a name without extension gets it.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".zip");
        return path.toStdString();
    });
}

void TfrChooser::acImportExecute() {
    if (!host_.files) return;
    const QString path = host_.files->ChooseOpenFile(QStringLiteral("Import PCB"), QString(), kExportFilter);
    if (path.isEmpty()) return;
    if (!TPcbImport(db_, GetPcbRoot().toStdString()).Run(path.toStdString())) return;
    uutModel_->Reload();
    OnControllersChanged();
}
