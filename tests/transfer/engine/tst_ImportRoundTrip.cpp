// What the program exports imports back unchanged: every kind of value of the value tables goes
// out through the export job into a CSV or JSON file and in again, with the columns the file
// yields to the wizard, through the import job into an empty copy of its table, which must then
// hold the same rows. BIT values of every size, spatial values with their SRID, every character
// of a text and FLOAT values up to the largest come back from a workbook too.
#include "ImportFixtures.h"

#include "CsvImportReader.h"
#include "ExcelConverter.h"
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
    void bitsImportBack_data() { formats_data(); }
    void bitsImportBack();
    void shapesImportBack_data() { formats_data(); }
    void shapesImportBack();
    void textsImportBack_data() { formats_data(); }
    void textsImportBack();
    void floatsImportBack_data() { formats_data(); }
    void floatsImportBack();

private:
    void formats_data();
    QStringList columnNames(const QString &table);
    // Exports all `columns` of `table` into `path`; the job's failure text, empty when done.
    QString exportTable(const QString &table, const QStringList &columns, ExportFormat format,
                        const QString &path);
    // Exports `names` of `table` and imports the file into `copy`, a new empty copy of the
    // table: the failure, empty when both went through.
    QString exportAndImport(const QString &table, const QStringList &names,
                            ExportFormat exportFormat, ImportFormat importFormat,
                            const QString &copy);
    // The rows of `table` ordered by id, each the columns of `selectList` joined by "|".
    QStringList rowsAsText(const QString &selectList, const QString &table);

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

void tst_ImportRoundTrip::formats_data()
{
    QTest::addColumn<ExportFormat>("exportFormat");
    QTest::addColumn<ImportFormat>("importFormat");
    QTest::newRow("xlsx") << ExportFormat::Xlsx << ImportFormat::Excel;
    QTest::newRow("csv") << ExportFormat::Csv << ImportFormat::Csv;
    QTest::newRow("json") << ExportFormat::Json << ImportFormat::Json;
}

QString tst_ImportRoundTrip::exportAndImport(const QString &table, const QStringList &names,
                                             ExportFormat exportFormat, ImportFormat importFormat,
                                             const QString &copy)
{
    const QString path = m_dir.filePath(
        u"%1 %2.%3"_s.arg(table, QTest::currentDataTag(), exportFileExtension(exportFormat)));
    const QString exported = exportTable(table, names, exportFormat, path);
    if (!exported.isEmpty())
        return u"export: "_s + exported;
    if (!m_db->exec(u"CREATE TABLE `%1` LIKE `%2`"_s.arg(sqlEscapeIdentifier(copy),
                                                         sqlEscapeIdentifier(table))))
        return u"no copy"_s;
    ImportRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = m_db->name();
    request.table = copy;
    request.format = importFormat;
    request.path = path;
    request.excel.interpreter = pythonWithOpenpyxl();
    request.excel.scriptPath = ExcelConverter::installed().scriptPath;
    // A workbook's columns are the export's titles.
    const SourceColumnsResult header = importFormat == ImportFormat::Csv ? readCsvHeader(path, u',')
                                       : importFormat == ImportFormat::Json
                                           ? readJsonHeader(path)
                                           : SourceColumnsResult{names, {}};
    if (!header.ok())
        return u"header: "_s + header.error;
    QList<std::pair<QString, QString>> sameNames;
    for (const QString &name : names)
        sameNames.append({name, name});
    request.columns = columns(m_bridge, m_db->name(), copy, header.names, sameNames);
    const Run run = runImport(request);
    return run.outcome.isDone() ? QString() : run.log.join(u'\n') + run.outcome.error;
}

QStringList tst_ImportRoundTrip::rowsAsText(const QString &selectList, const QString &table)
{
    QStringList lines;
    const QueryResult result =
        m_bridge.executeNativeQuerySync(u"SELECT CONCAT_WS('|', %1) FROM %2.`%3` ORDER BY id"_s.arg(
            selectList, m_db->quotedName(), sqlEscapeIdentifier(table)));
    if (!result.error.isEmpty())
        return {result.error};
    for (const QList<QVariant> &row : result.rows)
        lines.append(row.value(0).toString());
    return lines;
}

// A workbook holds BIT values of up to 15 digits as numbers and the larger ones (2^53 and up,
// past what a spreadsheet's number holds exactly, among them) as the text of their digits; CSV
// and JSON write them as hexadecimal.
void tst_ImportRoundTrip::bitsImportBack()
{
    QFETCH(ExportFormat, exportFormat);
    QFETCH(ImportFormat, importFormat);
    if (importFormat == ImportFormat::Excel && pythonWithOpenpyxl().isEmpty())
        QSKIP("no Python with openpyxl");
    QVERIFY(m_db->exec(
        u"CREATE TABLE IF NOT EXISTS bits (id INT PRIMARY KEY, b1 BIT(1), b5 BIT(5), b64 BIT(64));"
        "DELETE FROM bits; INSERT INTO bits VALUES (1, NULL, NULL, NULL), "
        "(2, 1, 31, 9007199254740991), (3, 0, 0, 9007199254740992), (4, NULL, 16, "
        "9007199254740993), (5, NULL, NULL, 999999999999999), (6, NULL, NULL, 1000000000000000), "
        "(7, NULL, NULL, 1000000000000001), (8, NULL, NULL, 9223372036854775808), "
        "(9, NULL, NULL, 18446744073709551615)"_s));
    const QString copy = u"bits from "_s + QTest::currentDataTag();
    const QString failed = exportAndImport(u"bits"_s, {u"id"_s, u"b1"_s, u"b5"_s, u"b64"_s},
                                           exportFormat, importFormat, copy);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString columns = u"id, HEX(b1), HEX(b5), HEX(b64)"_s;
    const QStringList original = rowsAsText(columns, u"bits"_s);
    QCOMPARE(original.size(), 9);
    QCOMPARE(rowsAsText(columns, copy), original);
}

// A spatial value goes out as the hexadecimal of the server's bytes, its SRID first, and comes
// back as those bytes.
void tst_ImportRoundTrip::shapesImportBack()
{
    QFETCH(ExportFormat, exportFormat);
    QFETCH(ImportFormat, importFormat);
    if (importFormat == ImportFormat::Excel && pythonWithOpenpyxl().isEmpty())
        QSKIP("no Python with openpyxl");
    QVERIFY(m_db->exec(
        u"CREATE TABLE IF NOT EXISTS shapes (id INT PRIMARY KEY, p POINT REF_SYSTEM_ID=4326, "
        "poly POLYGON REF_SYSTEM_ID=3857, g GEOMETRY); DELETE FROM shapes; "
        "INSERT INTO shapes VALUES (1, NULL, NULL, NULL), "
        "(2, ST_GeomFromText('POINT(1.5 -2.25)', 4326), "
        "ST_GeomFromText('POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,3 2,3 3,2 2))', 3857), "
        "ST_GeomFromText('MULTIPOINT(1 1,2 2)', 4326)), "
        "(3, ST_GeomFromText('POINT(0 0)', 4326), ST_GeomFromText('POLYGON((0 0,1 0,0 1,0 0))', "
        "3857), ST_GeomFromText('LINESTRING(7 8,9 10)'))"_s));
    const QString copy = u"shapes from "_s + QTest::currentDataTag();
    const QString failed = exportAndImport(u"shapes"_s, {u"id"_s, u"p"_s, u"poly"_s, u"g"_s},
                                           exportFormat, importFormat, copy);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString columns = u"id, ST_SRID(p), HEX(ST_AsWKB(p)), ST_SRID(poly), "
                            "HEX(ST_AsWKB(poly)), ST_SRID(g), HEX(ST_AsWKB(g)), HEX(g)"_s;
    const QStringList original = rowsAsText(columns, u"shapes"_s);
    QCOMPARE(original.size(), 3);
    QVERIFY(original.at(1).startsWith(u"2|4326|"_s));
    QCOMPARE(rowsAsText(columns, copy), original);
}

// A workbook's XML holds some characters only as escapes ("_x000D_" for a carriage return), which
// spreadsheet programs read back as the characters; a text that holds such an escape literally
// stays as it was typed. The column's name holds one as well, so that the titles must match.
void tst_ImportRoundTrip::textsImportBack()
{
    QFETCH(ExportFormat, exportFormat);
    QFETCH(ImportFormat, importFormat);
    if (importFormat == ImportFormat::Excel && pythonWithOpenpyxl().isEmpty())
        QSKIP("no Python with openpyxl");
    const QList<std::pair<QString, QString>> texts = {
        {u"control_characters_mixed"_s, u"X'61006209630A640D0A6551'"_s},
        {u"carriage_return"_s, u"CONCAT('a', CHAR(13), 'b')"_s},
        {u"crlf_at_the_end"_s, u"CONCAT('a', CHAR(13, 10))"_s},
        {u"tab"_s, u"CONCAT(CHAR(9), 'a', CHAR(9))"_s},
        {u"nul_alone"_s, u"CHAR(0)"_s},
        {u"every_control_character"_s,
         u"CHAR(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, "
         "23, 24, 25, 26, 27, 28, 29, 30, 31, 127)"_s},
        {u"typed_escape"_s, u"'_x000D_'"_s},
        {u"typed_escapes_of_every_spelling"_s,
         u"'_x005F_x000D_ _x000d_ _X000D_ _x00D_ __x0041_'"_s},
        {u"typed_escape_before_a_control_character"_s, u"CONCAT('_x0041', CHAR(1), '_x0041_')"_s},
        {u"emoji"_s, u"_utf8mb4 X'F09F988020F09F918DF09F8FBD'"_s},
        {u"noncharacters"_s, u"_utf8mb4 X'EFBFBE61EFBFBF'"_s},
    };
    QString rows;
    for (qsizetype i = 0; i < texts.size(); ++i)
        rows += u"%1(%2, %3)"_s.arg(i == 0 ? u""_s : u", "_s).arg(i + 1).arg(texts[i].second);
    QVERIFY(m_db->exec(u"CREATE TABLE IF NOT EXISTS texts (id INT PRIMARY KEY, "
                       "`t_x0041_` TEXT CHARACTER SET utf8mb4); DELETE FROM texts; "
                       "INSERT INTO texts VALUES "_s +
                       rows));
    const QString copy = u"texts from "_s + QTest::currentDataTag();
    const QString failed =
        exportAndImport(u"texts"_s, {u"id"_s, u"t_x0041_"_s}, exportFormat, importFormat, copy);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString columns = u"id, HEX(`t_x0041_`)"_s;
    const QStringList original = rowsAsText(columns, u"texts"_s);
    QCOMPARE(original.size(), texts.size());
    QCOMPARE(original.first(), u"1|61006209630A640D0A6551"_s);
    const QStringList imported = rowsAsText(columns, copy);
    QCOMPARE(imported.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        QVERIFY2(imported[i] == original[i], qPrintable(texts[i].first + u": "_s + imported[i] +
                                                        u" instead of "_s + original[i]));
}

// The server refuses a text beyond the largest FLOAT, which that float's own shortest text
// (3.4028235e+38) is, and reads a text as a double before it rounds it to a float, which takes
// the shortest text of one float (7.038531e-26) to the float beside it; the smallest normal and
// denormal floats and the fractions a float holds inexactly come back as well.
void tst_ImportRoundTrip::floatsImportBack()
{
    QFETCH(ExportFormat, exportFormat);
    QFETCH(ImportFormat, importFormat);
    if (importFormat == ImportFormat::Excel && pythonWithOpenpyxl().isEmpty())
        QSKIP("no Python with openpyxl");
    // Doubles the server rounds to the float nearest them.
    const QStringList values = {u"3.4028234663852886e38"_s,
                                u"-3.4028234663852886e38"_s,
                                u"3.4028232635611926e38"_s,
                                u"1.1754943508222875e-38"_s,
                                u"-1.1754942106924411e-38"_s,
                                u"1.401298464324817e-45"_s,
                                u"0.1"_s,
                                u"-16777217"_s,
                                u"123456.789"_s,
                                u"7.038530691851209e-26"_s,
                                u"0"_s};
    QString rows;
    for (qsizetype i = 0; i < values.size(); ++i)
        rows += u"%1(%2, %3)"_s.arg(i == 0 ? u""_s : u", "_s).arg(i + 1).arg(values[i]);
    QVERIFY(m_db->exec(u"CREATE TABLE IF NOT EXISTS floats (id INT PRIMARY KEY, f FLOAT); "
                       "DELETE FROM floats; INSERT INTO floats VALUES "_s +
                       rows));
    const QString copy = u"floats from "_s + QTest::currentDataTag();
    const QString failed =
        exportAndImport(u"floats"_s, {u"id"_s, u"f"_s}, exportFormat, importFormat, copy);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // The double of a float is exact, and prints all of its digits.
    const QString columns = u"id, CAST(f AS DOUBLE)"_s;
    const QStringList original = rowsAsText(columns, u"floats"_s);
    QCOMPARE(original.size(), values.size());
    QCOMPARE(original.first(), u"1|3.4028234663852886e38"_s);
    QCOMPARE(rowsAsText(columns, copy), original);
}

QTEST_MAIN(tst_ImportRoundTrip)
#include "tst_ImportRoundTrip.moc"
