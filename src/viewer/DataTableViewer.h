#pragma once

#include "TablePaging.h"

#include "ConnectionInfo.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class DatabaseBridge;
class EditableSqlModel;
class GridEditController;
class HighlightDelegate;
class QLineEdit;
class QTableView;
class QToolButton;
class QVBoxLayout;
class TableChangeWriter;
class TableLoadOverlay;
class TableLoadRunner;
class TablePagingBar;
struct QueryResult;
struct RowCountResult;
struct TableMetadata;
struct TablePageRequest;
struct TablePageResult;

// The tab that shows one table page by page: a toolbar with the search box, the grid over an
// EditableSqlModel, a loading overlay and a bottom bar with the edit and paging controls.
// Loads run on the thread pool; the first one starts when the tab is first shown. Sorting is
// done by the server, the search filters the loaded page. Editing beyond single cells lives in
// GridEditController, writing changes back in TableChangeWriter; the dump is the window's.
class DataTableViewer final : public QWidget
{
    Q_OBJECT

public:
    struct ColumnMeta
    {
        QString sqlType;
    };

    DataTableViewer(const QString &db, const QString &table, DatabaseBridge *bridge,
                    QWidget *parent = nullptr);
    ~DataTableViewer() override;

    // True while the grid holds edits or typed-in rows that a reload would throw away, a cell
    // editor is open with text typed into it, or a typing into several cells is under way.
    bool hasUnsavedChanges() const;
    // True while Apply Changes writes the edits to the server; it ends with saveFinished. The
    // edits it sends count as unsaved until it has succeeded.
    bool isSaving() const;
    // Stops the save that runs (the Stop of the grid's cover while it saves): nothing of it is
    // saved unless it was committed already, and the edits stay.
    void stopSave();
    // Whether the latest save that ended was stopped so before it was committed.
    bool saveWasStopped() const;

    // Reads the current page and the row count again; with unsaved edits it asks first.
    void updateDataQuery();
    // The question a reload asks about unsaved edits (Save, Discard, Cancel), also for a change
    // of the table's rows after which the page is read again: true when that may go on now;
    // after Save, `afterSave` runs once the edits are saved. Refused while a write runs.
    bool confirmDiscardChanges(const std::function<void()> &afterSave);
    // Saves the pending edits and inserted rows in one transaction (Apply Changes, Ctrl+S).
    void submitChanges();
    // Deletes grid rows after asking: inserted rows at once, saved rows on the server.
    void deleteRows(const QSet<int> &rows);
    // Clears the selected cells (NULL where the column may hold it) and deletes the wholly
    // selected rows.
    void handleDeleteAction();
    // The grid's context menu at a global position, for the clicked cell (may be invalid).
    void showTableContextMenu(const QPoint &globalPos, const QModelIndex &index);

signals:
    void queryExecuted(const QString &sql);
    void statusMessage(const QString &message, int timeout);
    void tableMetadataChanged(const QString &db, const QString &table);
    // Import Wizard, from the toolbar or the grid's menu: the window runs the wizard for this
    // tab's table and reloads the tab after an import.
    void importWizardRequested();
    // The toolbar's Export Wizard: the window opens the export of the tab's table.
    void exportRequested(const QString &db, const QString &table);
    // The toolbar's Dump SQL File: the window runs the single-table dump of the tab's table,
    // parented to the tab, and passes its status message on through statusMessage.
    void dumpRequested(const ConnectionInfo &profile, const QString &db, const QString &table);
    // A save of the edits ended, once its outcome was shown: `saved` when it was committed.
    void saveFinished(bool saved);

public slots:
    void reloadTheme();

protected:
    // Sees the events of the whole program; acts on the grid's keys and wheel only.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Building the widgets
    void setupToolbar(QVBoxLayout *mainLayout);
    void setupGrid(QVBoxLayout *mainLayout);
    void setupBottomBar(QVBoxLayout *mainLayout);
    void setupShortcuts();
    QToolButton *makeToolbarButton(const QString &text, const QString &iconFile);

    // Loads
    void startInitialLoad();
    void startPageLoad(const TablePaging &target, bool recount);
    TablePageRequest pageRequest(const TablePaging &target, bool recount) const;
    void handleInitialLoadFinished(const TablePageResult &result);
    void handlePageLoadFinished(const TablePageResult &result);
    void handleRowCountFinished(const RowCountResult &count);
    void reportDroppedSort(const TablePageResult &result);
    void reportEndedTransaction(const TablePageResult &result);
    void applyInitialLoadBundle(const TablePageResult &result);
    void applyTableMetadata(const TableMetadata &metadata);
    void applyDataQueryResult(const QueryResult &result);
    QList<QString> gridColumnNames() const;

    // Paging, sorting, filter and columns
    void updatePaginationUI();
    void goToPage(qint64 page);
    void handlePageSizeChanged(const QString &text);
    void showColumnHeaderMenu(int logicalIndex, const QPoint &pos);
    void sortBy(const QString &column, bool enabled, int order);
    void applySearchFilter();
    void applySearchHighlight(const QString &text);
    void syncColumnHeaderMetadata();
    void syncSortMarker();
    void resizeTableColumns();

    // Buttons
    void handleAddRow();
    void handleDiscardChanges();
    void truncateTable();
    void discardAllChanges();
    void showRowHeaderMenu(const QPoint &pos);
    // Whether the selection is of whole rows only, `row` among them.
    bool isWholeRowSelectionHolding(int row) const;
    void handleDumpSqlFile();
    void saveEndingEditor(const std::function<void()> &afterSave);
    void reportChangesBeingWritten();

    bool initialLoadStarted = false;
    bool initialLoadApplied = false;
    QList<ColumnMeta> columnMetas;
    QTableView *tableView = nullptr;
    EditableSqlModel *model = nullptr;
    HighlightDelegate *delegate = nullptr;
    TableLoadRunner *loadRunner = nullptr;
    GridEditController *gridEditor = nullptr;
    TableChangeWriter *changeWriter = nullptr;
    QLineEdit *searchEdit = nullptr;
    QWidget *toolbar = nullptr;
    TablePagingBar *pagingBar = nullptr;
    QString dbName;
    QString tableName;
    QPointer<DatabaseBridge> bridge;
    TablePaging paging;    // the page the grid shows
    TablePaging requested; // the page of the newest load (equal to `paging` when none runs)
    TableLoadOverlay *loadingOverlay = nullptr;
    QString heldWriterMessage; // shown again after the page load under way
    QString refusedBySave;     // what the grid refused of the text the running save ended
};
