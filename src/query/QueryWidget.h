#pragma once

#include "DatabaseBridge.h"
#include "QueryPaging.h"
#include "QueryResult.h"
#include "QueryStatement.h"
#include "RandomSeeds.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class ClosedTabStatements;
class QComboBox;
class QLabel;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QTreeWidget;
class QueryExecution;
class QueryPickers;
class SqlCodeEditor;

// A query tab: an SQL editor over one connection and database, the statement's result a page
// at a time (its row count in the background when the first page is full), EXPLAIN, a log of
// what ran, and saving the text to a file.
class QueryWidget : public QWidget
{
    Q_OBJECT

public:
    // The bridges are not owned: the tab stops using one that goes away. `db` is preselected
    // when the server lists it, else the first of `databases` it lists.
    QueryWidget(DatabaseBridge *bridge, const QString &connectionName,
                const QMap<QString, DatabaseBridge *> &connections, const QString &db,
                const QList<QString> &databases, QWidget *parent = nullptr);
    ~QueryWidget() override;

    // The tab's title, by which the program's own work names a transaction the tab opened, and a
    // closed tab's statement that ran is named.
    void setTabName(const QString &title);
    // `heir` takes over the statements the server has not answered when the tab closes, to tell
    // what ran of them (not owned; may be null or go away).
    void setHeir(ClosedTabStatements *heir);
    QString getQueryText() const;
    void setQueryText(const QString &text);
    bool hasUnsavedChanges() const;
    // Asks for a file and writes the text to it; afterwards hasUnsavedChanges() tells whether
    // the text was saved.
    void saveQuery();
    // The connection of `bridge` is being closed: the tab no longer offers it, and when it was
    // the tab's own, the tab has none until the user chooses another. Whatever the tab runs or
    // waits to send there ends as Stop ends it (the tab says so), its lists with it, also when
    // the tab has chosen another connection since: nothing of the tab's runs on a connection
    // the program has closed. withholdWorkOn is its first half: nothing that waits for the
    // connection is sent any more, and what runs goes on.
    void dropConnection(const DatabaseBridge *bridge);
    void withholdWorkOn(const DatabaseBridge *bridge);
    // A statement of the tab (its row count aside) has been sent and has not come back.
    bool isStatementRunning() const;
    // The same for the statements sent on `bridge`.
    bool isStatementRunningOn(const DatabaseBridge *bridge) const;
    // What the Stop button does: the statement the server runs for the tab is killed there, and
    // so is the count of its rows, after which the total reads as unknown; statements waiting
    // for the connection are withdrawn, and say so.
    void stopStatement();
    // The tab is closing. withholdWork: nothing it asked for that still waits for the connection
    // is sent any more (its statements, its count, its pickers' lists of databases, tables and
    // columns); what the server runs goes on. endWork then ends that too, as stopStatement does,
    // and nothing the tab asks for afterwards is sent.
    void withholdWork();
    void endWork();
    // While the user is asked about the tab's work: nothing it asked for that has not left yet
    // is sent until releaseWork (counted), its statements, its count and its lists alike.
    void holdWork();
    void releaseWork();

signals:
    void modificationChanged(bool modified);
    // isStatementRunning() changed.
    void statementRunningChanged(bool running);
    // Export Wizard: the window opens the export of `query`'s rows, run in `database` on
    // `bridge` (the tab's connection) as in the tab's `session` there (0 when the tab holds
    // none, see QueryExecution::heldSession); `sessionRowLimit`: the tab sends the statement as
    // written, so the session's sql_select_limit cuts its rows; `seeds`: where RAND() went on
    // from when the tab sent it (QueryExecution::runSeeds).
    void exportRequested(DatabaseBridge *bridge, const QString &database, const QString &query,
                         quint64 session, bool sessionRowLimit, const RandomSeeds &seeds);

public slots:
    void reloadTheme();

private slots:
    void onTextChanged();
    void runQuery();
    void onExplainClicked();
    void onConnectionChanged(int index);
    void onDatabaseChanged(int index);
    void updateExecutionTime();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    QWidget *createTopBar();
    QWidget *createResultTabs();
    QWidget *createSummaryPage();
    QWidget *createPagingBar();
    void applyStyles();

    // Execution and paging
    QString statementText() const;
    void executePagedQuery();
    QString applyPagination(const QString &query) const;
    void updatePaginationUI();
    void onStatementFinished(const QString &sql, const QueryResult &result, bool stopped,
                             SqlQuoting quoting);
    void onCountingChanged(bool counting);
    void showRunningWork();
    void readStatement(SqlQuoting quoting);
    void applyPageResult(const QString &sql, const QueryResult &result, bool stopped);
    void returnToShownPage();
    void applyExplainResult(const QString &sql, const QueryResult &result, bool stopped,
                            SqlQuoting quoting);
    void startStatementClock();
    void stopStatementClock();
    void resetSummary();
    void addMessageRow(const QString &sql, const QString &message, bool isError);
    void showStoppedExplain(const QString &sql, const QString &message);
    void showResult(const QueryResult &result);
    void copyCurrentCell();
    void goToPage(bool (QueryPaging::*move)());
    void endCount();
    void onPageSizeChanged(const QString &text);
    void onExportClicked();
    void showStatusMessage(const QString &message);

    // What the newest request sent: the first page of a run (with the text, for the session to
    // read it), another page, or a plan.
    enum class Pending { Run, Page, Explain };

    QString currentQuery;
    QueryStatement statement; // currentQuery as the session read it
    bool statementRead = false;
    QueryPaging paging;
    int runPageSize = 0; // the page size the run's first page was sent with
    // The page whose rows the grid shows, and its size.
    struct
    {
        int page = 1;
        int size = 100;
    } shownPage;
    Pending pending = Pending::Run;

    QWidget *topBar = nullptr;
    SqlCodeEditor *editor = nullptr;
    QTableView *resultView = nullptr;
    QComboBox *connectionCombo = nullptr;
    QComboBox *databaseCombo = nullptr;
    QToolButton *runButton = nullptr;
    QToolButton *stopButton = nullptr;
    QToolButton *explainButton = nullptr;
    QWidget *pagingBar = nullptr;
    QToolButton *firstPageButton = nullptr;
    QToolButton *prevPageButton = nullptr;
    QToolButton *nextPageButton = nullptr;
    QToolButton *lastPageButton = nullptr;
    QLabel *pageLabel = nullptr;
    QLabel *limitLabel = nullptr;
    QComboBox *limitCombo = nullptr;
    QToolButton *exportButton = nullptr;
    QLabel *timeLabel = nullptr;
    QTimer *executionTimer = nullptr;
    QElapsedTimer elapsedTimer;
    QTabWidget *resultTabs = nullptr;
    QTreeWidget *messageTree = nullptr;
    QWidget *summaryPage = nullptr;
    QTreeWidget *summaryTree = nullptr;
    QLabel *processedQueryValue = nullptr;
    QLabel *successValue = nullptr;
    QLabel *errorValue = nullptr;
    QLabel *startTimeValue = nullptr;
    QLabel *endTimeValue = nullptr;
    QLabel *elapsedTimeValue = nullptr;
    bool unsavedChanges = false;

    QueryPickers *pickers = nullptr;
    QueryExecution *execution = nullptr;
};
