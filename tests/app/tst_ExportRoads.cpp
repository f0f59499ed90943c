// The main window's export entries against the test server: the tree's table menu (one table
// after the other with "each table"), the data tab's toolbar and the query tab, each opening the
// export wizard that then writes its file; and the data tab's dump of its table.
#include "ConnectionTreeItems.h"
#include "DataTableViewer.h"
#include "DatabaseBridge.h"
#include "ExportDialog.h"
#include "MainWindow.h"
#include "QueryExecution.h"
#include "QueryWidget.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "SqlCodeEditor.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"
#include "TreeItemPath.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QPushButton *footerButton(const ExportDialog *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The export wizard shown now, other than `previous`.
ExportDialog *shownWizard(const QWidget *window, const ExportDialog *previous = nullptr)
{
    for (ExportDialog *dialog : window->findChildren<ExportDialog *>()) {
        if (dialog != previous && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Exports to CSV from the last page as the user would, and waits until the export has ended or
// stopped before it began; the log.
QString exportCsvLog(ExportDialog *dialog)
{
    for (QRadioButton *format : dialog->findChildren<QRadioButton *>()) {
        if (format->text().contains(u".csv"_s))
            format->click();
    }
    // The columns, or the reason why there are none.
    const auto log = dialog->findChild<QTextEdit *>();
    if (!QTest::qWaitFor(
            [&] {
                return dialog->findChild<QListWidget *>()->count() > 0 ||
                       !log->toPlainText().isEmpty();
            },
            serverWait))
        return QString();
    dialog->findChild<QStackedWidget *>()->setCurrentIndex(4);
    footerButton(dialog, u"Next  "_s)->hide();
    QPushButton *start = footerButton(dialog, u"Start  "_s);
    start->show();
    start->click();
    const bool ended = QTest::qWaitFor(
        [&] { return footerButton(dialog, u"Close"_s) || footerButton(dialog, u"Start"_s); },
        serverWait);
    return ended ? log->toPlainText() : QString();
}

// The same; false when it did not complete.
bool exportCsv(ExportDialog *dialog)
{
    return exportCsvLog(dialog).contains(u"Export completed successfully."_s);
}

// The data tab's toolbar button of that text (or tooltip).
QToolButton *toolbarButton(const QWidget *tab, const QString &text)
{
    for (QToolButton *button : tab->findChildren<QToolButton *>()) {
        if (button->text() == text || button->toolTip() == text)
            return button;
    }
    return nullptr;
}

// Runs `text` in the query tab as the user would, and waits until it has run.
bool runInQueryTab(QueryWidget *query, const QString &text)
{
    query->findChild<SqlCodeEditor *>()->setPlainText(text);
    toolbarButton(query, u" Run"_s)->click();
    return QTest::qWaitFor([&] { return !query->isStatementRunning(); }, serverWait);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The CSV file of what the query tab's grid shows, titles first.
QByteArray gridAsCsv(const QueryWidget *query)
{
    const QAbstractItemModel *grid = query->findChild<QTableView *>()->model();
    QStringList lines;
    QStringList titles;
    for (int column = 0; column < grid->columnCount(); ++column)
        titles.append(u'"' + grid->headerData(column, Qt::Horizontal).toString() + u'"');
    lines.append(titles.join(u','));
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid->columnCount(); ++column)
            cells.append(u'"' + grid->index(row, column).data().toString() + u'"');
        lines.append(cells.join(u','));
    }
    return "\xEF\xBB\xBFsep=,\r\n"_ba + (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}

} // namespace

class tst_ExportRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachTableExportsEveryTable();
    void eachTableStopsAfterAWizardClosedWithoutExport();
    void dataTabExportsItsTable();
    void dataTabDumpsItsTable();
    void queryTabExportsTheQuerysRows();
    void queryTabExportReadsAsTheTab();
    void queryTabExportWritesWhatTheGridShows();
    void queryTabExportKeepsTheTabsRowLimitAndClock_data();
    void queryTabExportKeepsTheTabsRowLimitAndClock();
    void queryTabExportStopsWhenTheTabsSessionEnded_data();
    void queryTabExportStopsWhenTheTabsSessionEnded();
    void queryTabExportGivesTheGridsRandomValues_data();
    void queryTabExportGivesTheGridsRandomValues();
    void queryReadingThePreviousStatementExportSaysSo();

private:
    QTreeWidgetItem *openDatabase();
    QueryWidget *openQueryTab(QTreeWidgetItem *database);
    DataTableViewer *openDataTab(const QString &table);
    // The CSV file the query tab's Export Wizard writes of its result; empty when it fails.
    QByteArray exportedAsCsv(QueryWidget *query);
    QTreeWidget *tree() const { return m_window->tree(); }
    bool menu(QTreeWidgetItem *item, const QString &choice) { return m_window->menu(item, choice); }

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TestWindow> m_window;
};

void tst_ExportRoads::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    m_db = std::make_unique<ScratchDatabase>(u"exportroads"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec(u"CREATE TABLE alpha (id INT PRIMARY KEY, note TEXT);"
                       "INSERT INTO alpha VALUES (1, 'a'), (2, 'b');"
                       "CREATE TABLE beta (id INT PRIMARY KEY);"
                       "INSERT INTO beta VALUES (10), (20), (30);"_s));
}

void tst_ExportRoads::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QSettings(u"Vadrel"_s, u"Vadrel"_s).setValue(u"lastExportFolder"_s, m_folder->path());
    m_window = std::make_unique<TestWindow>(QList{TestProfiles::server(u"A"_s)}, QStringList(),
                                            TestWindow::Shown::Yes,
                                            std::make_unique<ScriptedAppPrompts>());
}

void tst_ExportRoads::cleanup()
{
    m_window.reset();
}

QTreeWidgetItem *tst_ExportRoads::openDatabase()
{
    const QString db = m_db->name();
    QTreeWidgetItem *database = m_window->openDatabase(m_window->connect(u"A"_s, db), db);
    if (!database || !QTest::qWaitFor([&] { return database->childCount() == 2; }, serverWait))
        return nullptr;
    return database;
}

QueryWidget *tst_ExportRoads::openQueryTab(QTreeWidgetItem *database)
{
    tree()->setCurrentItem(database);
    QMetaObject::invokeMethod(m_window->window.get(), "handleNewQuery");
    return m_window->window->findChild<QueryWidget *>();
}

DataTableViewer *tst_ExportRoads::openDataTab(const QString &table)
{
    QTreeWidgetItem *database = openDatabase();
    if (!database)
        return nullptr;
    emit tree()->itemDoubleClicked(findTableItem(database, table), 0);
    return m_window->window->findChild<DataTableViewer *>();
}

QByteArray tst_ExportRoads::exportedAsCsv(QueryWidget *query)
{
    toolbarButton(query, u" Export Wizard"_s)->click();
    ExportDialog *wizard = shownWizard(query);
    if (!wizard || !exportCsv(wizard))
        return {};
    footerButton(wizard, u"Close"_s)->click();
    return readFile(m_folder->filePath(u"Custom Query.csv"_s));
}

void tst_ExportRoads::eachTableExportsEveryTable()
{
    QTreeWidgetItem *database = openDatabase();
    QVERIFY(database);
    database->child(0)->setSelected(true);
    database->child(1)->setSelected(true);
    QVERIFY(menu(database->child(0), u"Export Wizard (each table)"_s));

    ExportDialog *first = shownWizard(m_window->window.get());
    QVERIFY(first);
    QVERIFY(first->isModal());
    QVERIFY(exportCsv(first));
    footerButton(first, u"Close"_s)->click();
    ExportDialog *second = nullptr;
    QTRY_VERIFY(second = shownWizard(m_window->window.get(), first));
    QVERIFY(exportCsv(second));
    footerButton(second, u"Close"_s)->click();

    QCOMPARE(readFile(m_folder->filePath(u"alpha.csv"_s)).count("\r\n"), 2 + 2);
    QCOMPARE(readFile(m_folder->filePath(u"beta.csv"_s)).count("\r\n"), 2 + 3);
    QTRY_VERIFY(!shownWizard(m_window->window.get()));
}

void tst_ExportRoads::eachTableStopsAfterAWizardClosedWithoutExport()
{
    QTreeWidgetItem *database = openDatabase();
    QVERIFY(database);
    database->child(0)->setSelected(true);
    database->child(1)->setSelected(true);
    QVERIFY(menu(database->child(1), u"Export Wizard (each table)"_s));
    ExportDialog *first = shownWizard(m_window->window.get());
    QVERIFY(first);
    footerButton(first, u"Cancel"_s)->click();
    QCoreApplication::processEvents();
    QVERIFY(!shownWizard(m_window->window.get()));
}

void tst_ExportRoads::dataTabExportsItsTable()
{
    DataTableViewer *viewer = openDataTab(u"beta"_s);
    QVERIFY(viewer);
    QToolButton *exportButton = toolbarButton(viewer, u"Export Wizard"_s);
    QVERIFY(exportButton);
    exportButton->click();
    ExportDialog *wizard = shownWizard(m_window->window.get());
    QVERIFY(wizard);
    QCOMPARE(wizard->windowTitle(), u"Export Wizard"_s);
    QVERIFY(exportCsv(wizard));
    QCOMPARE(readFile(m_folder->filePath(u"beta.csv"_s)),
             "\xEF\xBB\xBFsep=,\r\n\"id\"\r\n\"10\"\r\n\"20\"\r\n\"30\"\r\n"_ba);
}

void tst_ExportRoads::dataTabDumpsItsTable()
{
    DataTableViewer *viewer = openDataTab(u"beta"_s);
    QVERIFY(viewer);
    QToolButton *dumpButton = toolbarButton(viewer, u"Dump SQL File"_s);
    QVERIFY(dumpButton);
    m_window->prompts->fileAnswers = {m_folder->filePath(u"beta.sql"_s)};
    // The database page may still announce its own listing after the dump has said its word.
    QStringList shown;
    QObject listening; // ends the listening with this test
    connect(m_window->window->statusBar(), &QStatusBar::messageChanged, &listening,
            [&shown](const QString &message) { shown.append(message); });
    dumpButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(shown.contains(u"Table dumped successfully: 3 rows to beta.sql"_s),
                             serverWait);
    QVERIFY(readFile(m_folder->filePath(u"beta.sql"_s)).contains("INSERT INTO `beta`"));
}

// The query tab's Export hands over the statement it ran: the file holds every row of it in
// its order, not the page on screen.
void tst_ExportRoads::queryTabExportsTheQuerysRows()
{
    QTreeWidgetItem *database = openDatabase();
    QVERIFY(database);
    tree()->setCurrentItem(database);
    QMetaObject::invokeMethod(m_window->window.get(), "handleNewQuery");
    auto *query = m_window->window->findChild<QueryWidget *>();
    QVERIFY(query);
    query->findChild<SqlCodeEditor *>()->setPlainText(u"SELECT id FROM beta ORDER BY id DESC"_s);
    QToolButton *run = nullptr;
    QToolButton *exportButton = nullptr;
    for (QToolButton *button : query->findChildren<QToolButton *>()) {
        if (button->text() == u" Run"_s)
            run = button;
        else if (button->text() == u" Export Wizard"_s)
            exportButton = button;
    }
    run->click();
    QTRY_VERIFY_WITH_TIMEOUT(query->findChild<QTableView *>()->model() &&
                                 query->findChild<QTableView *>()->model()->rowCount() == 3,
                             serverWait);
    exportButton->click();
    ExportDialog *wizard = shownWizard(query);
    QVERIFY(wizard);
    QCOMPARE(wizard->windowTitle(), u"Export Wizard - Query"_s);
    QVERIFY(!wizard->isModal());
    QVERIFY(exportCsv(wizard));
    QCOMPARE(readFile(m_folder->filePath(u"Custom Query.csv"_s)),
             "\xEF\xBB\xBFsep=,\r\n\"id\"\r\n\"30\"\r\n\"20\"\r\n\"10\"\r\n"_ba);
    footerButton(wizard, u"Close"_s)->click();
}

// A query tab whose session reads backslashes as plain characters, with a variable set there:
// the export writes the rows and values the tab shows.
void tst_ExportRoads::queryTabExportReadsAsTheTab()
{
    QTreeWidgetItem *database = openDatabase();
    QVERIFY(database);
    QVERIFY(m_db->exec(uR"(CREATE TABLE paths (id INT PRIMARY KEY, path VARCHAR(10));
INSERT INTO paths VALUES (1, 'C:\\'), (2, 'C:\\\\'), (3, 'C:\\'), (4, 'D:'), (5, 'E:'),
  (6, 'F:');)"_s));
    const auto dropPaths = qScopeGuard([this] { m_db->exec(u"DROP TABLE paths"_s); });
    QueryWidget *query = openQueryTab(database);
    QVERIFY(query);
    QVERIFY(runInQueryTab(
        query, u"SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')"_s));
    QVERIFY(runInQueryTab(query, u"SET @after = 1"_s));
    QVERIFY(runInQueryTab(
        query,
        uR"(SELECT id, path, 'C:\\dir' AS lit FROM paths WHERE path <> 'C:\\' AND id > @after)"_s));
    QTRY_COMPARE_WITH_TIMEOUT(query->findChild<QTableView *>()->model()->rowCount(), 4, serverWait);
    toolbarButton(query, u" Export Wizard"_s)->click();
    ExportDialog *wizard = shownWizard(query);
    QVERIFY(wizard);
    QVERIFY(exportCsv(wizard));
    const QList<QByteArray> lines = {R"("id","path","lit")", R"("3","C:\","C:\\dir")",
                                     R"("4","D:","C:\\dir")", R"("5","E:","C:\\dir")",
                                     R"("6","F:","C:\\dir")"};
    QCOMPARE(readFile(m_folder->filePath(u"Custom Query.csv"_s)),
             "\xEF\xBB\xBFsep=,\r\n"_ba + lines.join("\r\n") + "\r\n");
    footerButton(wizard, u"Close"_s)->click();
}

// The settings a tab changed reach its export: the file holds what the grid shows, here the
// names of a day and a month, the digits of a division and a cut GROUP_CONCAT.
void tst_ExportRoads::queryTabExportWritesWhatTheGridShows()
{
    QTreeWidgetItem *database = openDatabase();
    QVERIFY(database);
    QueryWidget *query = openQueryTab(database);
    QVERIFY(query);
    QVERIFY(runInQueryTab(query, u"SET lc_time_names = 'de_DE', div_precision_increment = 8, "
                                 "group_concat_max_len = 12"_s));
    QVERIFY(runInQueryTab(query, u"SELECT DATE_FORMAT('2024-02-03', '%W %M') AS d, 1/3 AS q, "
                                 "(SELECT GROUP_CONCAT(seq ORDER BY seq SEPARATOR '-') "
                                 "FROM seq_1_to_9) AS g"_s));
    const QAbstractItemModel *grid = query->findChild<QTableView *>()->model();
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 1, serverWait);
    QCOMPARE(grid->index(0, 0).data().toString(), u"Samstag Februar"_s);
    QCOMPARE(exportedAsCsv(query), gridAsCsv(query));
}

void tst_ExportRoads::queryTabExportKeepsTheTabsRowLimitAndClock_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    const QString columns = u"seq, CAST(NOW(6) AS CHAR) AS at, UNIX_TIMESTAMP(NOW(6)) AS u"_s;
    QTest::newRow("with_query") << u"WITH c AS (SELECT seq FROM seq_1_to_5) SELECT %1 FROM c "
                                   "ORDER BY seq"_s.arg(columns)
                                << 3;
    QTest::newRow("parenthesized")
        << u"(SELECT %1 FROM seq_1_to_5 ORDER BY seq)"_s.arg(columns) << 3;
    // A page goes beyond the limit, and so does the export.
    QTest::newRow("paged") << u"SELECT %1 FROM seq_1_to_5 ORDER BY seq"_s.arg(columns) << 5;
    // A FLOAT column makes the export read the statement inside a query of its own, which the
    // limit cuts only where it cut the statement.
    const QString withFloat = columns + u", CAST(seq / 4 AS FLOAT) AS f"_s;
    QTest::newRow("with_query_float")
        << u"WITH c AS (SELECT seq FROM seq_1_to_5) SELECT %1 FROM c ORDER BY seq"_s.arg(withFloat)
        << 3;
    QTest::newRow("with_query_own_limit_float")
        << u"WITH c AS (SELECT seq FROM seq_1_to_5) SELECT %1 FROM c ORDER BY seq LIMIT 4"_s.arg(
               withFloat)
        << 4;
    QTest::newRow("parenthesized_own_limit_float")
        << u"((SELECT %1 FROM seq_1_to_5 ORDER BY seq LIMIT 4))"_s.arg(withFloat) << 4;
}

// The tab's row limit cuts a statement the tab sends as written, and its clock is set: the
// file holds the rows and the times the grid shows.
void tst_ExportRoads::queryTabExportKeepsTheTabsRowLimitAndClock()
{
    QFETCH(QString, text);
    QFETCH(int, rows);
    QTreeWidgetItem *database = openDatabase();
    QVERIFY(database);
    QueryWidget *query = openQueryTab(database);
    QVERIFY(query);
    QVERIFY(runInQueryTab(query, u"SET sql_select_limit = 3, timestamp = 1000000000.5"_s));
    QVERIFY(runInQueryTab(query, text));
    const QAbstractItemModel *grid = query->findChild<QTableView *>()->model();
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), rows, serverWait);
    QCOMPARE(grid->index(0, 2).data().toString(), u"1000000000.500000"_s);
    QCOMPARE(exportedAsCsv(query), gridAsCsv(query));
}

void tst_ExportRoads::queryTabExportStopsWhenTheTabsSessionEnded_data()
{
    QTest::addColumn<bool>("reopenedElsewhere");
    QTest::newRow("killed") << false;
    QTest::newRow("reopened_by_another_page") << true;
}

// The tab's session ends (a KILL), and another page may have opened the connection again since:
// its export stops before any file is written, and says why, until the tab has run the query
// in the new session; then the file holds what the grid shows.
void tst_ExportRoads::queryTabExportStopsWhenTheTabsSessionEnded()
{
    QFETCH(bool, reopenedElsewhere);
    QTreeWidgetItem *database = openDatabase();
    QVERIFY(database);
    QueryWidget *query = openQueryTab(database);
    QVERIFY(query);
    DatabaseBridge *connection = query->findChild<QueryExecution *>()->bridge();
    QVERIFY(runInQueryTab(query, u"SET lc_time_names = 'de_DE'"_s));
    const QString text = u"SELECT id, DATE_FORMAT('2024-02-03', '%W %M') AS day FROM beta "
                         "ORDER BY id"_s;
    QVERIFY(runInQueryTab(query, text));
    // Each result comes in a model of its own.
    const auto day = [query] {
        return query->findChild<QTableView *>()->model()->index(0, 1).data().toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(day(), u"Samstag Februar"_s, serverWait);
    QVERIFY(TestDatabase::endSession(connection->serverConnectionId()));
    if (reopenedElsewhere) // a read of the database page, say
        QCOMPARE(connection->executeNativeQuerySync(u"SELECT 1"_s).error, QString());

    const QString path = m_folder->filePath(u"Custom Query.csv"_s);
    const auto exportRefused = [&](const QString &why) {
        toolbarButton(query, u" Export Wizard"_s)->click();
        ExportDialog *wizard = shownWizard(query);
        if (!wizard)
            return false;
        const QString log = exportCsvLog(wizard);
        wizard->reject();
        if (log.section(u'\n', -1) == u"Error: "_s + why && !QFile::exists(path))
            return true;
        qWarning("%s", qPrintable(log));
        return false;
    };
    QVERIFY(exportRefused(
        u"The query tab's session has ended, and with it its temporary tables and settings: run "
        "the query again in the tab first, then export its result."_s));
    // The tab's next run says that its session is new, and runs nothing.
    QVERIFY(runInQueryTab(query, text));
    QCOMPARE(m_window->prompts->entries(u"critical"_s).size(), 1);
    QVERIFY(exportRefused(u"The query has not run in the query tab in the connection's current "
                          "session: run it in the tab first, then export its result."_s));

    QVERIFY(runInQueryTab(query, text));
    QTRY_COMPARE_WITH_TIMEOUT(day(), u"Saturday February"_s, serverWait);
    QCOMPARE(exportedAsCsv(query), gridAsCsv(query));
}

void tst_ExportRoads::queryTabExportGivesTheGridsRandomValues_data()
{
    QTest::addColumn<QString>("text");
    // As text, which the grid shows with the server's digits, as the file does.
    const QString select = u"SELECT id, CAST(RAND() AS CHAR) AS r FROM beta ORDER BY id"_s;
    // Paged: the tab's count calls RAND() once more for each row after the page.
    QTest::newRow("paged") << select;
    QTest::newRow("own_limit") << select + u" LIMIT 3"_s;
}

// The tab set the random seeds: the file holds the RAND() values the grid shows, also after
// another tab of the connection called RAND() meanwhile.
void tst_ExportRoads::queryTabExportGivesTheGridsRandomValues()
{
    QFETCH(QString, text);
    QTreeWidgetItem *database = openDatabase();
    QVERIFY(database);
    QueryWidget *query = openQueryTab(database);
    QVERIFY(query);
    QVERIFY(runInQueryTab(query, u"SET rand_seed1 = 1, rand_seed2 = 2"_s));
    QVERIFY(runInQueryTab(query, text));
    const QAbstractItemModel *grid = query->findChild<QTableView *>()->model();
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 3, serverWait);
    QMetaObject::invokeMethod(m_window->window.get(), "handleNewQuery");
    const QList<QueryWidget *> tabs = m_window->window->findChildren<QueryWidget *>();
    QCOMPARE(tabs.size(), 2);
    QVERIFY(runInQueryTab(tabs.at(tabs.at(0) == query ? 1 : 0), u"SELECT RAND()"_s));
    QCOMPARE(exportedAsCsv(query), gridAsCsv(query));
}

// A query that reads what the statement before it left gets nothing sent before it, not even a
// read of where RAND() starts from: the grid shows what the mariadb client shows, and the export
// says that the file holds its own connection's values of those reads, and new RAND() values.
void tst_ExportRoads::queryReadingThePreviousStatementExportSaysSo()
{
    QTreeWidgetItem *database = openDatabase();
    QVERIFY(database);
    QueryWidget *query = openQueryTab(database);
    QVERIFY(query);
    // The tab has read the tables it completes, which the user would wait for too.
    const QAbstractItemModel *words = query->findChild<QCompleter *>()->model();
    QTRY_VERIFY_WITH_TIMEOUT(
        !words->match(words->index(0, 0), Qt::DisplayRole, u"beta"_s).isEmpty(), serverWait);
    QVERIFY(runInQueryTab(query, u"SELECT SQL_CALC_FOUND_ROWS id FROM beta LIMIT 1"_s));
    QVERIFY(runInQueryTab(query, u"SELECT FOUND_ROWS() AS f, RAND() AS r"_s));
    const QAbstractItemModel *grid = query->findChild<QTableView *>()->model();
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 1, serverWait);
    QCOMPARE(grid->index(0, 0).data().toString(), u"3"_s);

    toolbarButton(query, u" Export Wizard"_s)->click();
    ExportDialog *wizard = shownWizard(query);
    QVERIFY(wizard);
    const QString log = exportCsvLog(wizard);
    QVERIFY2(log.contains(u"Export completed successfully."_s), qPrintable(log));
    QVERIFY2(log.contains(u"[WARN] The query reads what the statement before it left "_s) &&
                 log.contains(u"[WARN] RAND() draws its values again for the file, so they "
                              "differ from those the grid shows: "_s),
             qPrintable(log));
}

QTEST_MAIN(tst_ExportRoads)
#include "tst_ExportRoads.moc"
