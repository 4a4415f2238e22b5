/*
 * Builds a frameless modal picker with its own caption bar, a combo of form descriptions and OK
 * and Cancel buttons. ChooseForm refills the combo on each call and runs exec; both buttons and
 * Esc end it through done with kOk or kCancel, and ChooseForm accepts only kOk.
 */
#include "editor/CommandDescriptionSelectionForm.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/AppStrings.h"

TCommandDescriptionSelection::TCommandDescriptionSelection(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("CommandDescriptionSelection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    CaptionPanel = new QFrame(this);
    CaptionPanel->setAutoFillBackground(true);
    CaptionPanel->setStyleSheet(QStringLiteral("background: #2b5797; color: white;"));
    auto* caption = new QHBoxLayout(CaptionPanel);
    FormCaption = new QLabel(QString::fromUtf8(AppStrings().Text(AppText::kScriptEditorCaption)), CaptionPanel);
    caption->addWidget(FormCaption);
    layout->addWidget(CaptionPanel);

    DialogPanel = new QFrame(this);
    auto* dialog = new QVBoxLayout(DialogPanel);
    Label1 = new QLabel(QStringLiteral("The script line is invalid."), DialogPanel);
    Label2 = new QLabel(QStringLiteral("Please select a command description than click on the Ok button to retrieve "
                                       "some parameter values."),
                        DialogPanel);
    Label2->setWordWrap(true);
    CommandDescriptionSelectionCombo = new QComboBox(DialogPanel);
    dialog->addWidget(Label1);
    dialog->addWidget(Label2);
    dialog->addWidget(CommandDescriptionSelectionCombo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    YesButton = new QPushButton(QStringLiteral("OK"), DialogPanel);
    NoButton = new QPushButton(QStringLiteral("Cancel"), DialogPanel);
    // As the default button, OK is pressed by Enter.
    YesButton->setDefault(true);
    buttons->addWidget(YesButton);
    buttons->addWidget(NoButton);
    dialog->addLayout(buttons);
    layout->addWidget(DialogPanel);
    connect(YesButton, &QPushButton::clicked, this, [this] { done(kOk); });
    connect(NoButton, &QPushButton::clicked, this, [this] { done(kCancel); });
    resize(460, 170);
}

std::optional<int> TCommandDescriptionSelection::ChooseForm(const QStringList& descriptions) {
    // Clearing first matters because one dialog is reused for every line.
    CommandDescriptionSelectionCombo->clear();
    CommandDescriptionSelectionCombo->addItems(descriptions);
    // An empty list leaves no item selected, so even OK returns nullopt.
    CommandDescriptionSelectionCombo->setCurrentIndex(descriptions.isEmpty() ? -1 : 0);
    if (exec() != kOk || CommandDescriptionSelectionCombo->currentIndex() < 0) return std::nullopt;
    return CommandDescriptionSelectionCombo->currentIndex();
}

void TCommandDescriptionSelection::keyPressEvent(QKeyEvent* event) {
    // Esc ends with kCancel rather than QDialog's own reject result, so it gives the same code as
    // the Cancel button.
    if (event->key() == Qt::Key_Escape) {
        done(kCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}
