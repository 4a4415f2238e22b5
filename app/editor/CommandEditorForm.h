// TCommandEditor: writes one script line from a statement form. It offers
// the forms of a command word, shows the chosen form's parameters with
// their types, checks the values and hands the finished line to the
// editor frame, which inserts it or replaces its current line. Borderless
// and non-modal: the script stays usable while it is open; the frame keeps
// one for its lifetime.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

#include "editor/document/CommandEditorModel.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class IHelpProvider;
class TClickLabel;
class TCommandDescriptionSelection;

class TCommandEditor : public QDialog {
    Q_OBJECT
public:
    // insert: a new line at the frame's current line; else a replacement of it.
    using LineHandler = std::function<void(bool insert, const QString& line)>;

    explicit TCommandEditor(QWidget* parent = nullptr);

    void SetLineHandler(LineHandler handler) { lineHandler_ = std::move(handler); }
    void SetHelpProvider(IHelpProvider* provider) { help_ = provider; }
    void SetDescriptionSelection(TCommandDescriptionSelection* selection) { selection_ = selection; }
    // Without a line to write to (a failed load) Insert and Replace are off,
    // so a built line is never dropped.
    void SetLineAvailable(bool available);

    // A word picked in the command list.
    void OpenForNew(const editor::CommandWord& word);
    // A line double-clicked in the script; false when it opens nothing.
    // The word found is Word() (empty for an empty line).
    bool OpenOnLine(const QString& line, const std::vector<editor::CommandWord>& commandList);

    QString Word() const { return QString::fromStdString(model_.Word()); }
    const editor::CommandEditorModel& Model() const { return model_; }

    QFrame* CaptionPanel = nullptr;
    QLabel* FormCaption = nullptr;
    QLabel* StaticText1 = nullptr;
    QFrame* MainPanel = nullptr;
    QFrame* AssignPanel = nullptr;
    QLineEdit* AssignTo = nullptr;
    QLabel* AssignLabel = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* ReplaceButton = nullptr;
    QPushButton* CancelButton = nullptr;
    TClickLabel* Help = nullptr;
    QFrame* CommandPanel = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* CommandDescriptionCombo = nullptr;
    QFrame* ParameterPanel = nullptr;
    QTableWidget* ParameterNameGrid = nullptr;
    QFrame* CommentPanel = nullptr;
    QLineEdit* CommentEdit = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildCaption();
    void BuildMain();
    // Widgets from the model.
    void ShowForms();
    void ShowRows();
    void ShowAssignment();
    void Show();

    void AddButtonClick() { Finish(true); }
    void ReplaceButtonClick() { Finish(false); }
    void Finish(bool insert);
    void CommandDescriptionComboChange(int form);
    void ParameterNameGridSelectCell(int row);
    void ParameterNameGridValidate(int row);
    void HelpClick();
    QPushButton* DefaultButton() const;

    editor::CommandEditorModel model_;
    LineHandler lineHandler_;
    IHelpProvider* help_ = nullptr;
    TCommandDescriptionSelection* selection_ = nullptr;
    bool lineAvailable_ = true;
    bool showing_ = false;
    bool dragging_ = false;
    QPoint dragStart_;
};
