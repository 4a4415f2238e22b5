// The script editor's command list: the command words of the category
// chosen in the filter box; a click or Enter on a word opens the command
// editor for it.
#pragma once

#include <QFrame>
#include <functional>
#include <vector>

#include "editor/document/CommandTemplates.h"

class QComboBox;
class QListWidget;

class TCommandListPanel : public QFrame {
    Q_OBJECT
public:
    explicit TCommandListPanel(QWidget* parent);

    void SetOnOpenCommand(std::function<void(const editor::CommandWord&)> open) { open_ = std::move(open); }
    // Typed characters go to the editor's shortcuts.
    void SetOnOtherKey(std::function<bool(QKeyEvent*)> key) { otherKey_ = std::move(key); }

    // Selects a category by its name; false when there is none, and then
    // the list is empty.
    bool SelectCommandCategory(const QString& name);
    // Lists the words of a feature mask with no category chosen (0 lists none).
    void SetCommandFilter(std::uint32_t mask);
    // The words listed now.
    const std::vector<editor::CommandWord>& Words() const { return words_; }
    // Selects the word in the list (none when it is not listed).
    void SelectWord(const QString& word);
    void ClearSelection();

    QComboBox* FilterBox = nullptr;
    QListWidget* CommandListBox = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FilterBoxPropertiesChange(int category);
    void ListWords(std::uint32_t mask);
    void OpenSelected();

    std::vector<editor::CommandWord> words_;
    std::function<void(const editor::CommandWord&)> open_;
    std::function<bool(QKeyEvent*)> otherKey_;
};
