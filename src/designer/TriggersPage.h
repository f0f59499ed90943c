#pragma once

#include "DesignerTablePage.h"
#include "TriggerDefinition.h"

class QTableWidget;
class SqlCodeEditor;

// The Triggers page: the table's triggers as rows of a name, a timing and an event, with an SQL
// editor below the grid for the current row's statement. The statement lives in the row's name
// item; the editor writes every change back into it, so that the grid always holds every trigger
// whole.
class TriggersPage final : public DesignerTablePage
{
    Q_OBJECT

public:
    // Where a row keeps its trigger's server name and statement (on the Name item).
    static constexpr int ServerNameRole = Qt::UserRole;
    static constexpr int StatementRole = Qt::UserRole + 1;

    TriggersPage(const QString &database, const QString &table, DatabaseBridge *bridge,
                 DesignerLoads *loads, QWidget *parent = nullptr);
    ~TriggersPage() override;

    QTableWidget *grid() const { return m_grid; }
    SqlCodeEditor *editor() const { return m_editor; }
    // The triggers as last loaded, in ascending order of name.
    const QList<TriggerDefinition> &loadedTriggers() const { return m_loaded; }
    // Reads the triggers in the background; a failed read empties the page.
    void loadTriggers();
    void applyTriggers(const TriggersLoad &load);

    // Row `row` as a definition (timing, event and statement trimmed; the name exactly as it
    // is, since blanks around it belong to it); an empty one for a row that does not exist.
    TriggerDefinition readTriggerRow(int row) const;
    QList<TriggerDefinition> editedTriggers() const;
    // What a save must do to turn the loaded triggers into the rows.
    QList<TriggerChange> pendingChanges() const;
    // After a save that ran `changes` in order and stopped at a failure: the first `applied` took
    // effect; `failedLost` says that the failing change's loaded trigger is gone from the server
    // (dropped, and put back neither in its new nor in its old form). The rows keep their edits;
    // what was loaded follows the server, so that the next save does only what is left.
    void applySavedChanges(const QList<TriggerChange> &changes, int applied, bool failedLost);

    void reloadTheme() override;

public slots:
    void addTrigger();
    void removeTrigger();
    // Shows row `row`'s statement in the editor; no row disables the editor.
    void onTriggerRowChanged(int row);
    // Stores the editor's text as row `row`'s statement.
    void syncTriggerBodyEditorToRow(int row);

private:
    QWidget *createStatementPanel();
    int appendRow(const TriggerDefinition &trigger);
    void setRowServerName(int row, const QString &serverName);
    void onEditorTextChanged();
    void onCurrentCellChanged(int currentRow, int previousRow);

    QTableWidget *m_grid = nullptr;
    SqlCodeEditor *m_editor = nullptr;
    QList<TriggerDefinition> m_loaded;
    bool m_syncingBody = false; // the editor is being filled from a row
    bool m_movingRows = false;  // rows come or go: the current row's index means nothing yet
};
