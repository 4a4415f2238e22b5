/*
 * Lists the test controllers found over the network and on local ports in a table, and lets the
 * user choose none, standalone, or rows from the list. A receiver thread feeds the board
 * collection boards_ from datagrams, a one-second timer calls its Tick, and a local scan adds
 * boards found on ports, either directly or on the worker of a progress dialog. Refresh ties these
 * together: it records the names to keep selected, scans, rebuilds every row from boards_,
 * reselects those names and sets the radio buttons. BuildConfiguration turns the current choice
 * and row names into configuration_.
 */
#include "controllers/QtxDiscoveryFrame.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/AppStrings.h"
#include "base/PromptService.h"
#include "controllers/discovery/DiscoveryReceiver.h"
#include "controllers/discovery/HeadChoice.h"
#include "controllers/discovery/LocalScan.h"
#include "controllers/discovery/PortGate.h"
#include "platform/Text.h"
#include "widgets/ProgressForm.h"

namespace {

// Side in pixels of each state image; the image column is made 8 pixels wider than this.
constexpr int kImageSize = 24;
constexpr int kHeaderHeight = 40;
// The Type cell keeps the board's connection kind.
constexpr int kConnectionKindRole = Qt::UserRole;

QString Text(AppText resource) { return QString::fromUtf8(AppStrings().Text(resource)); }
QString FromU16(const std::u16string& text) { return QString::fromStdU16String(text); }

// A non-null model gives the text in every mode; a null model makes the text depend on
// fixtureMode_, taking the test-head text in fixture mode and the jigbox text otherwise.
struct TypeText {
    int code;
    const char* model;
    AppText testHeadText;  // kNone: the model name in both modes
    AppText jigboxText;
};

// This frame's own names of the board types.
constexpr TypeText kTypeTexts[] = {
    {1, "QTX80B", AppText::kNone, AppText::kNone},
    {2, "VEL1", AppText::kNone, AppText::kNone},
    {3, "QTX50", AppText::kNone, AppText::kNone},
    {4, "QTX60", AppText::kNone, AppText::kNone},
    {5, "QTX80E", AppText::kNone, AppText::kNone},
    {7, "QTX80U", AppText::kNone, AppText::kNone},
    {8, nullptr, AppText::kTestHeadT1, AppText::kJigboxType1},
    {9, nullptr, AppText::kTestHeadT2, AppText::kJigboxType2},
    {10, nullptr, AppText::kTestHeadT3, AppText::kJigboxType3},
};

// The state images: 0 occupied, 1 selected.
QPixmap StateImage(int image) {
    // A transparent 24×24 pixmap with a 14-pixel disc at offset 5, which leaves 5 pixels on each
    // side and so centres it; red for image 0, green for image 1.
    QPixmap pixmap(kImageSize, kImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(image == 0 ? QColor(0xC0, 0x39, 0x2B) : QColor(0x27, 0xAE, 0x60));
    painter.drawEllipse(QRectF(5, 5, 14, 14));
    return pixmap;
}

// The image cell: image 1 on a selected row, else image 0 when the board is
// occupied by someone, else nothing.
class StateImageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell is painted with the base colour first, so no selection highlight or text shows in
    // this column. A row counts as occupied when its Occupied cell is non-empty; selection wins,
    // so a selected occupied row shows the green image.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->fillRect(option.rect, option.palette.base());
        const bool selected = option.state & QStyle::State_Selected;
        const bool occupied = !index.siblingAtColumn(TQtxDiscovery::kColOccupied).data().toString().isEmpty();
        if (!selected && !occupied) return;
        const QPixmap& image = selected ? images_[1] : images_[0];
        // Centres the image in the cell: a 24-pixel image in a cell centred at (40, 20) is drawn
        // from (28, 8).
        const QPoint corner = option.rect.center() - QPoint(image.width() / 2, image.height() / 2);
        painter->drawPixmap(corner, image);
    }

private:
    // Both images are built once per delegate rather than on every paint.
    QPixmap images_[2] = {StateImage(0), StateImage(1)};
};

// Items are enabled and selectable but carry no editable flag, so cells cannot be edited.
QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

TQtxDiscovery::TQtxDiscovery(bool fixtureMode, const Endpoint& endpoint, QWidget* parent)
    : QFrame(parent), fixtureMode_(fixtureMode) {
    setObjectName(QStringLiteral("QtxDiscovery"));
    tvQtx_ = new QTableWidget(0, kColumnCount, this);
    tvQtx_->setObjectName(QStringLiteral("tvQtx"));
    tvQtx_->setHorizontalHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Type"),
                                       QStringLiteral("Connection"), QStringLiteral("Location / description"),
                                       QStringLiteral("Occupied by"), QString()});
    // The hidden column keeps the numeric type code as text; HasBoardOfType and
    // SelectFreeBoardOfType read it back with toInt.
    tvQtx_->setColumnHidden(kColTypeId, true);
    tvQtx_->setColumnWidth(kColImage, kImageSize + 8);
    tvQtx_->horizontalHeader()->setFixedHeight(kHeaderHeight);
    tvQtx_->horizontalHeader()->setSectionResizeMode(kColLocation, QHeaderView::Stretch);
    tvQtx_->verticalHeader()->hide();
    tvQtx_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvQtx_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // In this mode a click toggles its row without needing a modifier key, so several controllers
    // can be picked.
    tvQtx_->setSelectionMode(QAbstractItemView::MultiSelection);
    tvQtx_->setFocusPolicy(Qt::NoFocus);
    tvQtx_->setItemDelegateForColumn(kColImage, new StateImageDelegate(tvQtx_));
    // The label sits on the viewport's top-left corner; FillGrid shows it only when there are no
    // boards.
    emptyText_ = new QLabel(QStringLiteral("<No Test Controllers to display>"), tvQtx_->viewport());
    emptyText_->setObjectName(QStringLiteral("EmptyText"));
    emptyText_->move(12, 12);
    emptyText_->adjustSize();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuildButtonPanel());
    layout->addWidget(tvQtx_, 1);
    layout->addWidget(BuildNavigator());

    removalTimer_.setObjectName(QStringLiteral("RemovalTimer"));
    // Every second the timer calls boards_.Tick through RemovalTimerTimer.
    removalTimer_.setInterval(1000);
    connect(&removalTimer_, &QTimer::timeout, this, &TQtxDiscovery::RemovalTimerTimer);
    removalTimer_.start();

    // Errors of the receiver thread are shown on the GUI thread; a message
    // queued for a frame that is gone is dropped by Qt.
    TDiscoveryReceiver::Handlers handlers;
    // Called on the receiver thread; the text is captured by value as a QString, so the queued
    // call does not depend on `text` after this handler returns.
    handlers.onError = [this](const std::string& text) {
        QMetaObject::invokeMethod(
            this, [this, message = QString::fromStdString(text)] { ShowReceiverError(message); }, Qt::QueuedConnection);
    };
    handlers.onDatagram = endpoint.onDatagram;
    // The receiver is given boards_, the same collection FillGrid reads and the local scan is
    // given.
    receiver_ = std::make_unique<TDiscoveryReceiver>(boards_, std::move(handlers));
    // Without the socket, discovery over the network stays off quietly.
    receiver_->Open(endpoint.port, endpoint.bindAddress);
    // As in ClearChoice, configuration_ starts with one default entry.
    configuration_.entries.push_back(TesterConfigEntry{});
}

// The receiver goes first, so no pass over the table is running when the
// table goes.
TQtxDiscovery::~TQtxDiscovery() { receiver_.reset(); }

// The panel starts hidden and only CheckPreviousControllers shows it; ConfBtn starts hidden and
// disabled, and each Refresh disables it again.
QWidget* TQtxDiscovery::BuildButtonPanel() {
    ButtonPanel = new QWidget(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->setAutoFillBackground(true);
    QPalette white = ButtonPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    ButtonPanel->setPalette(white);
    NoneBtn = new QRadioButton(QStringLiteral("None"), ButtonPanel);
    StandaloneBtn = new QRadioButton(QStringLiteral("Standalone"), ButtonPanel);
    ListBtn = new QRadioButton(QStringLiteral("From list"), ButtonPanel);
    ConfBtn = new QPushButton(QStringLiteral("Configure"), ButtonPanel);
    RefreshBtn = new QPushButton(QStringLiteral("Refresh"), ButtonPanel);
    AllComPorts = new QCheckBox(QStringLiteral("All COM ports"), ButtonPanel);
    NoneBtn->setObjectName(QStringLiteral("NoneBtn"));
    StandaloneBtn->setObjectName(QStringLiteral("StandaloneBtn"));
    ListBtn->setObjectName(QStringLiteral("ListBtn"));
    ConfBtn->setObjectName(QStringLiteral("ConfBtn"));
    RefreshBtn->setObjectName(QStringLiteral("RefreshBtn"));
    AllComPorts->setObjectName(QStringLiteral("AllComPorts"));
    ConfBtn->setVisible(false);
    ConfBtn->setEnabled(false);
    NoneBtn->setChecked(true);
    connect(RefreshBtn, &QPushButton::clicked, this, &TQtxDiscovery::RefreshBtnClick);
    // Toggling the check box re-runs the refresh, since its state decides whether the scan is
    // direct.
    connect(AllComPorts, &QCheckBox::clicked, this, &TQtxDiscovery::RefreshBtnClick);

    auto* layout = new QHBoxLayout(ButtonPanel);
    for (QWidget* w : std::initializer_list<QWidget*>{NoneBtn, StandaloneBtn, ListBtn, ConfBtn}) layout->addWidget(w);
    layout->addStretch();
    layout->addWidget(AllComPorts);
    layout->addWidget(RefreshBtn);
    ButtonPanel->hide();
    return ButtonPanel;
}

// The navigator's refresh goes through RefreshBtnClick as well, so the port gate applies to it
// too; the second tool button stays disabled.
QWidget* TQtxDiscovery::BuildNavigator() {
    auto* navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("QtxNavigator"));
    auto* layout = new QHBoxLayout(navigator);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* refresh = new QToolButton(navigator);
    refresh->setObjectName(QStringLiteral("NavigatorRefresh"));
    refresh->setText(QStringLiteral("\u21BB"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, &TQtxDiscovery::RefreshBtnClick);
    auto* custom = new QToolButton(navigator);
    custom->setObjectName(QStringLiteral("NavigatorCustom"));
    custom->setEnabled(false);
    layout->addWidget(refresh);
    layout->addWidget(custom);
    layout->addStretch();
    return navigator;
}

// 0 when there is no receiver.
uint16_t TQtxDiscovery::DiscoveryPort() const { return receiver_ ? receiver_->Port() : 0; }

// E.g. code 3 gives "QTX50"; code 8 gives kTestHeadT1 text in fixture mode and kJigboxType1 text
// otherwise; code 6 is not listed and gives kUnknownBoard.
QString TQtxDiscovery::BoardTypeText(int typeCode) const {
    for (const TypeText& t : kTypeTexts) {
        if (t.code != typeCode) continue;
        if (t.model) return QString::fromLatin1(t.model);
        return Text(fixtureMode_ ? t.testHeadText : t.jigboxText);
    }
    return Text(AppText::kUnknownBoard);
}

// Codes 8 to 10 are exactly the table entries without a model name.
bool TQtxDiscovery::IsJigboxType(int typeCode) { return typeCode >= 8 && typeCode <= 10; }

bool TQtxDiscovery::IsStandalone() const { return StandaloneBtn->isChecked(); }

// From list is reported whenever neither None nor Standalone is checked.
ControllerChoice TQtxDiscovery::Choice() const {
    if (NoneBtn->isChecked()) return ControllerChoice::None;
    if (StandaloneBtn->isChecked()) return ControllerChoice::Standalone;
    return ControllerChoice::FromList;
}

QString TQtxDiscovery::AddressOfBoard(const QString& name) const {
    return FromU16(::AddressOfBoard(boards_, name.toStdU16String()));
}

// Relies on every row having a type-id item, which FillGrid sets for each row.
bool TQtxDiscovery::HasBoardOfType(int typeCode) const {
    for (int row = 0; row < tvQtx_->rowCount(); ++row)
        if (tvQtx_->item(row, kColTypeId)->text().toInt() == typeCode) return true;
    return false;
}

// With no gate, or a gate that allows it, refreshes keeping the selection, the scan mode following
// the All COM ports box.
void TQtxDiscovery::RefreshBtnClick() {
    if (!portGate_ || portGate_->MayRefresh()) Refresh(true, false);
}

void TQtxDiscovery::RemovalTimerTimer() { boards_.Tick(); }

// The configuration is taken from the rows selected before the refresh rebuilds the grid and its
// selection.
void TQtxDiscovery::RefreshKeepingConfiguration() {
    BuildConfiguration(true);
    Refresh(true, false);
}

void TQtxDiscovery::ClearChoice() {
    configuration_ = {};
    configuration_.entries.push_back(TesterConfigEntry{});
    tvQtx_->clearSelection();
    NoneBtn->setChecked(true);
    ColourChoiceButtons();
}

// Each row becomes a type code, connection kind and occupied flag; ChooseFreeBoard returns a row
// or a negative value for none. The found row is added to any existing selection and From list is
// checked.
void TQtxDiscovery::SelectFreeBoardOfType(int typeCode) {
    std::vector<ListedBoard> rows;
    for (int row = 0; row < tvQtx_->rowCount(); ++row)
        rows.push_back({tvQtx_->item(row, kColTypeId)->text().toInt(),
                        tvQtx_->item(row, kColType)->data(kConnectionKindRole).toInt(),
                        !tvQtx_->item(row, kColOccupied)->text().isEmpty()});
    const int row = ChooseFreeBoard(rows, typeCode);
    if (row < 0) return;
    tvQtx_->selectionModel()->select(tvQtx_->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ListBtn->setChecked(true);
    ColourChoiceButtons();
}

// Selected rows are sorted, so names come in table order whatever order the rows were selected in.
std::vector<std::u16string> TQtxDiscovery::RowNames(bool selectedRowsOnly) const {
    std::vector<int> rows;
    if (selectedRowsOnly) {
        for (const QModelIndex& index : tvQtx_->selectionModel()->selectedRows()) rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
    } else {
        for (int row = 0; row < tvQtx_->rowCount(); ++row) rows.push_back(row);
    }
    std::vector<std::u16string> names;
    for (int row : rows) names.push_back(tvQtx_->item(row, kColName)->text().toStdU16String());
    return names;
}

const ControllerConfiguration& TQtxDiscovery::BuildConfiguration(bool selectedRowsOnly) {
    configuration_ = BuildControllerConfiguration(Choice(), selectedRowsOnly, RowNames(selectedRowsOnly), boards_);
    return configuration_;
}

// Gives the values SetChoiceButtons reads back: the None word, the standalone name, or the names
// of the selected rows.
QStringList TQtxDiscovery::NamesToSelect(bool keepSelection) const {
    QStringList names;
    // The controllers of a previous session are not kept, so a refresh that
    // starts afresh selects nothing.
    if (!keepSelection) return names;
    if (NoneBtn->isChecked())
        names << Text(AppText::kNoneWord);
    else if (StandaloneBtn->isChecked())
        names << FromU16(StandaloneName());
    else
        for (const std::u16string& name : RowNames(true)) names << FromU16(name);
    return names;
}

// The grid is emptied first so no old items or selection remain, then filled from the vector
// Boards returns, so the row count and the rows come from the same list.
void TQtxDiscovery::FillGrid(const QStringList& select) {
    tvQtx_->clearSelection();
    tvQtx_->setRowCount(0);
    const std::vector<DiscoveredBoard> boards = boards_.Boards();
    tvQtx_->setRowCount(static_cast<int>(boards.size()));
    for (int row = 0; row < static_cast<int>(boards.size()); ++row) {
        const DiscoveredBoard& b = boards[static_cast<size_t>(row)];
        const QString address = FromU16(b.address);
        tvQtx_->setItem(row, kColImage, Cell({}));
        tvQtx_->setItem(row, kColName, Cell(FromU16(b.name)));
        tvQtx_->setItem(row, kColType, Cell(BoardTypeText(b.typeCode)));
        tvQtx_->item(row, kColType)->setData(kConnectionKindRole, b.connectionKind);
        // An address starting with "VEL" is shown as "USB"; any other address is shown as it is.
        tvQtx_->setItem(row, kColConnection,
                        Cell(address.startsWith(QStringLiteral("VEL")) ? QStringLiteral("USB") : address));
        tvQtx_->setItem(row, kColLocation, Cell(FromU16(b.location)));
        // A free board gets an empty cell, which the image delegate and SelectFreeBoardOfType read
        // as not occupied.
        tvQtx_->setItem(row, kColOccupied, Cell(b.occupied ? FromU16(b.occupiedBy) : QString()));
        tvQtx_->setItem(row, kColTypeId, Cell(QString::number(b.typeCode)));
        // Selection goes by name, so every row with a listed name is selected, duplicates
        // included.
        if (select.contains(FromU16(b.name)))
            tvQtx_->selectionModel()->select(tvQtx_->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    emptyText_->setVisible(boards.empty());
}

// From list is checked first and then replaced where needed, as checking another button in the
// panel unchecks it. E.g. an empty list or just the None word gives None, just the standalone name
// gives Standalone, and any other list stays on From list.
void TQtxDiscovery::SetChoiceButtons(const QStringList& collected) {
    ListBtn->setChecked(true);
    if (collected.isEmpty() || (collected.size() == 1 && collected.front() == Text(AppText::kNoneWord)))
        NoneBtn->setChecked(true);
    else if (collected.size() == 1 && collected.front() == FromU16(StandaloneName()))
        StandaloneBtn->setChecked(true);
}

// Only None and Standalone are coloured: red when checked, otherwise the palette's text colour;
// ListBtn keeps its palette.
void TQtxDiscovery::ColourChoiceButtons() {
    for (QRadioButton* button : {NoneBtn, StandaloneBtn}) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::WindowText, button->isChecked() ? QColor(Qt::red) : palette.color(QPalette::Text));
        button->setPalette(palette);
    }
}

// Takes the first `count` addresses, bounded by the entries present: a count of 3 with 2 entries
// keeps 2, and a count of 0 or less keeps none.
void TQtxDiscovery::SetHeldByEngine(const ControllerConfiguration& configuration) {
    heldByEngine_.clear();
    const auto& entries = configuration.entries;
    for (int32_t i = 0; i < configuration.count && i < static_cast<int32_t>(entries.size()); ++i)
        heldByEngine_.emplace_back(entries[static_cast<size_t>(i)].address);
}

// The full scan runs on the worker of a hidden modal progress dialog, which
// holds the program until it ends; the direct scan runs here.
void TQtxDiscovery::ScanLocalBoards(bool directScan) {
    // The download holds the head's converter alone.
    if (portGate_ && !portGate_->LocalPortsFree()) return;
    // The predicate works on its own copy of heldByEngine_, taken when the scan is built.
    TLocalScan scan(
        boards_,
        [held = heldByEngine_](const std::u16string& address) {
            return std::find(held.begin(), held.end(), address) != held.end();
        },
        MachineDevices());
    // A direct scan runs when the check box is set or the caller asks for it.
    if (AllComPorts->isChecked() || directScan) {
        scan.ScanLocalBoardsDirect();
        return;
    }
    // `scan` lives on this stack, so the worker may use it only while Run blocks.
    auto* progress = new TProgress(this, [&scan](TWorkerThread&, TProgress&) { scan.ScanLocalBoards(); });
    progress->SetTitle(Text(AppText::kScanningControllers));
    progress->Run(true, false);  // the dialog is gone when Run returns
}

// The names are read before FillGrid, because FillGrid clears the selection that NamesToSelect
// reads.
void TQtxDiscovery::Refresh(bool keepSelection, bool directScan) {
    const QStringList names = NamesToSelect(keepSelection);
    ScanLocalBoards(directScan);
    FillGrid(names);
    SetChoiceButtons(names);
    ColourChoiceButtons();
    ConfBtn->setEnabled(false);
    if (onChange_) onChange_();
}

// Shows List when either other choice is shown and the panel when anything on it is shown.
// Refresh(false, …) selects nothing, so None ends up checked and the configuration is built from
// no selected rows; onChange_ runs once in Refresh and again here. Always returns true.
bool TQtxDiscovery::CheckPreviousControllers(bool showStandalone, bool showNone, bool showAllComPorts) {
    StandaloneBtn->setVisible(showStandalone);
    NoneBtn->setVisible(showNone);
    ListBtn->setVisible(showStandalone || showNone);
    AllComPorts->setVisible(showAllComPorts);
    ButtonPanel->setVisible(showStandalone || showNone || showAllComPorts);
    Refresh(false, false);
    BuildConfiguration(true);
    if (onChange_) onChange_();
    return true;
}

// Shown with an error icon and an OK button, the text prefixed with "QTX Discovery: ".
void TQtxDiscovery::ShowReceiverError(const QString& text) {
    PromptService::Current().Show(PromptService::Icon::Error, QString(), QStringLiteral("QTX Discovery: ") + text,
                                  PromptService::Buttons::Ok);
}
