/*
 * Builds the script editor's search bar and turns its input into calls on a ScriptSearch over the
 * document. Enter in the find box, each arrow label and FindAgain pass the box's current text, as
 * UTF-8, to the search and hand the outcome to Report. Report then runs the found callback or
 * shows an information prompt. The case check box sets the search's case sensitivity as soon as it
 * toggles. Texts join the box's list only after Enter, and each text only once.
 */
#include "editor/ScriptSearchPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include "base/AppStrings.h"
#include "base/PromptService.h"
#include "widgets/ClickLabel.h"

namespace {

// Shows an information prompt with no title and a single OK button through the current prompt
// service.
void Inform(const QString& text) {
    PromptService::Current().Show(PromptService::Icon::Information, QString(), text, PromptService::Buttons::Ok);
}

}  // namespace

TScriptSearchPanel::TScriptSearchPanel(editor::ScriptDocument& document, QWidget* parent)
    : QFrame(parent), search_(document) {
    setObjectName(QStringLiteral("SearchPanel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    FindCombo = new QComboBox(this);
    FindCombo->setObjectName(QStringLiteral("FindCombo"));
    FindCombo->setEditable(true);
    // The list holds what Enter searched; typing adds nothing by itself.
    FindCombo->setInsertPolicy(QComboBox::NoInsert);
    FindCombo->setMinimumWidth(200);
    CaseSensitive = new QCheckBox(QStringLiteral("Case sensitive"), this);
    CaseSensitive->setObjectName(QStringLiteral("CaseSensitive"));
    SearchDown = new TClickLabel(QStringLiteral("\u25BC"), QStringLiteral("Search down"), this);
    SearchDown->setObjectName(QStringLiteral("SearchDown"));
    SearchUp = new TClickLabel(QStringLiteral("\u25B2"), QStringLiteral("Search up"), this);
    SearchUp->setObjectName(QStringLiteral("SearchUp"));
    layout->addWidget(FindCombo, 1);
    layout->addWidget(SearchDown);
    layout->addWidget(SearchUp);
    layout->addWidget(CaseSensitive);
    // The focus rests on the combo box, which hands typed keys to its line
    // edit directly: Enter is caught on both.
    FindCombo->installEventFilter(this);
    // The line edit exists once the combo box is editable, so this call has to come after
    // setEditable.
    FindCombo->lineEdit()->installEventFilter(this);
    connect(CaseSensitive, &QCheckBox::toggled, this, [this](bool on) { search_.SetCaseSensitive(on); });
    connect(SearchDown, &TClickLabel::clicked, this, &TScriptSearchPanel::SearchDownClick);
    connect(SearchUp, &TClickLabel::clicked, this, &TScriptSearchPanel::SearchUpClick);
    // The panel starts hidden; StartFind is what shows it.
    hide();
}

std::string TScriptSearchPanel::Text() const { return FindCombo->currentText().toUtf8().toStdString(); }

void TScriptSearchPanel::StartFind() {
    show();
    FindCombo->setFocus();
    // Selecting the whole text lets the next typing replace the previous search.
    FindCombo->lineEdit()->selectAll();
}

void TScriptSearchPanel::FindAgain() { Report(search_.Again(Text())); }

void TScriptSearchPanel::FindComboEnter() {
    const QString text = FindCombo->currentText();
    const auto outcome = search_.Enter(Text());
    // A blank text is never added; any other entered text, found or not, is added when no item
    // matches it exactly and with the same case.
    if (outcome != editor::SearchOutcome::BlankText) {
        const int item = FindCombo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (item < 0) FindCombo->addItem(text);
        // Looking the text up again finds its item whether it already existed or was just
        // appended, and makes it current.
        FindCombo->setCurrentIndex(FindCombo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    Report(outcome);
}

void TScriptSearchPanel::Report(editor::SearchOutcome outcome) {
    switch (outcome) {
    case editor::SearchOutcome::Found:
        if (onFound_) onFound_();
        break;
    case editor::SearchOutcome::NotFound:
        // The text fills the message; it is never used as its format.
        Inform(QString::fromUtf8(AppStrings().Text(AppText::kSearchNotFound))
                   .replace(QStringLiteral("%s"), FindCombo->currentText()));
        break;
    case editor::SearchOutcome::BlankText: Inform(QString::fromUtf8(AppStrings().Text(AppText::kBlankSearch))); break;
    // NoSearch produces neither a callback nor a message.
    case editor::SearchOutcome::NoSearch: break;
    }
}

bool TScriptSearchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FindComboEnter();
            // Returning true consumes the key, so the combo box and its line edit do not also act
            // on Enter.
            return true;
        }
    }
    // Every other event goes to the default handling unchanged.
    return QFrame::eventFilter(watched, event);
}
