/*
 * Checks that rows copied into another database keep their values whether or not the writing
 * session's sql_mode holds NO_BACKSLASH_ESCAPES. initTestCase fills one source database once. Each
 * data row then makes a copy database whose name holds a backslash and a tab, creates both tables
 * there LIKE the source, and sets the writer's mode and verifies it. It copies one table through
 * literal INSERT statements and the other through bound parameters, then compares each copy with
 * its source. The reader connects with no database named and reads the source by qualified name.
 */
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"
#include "StoredColumns.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Every literal the program builds must mean the same whether or not the server's sql_mode
// holds NO_BACKSLASH_ESCAPES, under which a backslash is an ordinary character.
class tst_LiteralModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valuesKeepTheirValue_data();
    void valuesKeepTheirValue();

private:
    // Built once in initTestCase and shared by both data rows; each row writes only into its own
    // copy.
    std::unique_ptr<ScratchDatabase> m_source;
};

namespace {

QString quoted(const QString &name)
{
    // The name is wrapped in backticks after sqlEscapeIdentifier, and both statement forms below
    // use it for the table.
    return u'`' + sqlEscapeIdentifier(name) + u'`';
}

// Copies `table` row by row: as INSERT statements of literals, or with `?` parameters.
bool copyRows(DatabaseBridge &from, DatabaseBridge &to, const QString &database,
              const QString &table, bool parameters, QString *error)
{
    const QList<StoredColumn> columns =
        storedColumns(from.executeNativeQuerySync(storedColumnsQuery(database, table)));
    // Rows come ordered by the first column, so the copy is written in that order; only this
    // query's error ends the copy here.
    const QueryResult rows =
        from.executeNativeQuerySync(exactRowsSelect(database, table, columns) + u" ORDER BY 1"_s);
    if (!rows.error.isEmpty()) {
        *error = rows.error;
        return false;
    }
    // One ? per result column, joined into the VALUES list of the parameter form.
    QStringList marks;
    for (qsizetype i = 0; i < rows.columns.size(); ++i)
        marks.append(u"?"_s);
    for (const QList<QVariant> &row : rows.rows) {
        // Only the literal form puts the values into the statement text through
        // formatInsertValuesTuple, and that text is what the session's sql_mode reads; the
        // parameter form sends them bound to the ? marks.
        const bool ok =
            parameters
                ? to.executeUpdateSync(
                      u"INSERT INTO %1 VALUES (%2)"_s.arg(quoted(table), marks.join(u", "_s)), row)
                : to.executeScriptSync(u"INSERT INTO %1 VALUES %2"_s.arg(
                                           quoted(table), formatInsertValuesTuple(row)),
                                       false);
        // The first failing row ends the copy with the writer's error; rows inserted before it
        // stay in the copy.
        if (!ok) {
            *error = to.lastError();
            return false;
        }
    }
    return true;
}

} // namespace

void tst_LiteralModes::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_source = std::make_unique<ScratchDatabase>(u"modes"_s);
    QVERIFY(ValueTable::create(*m_source));
}

void tst_LiteralModes::valuesKeepTheirValue_data()
{
    QTest::addColumn<bool>("noBackslashEscapes");
    QTest::newRow("default_mode") << false;
    QTest::newRow("no_backslash_escapes") << true;
}

void tst_LiteralModes::valuesKeepTheirValue()
{
    QFETCH(bool, noBackslashEscapes);
    // The copy's own name holds a backslash and a tab, for the look-ups below.
    ScratchDatabase copy(u"co\\py\t"_s);
    QVERIFY(copy.isValid());
    for (const QString &table : {ValueTable::name(), ValueTable::latin1Name()}) {
        QVERIFY(
            copy.exec(u"CREATE TABLE %1 LIKE %2.%1"_s.arg(quoted(table), m_source->quotedName())));
    }
    DatabaseBridge reader;
    DatabaseBridge writer;
    QVERIFY(TestDatabase::connect(reader));
    QVERIFY(TestDatabase::connect(writer, copy.name()));
    // Adds the flag to the session's current mode or takes it out, so the other flags stay as the
    // server had them.
    const QString mode = noBackslashEscapes ? u"CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"_s
                                            : u"REPLACE(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '')"_s;
    QVERIFY(writer.executeScriptSync(u"SET SESSION sql_mode = "_s + mode, false));
    QCOMPARE(writer.executeScalar(u"SELECT @@sql_mode LIKE '%NO_BACKSLASH_ESCAPES%'"_s).toInt(),
             noBackslashEscapes ? 1 : 0);

    QString error;
    // The table under ValueTable::name() goes through literals and the latin1 one through
    // parameters, so each path is checked on one table.
    QVERIFY2(copyRows(reader, writer, m_source->name(), ValueTable::name(), false, &error),
             qPrintable(error));
    QVERIFY2(copyRows(reader, writer, m_source->name(), ValueTable::latin1Name(), true, &error),
             qPrintable(error));
    // ValueTable::compare gives an empty string when the copy matches the source.
    QCOMPARE(ValueTable::compare(reader, m_source->name(), ValueTable::name(), copy.name(),
                                 ValueTable::name()),
             QString());
    QCOMPARE(ValueTable::compare(reader, m_source->name(), ValueTable::latin1Name(), copy.name(),
                                 ValueTable::latin1Name()),
             QString());

    // The bridge's own look-ups find names that hold a backslash and a tab.
    QCOMPARE(writer.getSchemaCharsetSync(copy.name()).charset, u"utf8mb4"_s);
    QCOMPARE(writer.getTableCharsetSync(copy.name(), ValueTable::name()), u"utf8mb4"_s);
    QCOMPARE(writer.getTableCharsetSync(copy.name(), ValueTable::latin1Name()), u"latin1"_s);
    QCOMPARE(writer.getTableCharsetsSync(copy.name()).value(ValueTable::latin1Name()), u"latin1"_s);
}

QTEST_GUILESS_MAIN(tst_LiteralModes)
#include "tst_LiteralModes.moc"
