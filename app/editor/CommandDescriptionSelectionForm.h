// TCommandDescriptionSelection: asked when a script line matches none of
// its command's forms, to pick the form whose values are taken from it.
// Modal; created once and reused.
#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QFrame;

class TCommandDescriptionSelection : public QDialog {
    Q_OBJECT
public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    explicit TCommandDescriptionSelection(QWidget* parent = nullptr);

    // The chosen form's index, or nullopt on Cancel or Esc.
    std::optional<int> ChooseForm(const QStringList& descriptions);

    QFrame* CaptionPanel = nullptr;
    QLabel* FormCaption = nullptr;
    QFrame* DialogPanel = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* CommandDescriptionSelectionCombo = nullptr;
    QPushButton* YesButton = nullptr;
    QPushButton* NoButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
