#include "QueryExecution.h"
#include "QueryTab.h"
#include "QueryWidget.h"

#include "DatabaseBridge.h"
#include "PrivateServer.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "SqlCodeEditor.h"
#include "TestDatabase.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// Rows as the tests compare them: cells joined by "|", rows by line ends.
QString rowsText(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines.append(row.join(u'|'));
    return lines.join(u'\n');
}

// The rows of the last result set that the `mariadb` client printed in its XML form.
QString lastClientResult(const QString &output)
{
    static const QRegularExpression resultSet(u"<resultset[^>]*>.*?</resultset>"_s,
                                              QRegularExpression::DotMatchesEverythingOption);
    QString last;
    for (const QRegularExpressionMatch &match : resultSet.globalMatch(output))
        last = match.captured();
    QList<QStringList> rows;
    QXmlStreamReader xml(last);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row")
            rows.append(QStringList());
        else if (xml.name() == u"field" && !rows.isEmpty())
            rows.last().append(xml.attributes().value(u"xsi:nil"_s) == u"true"
                                   ? u"(null)"_s
                                   : xml.readElementText());
    }
    return rowsText(rows);
}

// What the grid of the tab shows.
QString gridText(const QueryTab &tab)
{
    const QAbstractItemModel *model = tab.grid->model();
    if (!model)
        return QString();
    QList<QStringList> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        rows.append(QStringList());
        for (int column = 0; column < model->columnCount(); ++column)
            rows.last().append(model->index(row, column).data().toString());
    }
    return rowsText(rows);
}

// Waits until what the tab sent after its page on its own (a count) has ended, as it has long
// before a user's next click.
bool settle()
{
    const bool done = QThreadPool::globalInstance()->waitForDone(20000);
    QCoreApplication::processEvents();
    return done;
}

// Waits until the tab has listed the tables of its database for completion, which it does on
// the shared session once it has chosen the database.
bool tablesListed(const QueryTab &tab)
{
    const auto *words = qobject_cast<const QStandardItemModel *>(tab.editor->completer()->model());
    return QTest::qWaitFor([words] { return !words->findItems(u"t"_s).isEmpty(); }, 10000);
}

// What the server received between the last `from` and the last `to` after it; `from` itself
// or `to` when they are not found.
QStringList sentBetween(const QStringList &log, const QString &from, const QString &to)
{
    const qsizetype end = log.lastIndexOf(to);
    if (end < 0)
        return {to};
    const qsizetype start = log.lastIndexOf(from, end - 1);
    if (start < 0)
        return {from};
    return log.mid(start + 1, end - start - 1);
}

// The statements of a connection's log that the tab sent: the server also logs those that
// note_row runs for each row.
QStringList tabsStatements(QStringList log)
{
    log.removeIf([](const QString &sql) { return sql.startsWith(u"INSERT INTO written "_s); });
    return log;
}

const QString kSeedsRead = u"SELECT @@SESSION.rand_seed1, @@SESSION.rand_seed2 LIMIT 1"_s;

} // namespace

class tst_QueryRunSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nextRunReadsWhatTheClientReads_data();
    void nextRunReadsWhatTheClientReads();
    void runGoesToTheTabsDatabaseWhereverTheSessionWent_data();
    void runGoesToTheTabsDatabaseWhereverTheSessionWent();
    void serverThatCannotBeReachedIsNamed();
    void runsTotal_data();
    void runsTotal();

private:
    // Puts the tables back as they were, the auto-increment counter included.
    void resetTables() const;

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<ScratchDatabase> m_other;
    std::unique_ptr<DatabaseBridge> m_bridge;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<ServerQueryLog> m_log;
};

void tst_QueryRunSession::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(u"qs"_s);
    m_other = std::make_unique<ScratchDatabase>(u"qt"_s);
    QVERIFY(m_db->isValid() && m_other->isValid());
    QVERIFY(m_db->exec(u"CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v INT, s CHAR(5)); "
                       "CREATE TABLE small (id INT PRIMARY KEY, v TINYINT); "
                       "CREATE TABLE written (id INT); "
                       "CREATE SEQUENCE numbers; "
                       "CREATE VIEW next_number AS SELECT NEXTVAL(numbers) AS n"_s));
    // A view that writes a row for each row it reads: reading it twice writes them twice.
    QVERIFY(m_db->exec(u"CREATE FUNCTION note_row(id INT) RETURNS INT MODIFIES SQL DATA "
                       "BEGIN INSERT INTO written VALUES (id); RETURN id; END"_s));
    QVERIFY(m_db->exec(u"CREATE VIEW noting AS SELECT id, v FROM t WHERE note_row(id) > 0"_s));
    m_log = std::make_unique<ServerQueryLog>();
    QVERIFY(m_log->isValid());
}

void tst_QueryRunSession::init()
{
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void tst_QueryRunSession::cleanup()
{
    m_prompts.reset();
    m_bridge.reset();
}

void tst_QueryRunSession::resetTables() const
{
    QVERIFY(m_db->exec(u"TRUNCATE t; INSERT INTO t (v, s) VALUES (1, 'one'), (2, 'two'), "
                       "(3, 'three'), (4, 'four'), (5, 'five'); "
                       "TRUNCATE small; INSERT INTO small VALUES (1, 1); "
                       "TRUNCATE written; ALTER SEQUENCE numbers RESTART WITH 1"_s));
}

void tst_QueryRunSession::nextRunReadsWhatTheClientReads_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("shown");      // read after the second, when it shows nothing itself
    QTest::addColumn<bool>("otherDatabase"); // the tab's database changes between the two
    QTest::addColumn<bool>("seedsRead");

    const QString calcFoundRows = u"SELECT SQL_CALC_FOUND_ROWS * FROM t LIMIT 1"_s;
    const QString update = u"UPDATE t SET v = v + 1 WHERE id < 3"_s;
    const QString warning = u"INSERT IGNORE INTO small VALUES (1, 300)"_s; // two warnings
    const QString failure = u"SELECT * FROM missing"_s;
    const QString counts = u"SELECT @@warning_count, @@error_count"_s;
    const QString cast = u"SELECT CAST(s AS INT) FROM t"_s;                   // five warnings
    const QString selfJoin = u"SELECT * FROM t AS a JOIN t AS b USING (v)"_s; // two id columns
    struct Case
    {
        const char *name;
        QString first;
        QString second;
        QString shown;
        bool afterDatabaseChange; // also as a row whose tab changes its database in between
        // The second is a query that does not read what the statement before it left: the seeds
        // of RAND() are read right before it, for its export. Before any other, nothing is sent.
        bool seedsRead = false;
    };
    const Case cases[] = {
        {"found_rows", calcFoundRows, u"SELECT FOUND_ROWS()"_s, {}, true},
        // Neither the session's sql_mode (for the quotes) nor the random seeds are read first.
        {"found_rows_quoted_with_rand",
         calcFoundRows,
         u"SELECT FOUND_ROWS() AS \"n\", RAND() >= 0 AS r"_s,
         {},
         false},
        {"last_query_cost",
         calcFoundRows,
         u"SHOW SESSION STATUS LIKE 'Last_query_cost'"_s,
         {},
         true},
        {"row_count", update, u"SELECT ROW_COUNT()"_s, {}, true},
        {"get_diagnostics", update, u"GET DIAGNOSTICS @n = ROW_COUNT"_s, u"SELECT @n"_s, true},
        {"last_insert_id",
         u"INSERT INTO t (v) VALUES (6)"_s,
         u"SELECT LAST_INSERT_ID()"_s,
         {},
         true,
         true},
        {"warnings", warning, u"SHOW WARNINGS"_s, {}, false},
        {"warning_counts", warning, counts, {}, false},
        {"errors_after_warnings", warning, u"SHOW ERRORS"_s, {}, false},
        {"errors_after_failure", failure, u"SHOW ERRORS"_s, {}, false},
        {"warnings_after_failure", failure, u"SHOW WARNINGS"_s, {}, false},
        {"counts_after_failure", failure, counts, {}, false},
        {"row_count_after_failure", failure, u"SELECT ROW_COUNT()"_s, {}, true},
        // A result that fits its page is followed by nothing: the next Run reads the user's
        // query, and a view's writes and sequence reads happen once.
        {"found_rows_after_a_page", u"SELECT * FROM t"_s, u"SELECT FOUND_ROWS()"_s, {}, false},
        {"warnings_after_a_page", cast, u"SHOW WARNINGS"_s, {}, false},
        {"warning_count_after_a_page", cast, u"SELECT @@warning_count"_s, {}, false},
        {"errors_after_a_page", selfJoin, u"SHOW ERRORS"_s, {}, false},
        {"last_query_cost_after_a_page",
         u"SELECT * FROM t"_s,
         u"SHOW SESSION STATUS LIKE 'Last_query_cost'"_s,
         {},
         false},
        {"rows_written_by_a_view",
         u"SELECT * FROM noting"_s,
         u"SELECT COUNT(*) FROM written"_s,
         {},
         false,
         true},
        {"sequence_read_by_a_view",
         u"SELECT * FROM next_number"_s,
         u"SELECT NEXTVAL(numbers)"_s,
         {},
         false,
         true},
        // Nothing goes before a text that reads the statement before it, whatever its quotes.
        {"last_query_cost_double_quotes",
         calcFoundRows,
         u"SHOW SESSION STATUS LIKE \"Last_query_cost\""_s,
         {},
         false},
        {"last_query_cost_backslash",
         calcFoundRows,
         u"SHOW SESSION STATUS LIKE 'Last\\_query\\_cost'"_s,
         {},
         false},
        {"warnings_double_quotes",
         u"SELECT CAST(\"x\" AS INT)"_s,
         u"SHOW WARNINGS /* \"after\" */"_s,
         {},
         false},
    };
    for (const Case &c : cases) {
        QTest::newRow(c.name) << c.first << c.second << c.shown << false << c.seedsRead;
        if (c.afterDatabaseChange)
            QTest::newRow(qPrintable(u"%1_other_database"_s.arg(QLatin1String(c.name))))
                << c.first << c.second << c.shown << true << c.seedsRead;
    }
}

// Two Runs in one tab read of each other what two commands in one session of the `mariadb`
// client read, also when the user chose another database between them (the client's `use`).
// In the same database the tab sends nothing between the two texts.
void tst_QueryRunSession::nextRunReadsWhatTheClientReads()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, shown);
    QFETCH(bool, otherDatabase);
    QFETCH(bool, seedsRead);

    resetTables();
    QString script = first + u";\n"_s;
    if (otherDatabase)
        script += u"use "_s + m_other->name() + u'\n';
    script += second + u";\n"_s;
    if (!shown.isEmpty())
        script += shown + u";\n"_s;
    QString output;
    TestDatabase::runClient(m_db->name(), script.toUtf8(), &output, {u"--xml"_s, u"--force"_s});
    const QString client = lastClientResult(output);
    QVERIFY2(output.contains(u"<resultset"_s), qPrintable(output));

    resetTables();
    QueryTab tab(m_bridge.get(), m_db->name());
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), m_db->name(), 10000);
    QVERIFY(tablesListed(tab));
    QVERIFY(tab.run(first));
    const QString firstSent = tab.lastMessage(0);
    QVERIFY(settle());
    if (otherDatabase) {
        QVERIFY(tab.chooseDatabase(m_other->name()));
        QCOMPARE(tab.databasePicker->currentText(), m_other->name());
    }
    QVERIFY(tab.run(second));
    const QString secondSent = tab.lastMessage(0);
    if (!shown.isEmpty())
        QVERIFY(tab.run(shown));
    QCOMPARE(gridText(tab), client);
    if (!otherDatabase)
        QCOMPARE(sentBetween(tabsStatements(m_log->statementsOf(m_bridge->serverConnectionId())),
                             firstSent, secondSent),
                 seedsRead ? QStringList{kSeedsRead} : QStringList());
}

void tst_QueryRunSession::runGoesToTheTabsDatabaseWhereverTheSessionWent_data()
{
    QTest::addColumn<QString>("moved"); // how the shared session goes to the other database
    QTest::addColumn<bool>("byOtherTab");
    QTest::addColumn<bool>("serverReports"); // the server reports changes of the database
    QTest::newRow("use_inside_the_text") << u"SELECT 1; USE %1"_s << false << true;
    QTest::newRow("other_tab") << u"SELECT 1"_s << true << true;
    QTest::newRow("use_inside_the_text_unreported") << u"SELECT 1; USE %1"_s << false << false;
}

// The tab sends nothing before its text while the session is in its database; wherever its own
// text or another tab took the session, its next Run runs in its database, also on a server
// that does not report where the session went.
void tst_QueryRunSession::runGoesToTheTabsDatabaseWhereverTheSessionWent()
{
    QFETCH(QString, moved);
    QFETCH(bool, byOtherTab);
    QFETCH(bool, serverReports);
    if (!serverReports)
        QVERIFY(m_bridge->executeNativeQuerySync(u"SET SESSION session_track_schema = OFF"_s).ok());
    QueryTab tab(m_bridge.get(), m_db->name());
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), m_db->name(), 10000);
    QVERIFY(tab.run(u"SELECT DATABASE()"_s));
    QCOMPARE(tab.cell(0, 0), m_db->name());

    const QString text = QString(moved).replace(u"%1"_s, m_other->quotedName());
    if (byOtherTab) {
        QueryTab other(m_bridge.get(), m_other->name());
        QTRY_COMPARE_WITH_TIMEOUT(other.databasePicker->currentText(), m_other->name(), 10000);
        QVERIFY(other.run(text));
    } else {
        QVERIFY(tab.run(text));
    }
    QCOMPARE(m_bridge->executeScalar(u"SELECT DATABASE()"_s).toString(), m_other->name());
    QVERIFY(tab.run(u"SELECT DATABASE()"_s));
    QCOMPARE(tab.cell(0, 0), m_db->name());
    QCOMPARE(m_prompts->entries(u"critical"_s), QStringList());
}

// While the server is down every Run says that it cannot be reached, with the connection's own
// error, in a tab that ran before and in one opened meanwhile (whose database list cannot be
// read either). Once it is back, the first Run that opens the connection again fills the
// database list of every tab, and each tab is told once of the new session, then runs.
void tst_QueryRunSession::serverThatCannotBeReachedIsNamed()
{
    PrivateServer server;
    QVERIFY(server.isValid());
    const QString database = u"kept"_s;
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(server.connectionInfo()).ok());
    QVERIFY(bridge.executeNativeQuerySync(u"CREATE DATABASE kept"_s).ok());
    QueryTab ran(&bridge, database);
    QTRY_COMPARE_WITH_TIMEOUT(ran.databasePicker->currentText(), database, 10000);
    QVERIFY(ran.run(u"SET @v = 5"_s));
    QCOMPARE(ran.summary(u"Error:"_s), u"0"_s);

    QVERIFY(server.halt());
    const QString unreachable = u"The server cannot be reached, so nothing of the text was run: "
                                "Lỗi kết nối MySQL: Can't connect to server on "_s;
    for (int run = 0; run < 2; ++run) {
        QVERIFY(ran.run(u"SELECT @v"_s));
        QVERIFY2(ran.lastMessage(1).startsWith(unreachable), qPrintable(ran.lastMessage(1)));
    }
    QueryTab opened(&bridge, database);
    QTRY_COMPARE_WITH_TIMEOUT(opened.lastMessage(0), u"SHOW DATABASES"_s, 10000);
    QCOMPARE(opened.databasePicker->count(), 0);
    QVERIFY(opened.run(u"SELECT DATABASE()"_s));
    QVERIFY2(opened.lastMessage(1).startsWith(unreachable), qPrintable(opened.lastMessage(1)));
    QCOMPARE(m_prompts->entries(u"critical"_s).size(), 3);

    QVERIFY(server.resume());
    QVERIFY(ran.run(u"SELECT @v"_s));
    QCOMPARE(ran.lastMessage(1), kNewSessionNotice);
    QTRY_COMPARE_WITH_TIMEOUT(opened.databasePicker->currentText(), database, 10000);
    QVERIFY(opened.databasePicker->count() > 1);
    QVERIFY(ran.run(u"SELECT @v"_s));
    QCOMPARE(ran.lastMessage(1), u"Fetched 1 rows"_s);
    QCOMPARE(ran.cell(0, 0), u"(null)"_s);

    QVERIFY(opened.run(u"SELECT DATABASE()"_s));
    QCOMPARE(opened.lastMessage(1), kNewSessionNotice);
    QVERIFY(opened.run(u"SELECT DATABASE()"_s));
    QCOMPARE(opened.cell(0, 0), database);
    QCOMPARE(m_prompts->entries(u"critical"_s).size(), 5);
}

void tst_QueryRunSession::runsTotal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("counted"); // the count follows the page
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("buttons");    // first, previous, next, last, page size enabled
    QTest::addColumn<QString>("labelOf500"); // once the page size is 500
    QTest::addColumn<int>("written");        // rows the text wrote through note_row

    // A first page that is not full holds every row: nothing follows it.
    const QString five = u"Page 1 / 1 (Total: 5 rows)"_s;
    QTest::newRow("fits_its_page")
        << u"SELECT * FROM t"_s << false << five << u"00001"_s << five << 0;
    QTest::newRow("no_rows") << u"SELECT * FROM t WHERE id < 0"_s << false
                             << u"Page 1 / 1 (Total: 0 rows)"_s << u"00001"_s
                             << u"Page 1 / 1 (Total: 0 rows)"_s << 0;
    // Also where the count would not be sent, since it would run the calls again.
    QTest::newRow("fits_its_page_writing")
        << u"SELECT id, note_row(id) FROM t"_s << false << five << u"00001"_s << five << 5;
    // A full page does not tell the total: the count does.
    QTest::newRow("exactly_its_page")
        << u"SELECT * FROM seq_1_to_100"_s << true << u"Page 1 / 1 (Total: 100 rows)"_s
        << u"00001"_s << u"Page 1 / 1 (Total: 100 rows)"_s << 0;
    QTest::newRow("larger_than_its_page")
        << u"SELECT * FROM seq_1_to_150"_s << true << u"Page 1 / 2 (Total: 150 rows)"_s
        << u"00111"_s << u"Page 1 / 1 (Total: 150 rows)"_s << 0;
}

// The total of a Run comes from its first page where that holds every row, else from the count
// sent after the page; a larger page size then sends the page again, without a count, and
// keeps the total.
void tst_QueryRunSession::runsTotal()
{
    QFETCH(QString, text);
    QFETCH(bool, counted);
    QFETCH(QString, label);
    QFETCH(QString, buttons);
    QFETCH(QString, labelOf500);
    QFETCH(int, written);

    resetTables();
    QueryTab tab(m_bridge.get(), m_db->name());
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), m_db->name(), 10000);
    QVERIFY(tablesListed(tab));
    QVERIFY(tab.run(text));
    const QString page = text + u" LIMIT 100 OFFSET 0"_s;
    QCOMPARE(tab.lastMessage(0), page);
    QVERIFY(settle());
    QCOMPARE(tab.pageLabel->text(), label);
    QCOMPARE(tab.enabledPageButtons(), buttons);
    const QString count = u"SELECT COUNT(*) FROM ("_s + text + u") AS _cnt_alias"_s;
    const auto sentAfter = [&](const QString &sent) {
        const QStringList log = tabsStatements(m_log->statementsOf(m_bridge->serverConnectionId()));
        return log.mid(log.lastIndexOf(sent) + 1);
    };
    QCOMPARE(sentAfter(page), counted ? QStringList{count} : QStringList());
    QCOMPARE(
        m_bridge->executeScalar(u"SELECT COUNT(*) FROM "_s + m_db->quotedName() + u".written"_s)
            .toInt(),
        written);

    tab.finished->clear();
    tab.pageSize->setCurrentText(u"500"_s);
    QVERIFY(tab.finished->wait(20000));
    const QString largerPage = text + u" LIMIT 500 OFFSET 0"_s;
    QCOMPARE(tab.lastMessage(0), largerPage);
    QVERIFY(settle());
    QCOMPARE(sentAfter(largerPage), QStringList());
    QCOMPARE(tab.pageLabel->text(), labelOf500);
    QCOMPARE(tab.enabledPageButtons(), u"00001"_s);
}

QTEST_MAIN(tst_QueryRunSession)
#include "tst_QueryRunSession.moc"
