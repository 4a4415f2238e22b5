// The script as the editor's grid shows it: one row per line, columns
// marker, line number and text. It reads the document and is reset after
// every change, since a change re-indents the whole script.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>

#include "editor/document/ScriptDocument.h"

class TScriptGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kMarkerColumn = 0, kNumberColumn = 1, kTextColumn = 2, kColumns = 3 };

    explicit TScriptGridModel(const editor::ScriptDocument& document, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The document changed: every row is shown anew.
    void Refresh();
    // The line the engine stands at, highlighted; 0 for none.
    void SetStopLine(int line);
    int StopLine() const { return stopLine_; }
    // The stop line and the selected lines stand on this sky blue.
    static QColor LineHighlight();

private:
    const editor::ScriptDocument& document_;
    QPixmap breakpoint_;
    QPixmap stop_;
    QPixmap breakpointStop_;
    int stopLine_ = 0;
};
