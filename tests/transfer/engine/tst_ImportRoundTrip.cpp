// What the program exports imports back unchanged: every kind of value of the value tables goes
// out through the export job into a CSV or JSON file and in again, with the columns the file
// yields to the wizard, through the import job into an empty copy of its table, which must then
// hold the same rows.
#include "ImportFixtures.h"

#include "CsvImportReader.h"
#include "ExportJob.h"
#include "ImportJob.h"
#include "JsonImportReader.h"

#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ImportFixtures;

Q_DECLARE_METATYPE(ExportFormat)
Q_DECLARE_METATYPE(ImportFormat)

class tst_ImportRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportedTableImportsBack_data();
    void exportedTableImportsBack();

private:
    QStringList columnNames(const QString &table);
    // Exports all `columns` of `table` into `path`; the job's failure text, empty when done.
    QString exportTable(const QString &table, const QStringList &columns, ExportFormat format,
                        const QString &path);

    DatabaseBridge m_bridge;
    std::unique_ptr<ScratchDatabase> m_db;
    QTemporaryDir m_dir;
};

void tst_ImportRoundTrip::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
    m_db = std::make_unique<ScratchDatabase>(u"roundtrip"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(ValueTable::create(*m_db));
}

QStringList tst_ImportRoundTrip::columnNames(const QString &table)
{
    const QueryResult listed = m_bridge.executeNativeQuerySync(
        u"SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = %1 AND "
        "TABLE_NAME = %2 ORDER BY ORDINAL_POSITION"_s.arg(toSqlLiteral(m_db->name()),
                                                          toSqlLiteral(table)));
    QStringList names;
    for (const QList<QVariant> &row : listed.rows)
        names.append(row.first().toString());
    return names;
}

QString tst_ImportRoundTrip::exportTable(const QString &table, const QStringList &columns,
                                         ExportFormat format, const QString &path)
{
    ExportRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = m_db->name();
    request.table = table;
    request.columns = columns;
    request.format = format;
    request.filePath = path;
    return runExportJob(request);
}

void tst_ImportRoundTrip::exportedTableImportsBack_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<ExportFormat>("exportFormat");
    QTest::addColumn<ImportFormat>("importFormat");
    QTest::newRow("csv") << ValueTable::name() << ExportFormat::Csv << ImportFormat::Csv;
    QTest::newRow("json") << ValueTable::name() << ExportFormat::Json << ImportFormat::Json;
    QTest::newRow("latin1 csv") << ValueTable::latin1Name() << ExportFormat::Csv
                                << ImportFormat::Csv;
    QTest::newRow("latin1 json") << ValueTable::latin1Name() << ExportFormat::Json
                                 << ImportFormat::Json;
}

void tst_ImportRoundTrip::exportedTableImportsBack()
{
    QFETCH(QString, table);
    QFETCH(ExportFormat, exportFormat);
    QFETCH(ImportFormat, importFormat);
    const QStringList names = columnNames(table);
    QVERIFY(names.size() > 1);

    const QString path =
        m_dir.filePath(u"%1.%2"_s.arg(QTest::currentDataTag(), exportFileExtension(exportFormat)));
    const QString exported = exportTable(table, names, exportFormat, path);
    QVERIFY2(exported.isEmpty(), qPrintable(exported));

    const QString copy = u"copy of "_s + QTest::currentDataTag();
    QVERIFY(m_db->exec(u"CREATE TABLE `%1` LIKE `%2`"_s.arg(sqlEscapeIdentifier(copy),
                                                            sqlEscapeIdentifier(table))));
    QList<std::pair<QString, QString>> sameNames;
    for (const QString &name : names)
        sameNames.append({name, name});
    ImportRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = m_db->name();
    request.table = copy;
    request.format = importFormat;
    request.path = path;
    // The source columns as the wizard finds them in the file. The first row is NULL but for
    // its id, and a JSON export writes no member for NULL.
    const SourceColumnsResult header = importFormat == ImportFormat::Csv
                                           ? readCsvHeader(path, request.delimiter)
                                           : readJsonHeader(path);
    QVERIFY2(header.ok(), qPrintable(header.error));
    QCOMPARE(QSet<QString>(header.names.cbegin(), header.names.cend()),
             QSet<QString>(names.cbegin(), names.cend()));
    request.columns = columns(m_bridge, m_db->name(), copy, header.names, sameNames);
    QCOMPARE(request.columns.targetNames, names);

    const Run run = runImport(request);
    QVERIFY2(run.outcome.isDone(), qPrintable(run.log.join(u'\n')));
    QCOMPARE(ValueTable::compare(m_bridge, m_db->name(), table, m_db->name(), copy), QString());
}

QTEST_MAIN(tst_ImportRoundTrip)
#include "tst_ImportRoundTrip.moc"
