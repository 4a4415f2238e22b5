// The search panel of the script editor: a box keeping the texts searched
// since the editor was built, a case switch and the up and down arrows.
// Hidden until a search is started; the rules are ScriptSearch's.
#pragma once

#include <QFrame>
#include <functional>

#include "editor/document/ScriptSearch.h"

class QCheckBox;
class QComboBox;
class TClickLabel;

class TScriptSearchPanel : public QFrame {
    Q_OBJECT
public:
    TScriptSearchPanel(editor::ScriptDocument& document, QWidget* parent);

    // The frame shows the line a search found.
    void SetOnFound(std::function<void()> onFound) { onFound_ = std::move(onFound); }

    // Find (Ctrl+F): shows the panel with the focus in the search box.
    void StartFind();
    // Find again (F3): downward, after a search or a click left a row.
    void FindAgain();
    void SearchDownClick() { Report(search_.Step(Text(), editor::SearchDirection::Down)); }
    void SearchUpClick() { Report(search_.Step(Text(), editor::SearchDirection::Up)); }

    const editor::ScriptSearch& Search() const { return search_; }

    QComboBox* FindCombo = nullptr;
    QCheckBox* CaseSensitive = nullptr;
    TClickLabel* SearchDown = nullptr;
    TClickLabel* SearchUp = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string Text() const;
    void FindComboEnter();
    void Report(editor::SearchOutcome outcome);

    editor::ScriptSearch search_;
    std::function<void()> onFound_;
};
