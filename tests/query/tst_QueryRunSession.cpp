#include "QueryExecution.h"
#include "QueryTab.h"
#include "QueryWidget.h"

#include "DatabaseBridge.h"
#include "PrivateServer.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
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

private:
    // Puts the tables back as they were, the auto-increment counter included.
    void resetTables() const;

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<ScratchDatabase> m_other;
    std::unique_ptr<DatabaseBridge> m_bridge;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

void tst_QueryRunSession::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(u"qs"_s);
    m_other = std::make_unique<ScratchDatabase>(u"qt"_s);
    QVERIFY(m_db->isValid() && m_other->isValid());
    QVERIFY(m_db->exec(u"CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v INT); "
                       "CREATE TABLE small (id INT PRIMARY KEY, v TINYINT)"_s));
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
    QVERIFY(m_db->exec(u"TRUNCATE t; INSERT INTO t (v) VALUES (1), (2), (3), (4), (5); "
                       "TRUNCATE small; INSERT INTO small VALUES (1, 1)"_s));
}

void tst_QueryRunSession::nextRunReadsWhatTheClientReads_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("shown");      // read after the second, when it shows nothing itself
    QTest::addColumn<bool>("otherDatabase"); // the tab's database changes between the two

    const QString calcFoundRows = u"SELECT SQL_CALC_FOUND_ROWS * FROM t LIMIT 1"_s;
    const QString update = u"UPDATE t SET v = v + 1 WHERE id < 3"_s;
    const QString warning = u"INSERT IGNORE INTO small VALUES (1, 300)"_s; // two warnings
    const QString failure = u"SELECT * FROM missing"_s;
    const QString counts = u"SELECT @@warning_count, @@error_count"_s;
    struct Case
    {
        const char *name;
        QString first;
        QString second;
        QString shown;
        bool afterDatabaseChange; // also as a row whose tab changes its database in between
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
         true},
        {"warnings", warning, u"SHOW WARNINGS"_s, {}, false},
        {"warning_counts", warning, counts, {}, false},
        {"errors_after_warnings", warning, u"SHOW ERRORS"_s, {}, false},
        {"errors_after_failure", failure, u"SHOW ERRORS"_s, {}, false},
        {"warnings_after_failure", failure, u"SHOW WARNINGS"_s, {}, false},
        {"counts_after_failure", failure, counts, {}, false},
        {"row_count_after_failure", failure, u"SELECT ROW_COUNT()"_s, {}, true},
    };
    for (const Case &c : cases) {
        QTest::newRow(c.name) << c.first << c.second << c.shown << false;
        if (c.afterDatabaseChange)
            QTest::newRow(qPrintable(u"%1_other_database"_s.arg(QLatin1String(c.name))))
                << c.first << c.second << c.shown << true;
    }
}

// Two Runs in one tab read of each other what two commands in one session of the `mariadb`
// client read, also when the user chose another database between them (the client's `use`).
void tst_QueryRunSession::nextRunReadsWhatTheClientReads()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, shown);
    QFETCH(bool, otherDatabase);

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
    QVERIFY(tab.run(first));
    if (otherDatabase) {
        QVERIFY(tab.chooseDatabase(m_other->name()));
        QCOMPARE(tab.databasePicker->currentText(), m_other->name());
    }
    QVERIFY(tab.run(second));
    if (!shown.isEmpty())
        QVERIFY(tab.run(shown));
    QCOMPARE(gridText(tab), client);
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

QTEST_MAIN(tst_QueryRunSession)
#include "tst_QueryRunSession.moc"
