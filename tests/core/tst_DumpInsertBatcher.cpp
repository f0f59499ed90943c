/*
 * Tests DumpInsertBatcher, which packs rows into multi-row INSERT statements on a QTextStream. It
 * starts a new statement when a row-count or byte limit would be passed, and writes the pending
 * one on flush or destruction. Helpers feed rows through appendRow, or through appendRawRow with
 * value pointers, lengths and field kinds, then split the output back into tuple counts per
 * statement. Further slots pin the exact SQL for several value kinds, explicit flushes, ordering
 * around text already in the stream, and the stream status when the device fails.
 */
#include "DumpInsertBatcher.h"

#include <QBuffer>
#include <QFile>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;
using Kind = DatabaseBridge::RawFieldKind;

namespace {

// Must match the `t` target that every helper passes to the batcher.
const QString kPrefix = u"INSERT INTO `t` VALUES "_s;

// The number of tuples in each statement of the dump text; rows are one-column tuples.
QList<int> tuplesPerStatement(const QString &dump)
{
    QList<int> counts;
    const QList<QString> lines = dump.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Any line not shaped like a whole statement turns the result into {-1}, so the comparison
        // fails instead of miscounting.
        if (!line.startsWith(kPrefix) || !line.endsWith(u");"))
            return {-1};
        // Counts the separators plus one, so "(1), (2), (3);" gives 3. This holds only because the
        // test values are numbers or 'x'/'ж' fills, which never contain "), (".
        counts.append(int(line.count(u"), ("_s)) + 1);
    }
    return counts;
}

QString dumpRows(const QList<QList<QVariant>> &rows, int maxRows = 200)
{
    QString dump;
    QTextStream out(&dump);
    {
        // The inner scope destroys the batcher before out.flush(), so its final pending statement
        // is in the returned text.
        DumpInsertBatcher batcher(out, u"`t`"_s, maxRows);
        for (const QList<QVariant> &row : rows)
            batcher.appendRow(row);
    }
    out.flush();
    return dump;
}

// The same rows through the raw stream's form: numbers as Integer cells, text as UTF-8.
QString dumpRawRows(const QList<QList<QVariant>> &rows)
{
    QString dump;
    QTextStream out(&dump);
    {
        DumpInsertBatcher batcher(out, u"`t`"_s, 200);
        for (const QList<QVariant> &row : rows) {
            QList<QByteArray> texts;
            QList<const char *> values;
            QList<unsigned long> lengths;
            QList<Kind> kinds;
            for (const QVariant &cell : row) {
                // texts owns the UTF-8 bytes that values points into, so they must outlive the
                // appendRawRow call.
                texts.append(cell.toString().toUtf8());
                values.append(texts.last().constData());
                lengths.append(static_cast<unsigned long>(texts.last().size()));
                // Only Int cells become Integer (written unquoted); every other cell is Other and
                // is quoted as text.
                kinds.append(cell.typeId() == QMetaType::Int ? Kind::Integer : Kind::Other);
            }
            batcher.appendRawRow(int(row.size()), values.constData(), lengths.constData(),
                                 kinds.constData());
        }
    }
    out.flush();
    return dump;
}

QList<QList<QVariant>> numberRows(int count)
{
    QList<QList<QVariant>> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QVariant(i)});
    return rows;
}

// A one-column tuple ('xxx') whose UTF-8 encoding is exactly `bytes` long.
QList<QVariant> rowOfTupleBytes(qsizetype bytes, QChar fill = u'x')
{
    const int perChar = QString(fill).toUtf8().size();
    // A tuple ('...') adds 4 bytes for the parentheses and quotes. For example, bytes 10 with 'x'
    // gives 6 characters, and 6+4=10. With 'ж' (2 bytes each), 10 gives 3 characters, again 10.
    // With 'ж', an odd target is truncated: 11 gives 3 characters, which is 10 bytes.
    return {QVariant(QString((bytes - 4) / perChar, fill))};
}

} // namespace

class tst_DumpInsertBatcher : public QObject
{
    Q_OBJECT

private slots:
    void rowLimit_data();
    void rowLimit();
    void byteLimit_data();
    void byteLimit();
    void statementText();
    void rawRows();
    void writesThroughDevice();
    void writeFailureShowsInStream();
};

void tst_DumpInsertBatcher::rowLimit_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("450_rows") << 450 << 200 << QList<int>{200, 200, 50};
    QTest::newRow("exactly_200") << 200 << 200 << QList<int>{200};
    QTest::newRow("201") << 201 << 200 << QList<int>{200, 1};
    QTest::newRow("no_rows_no_statement") << 0 << 200 << QList<int>{};
    QTest::newRow("one_per_statement") << 3 << 1 << QList<int>{1, 1, 1};
}

void tst_DumpInsertBatcher::rowLimit()
{
    QFETCH(int, rows);
    QFETCH(int, maxRows);
    QFETCH(QList<int>, expected);
    QCOMPARE(tuplesPerStatement(dumpRows(numberRows(rows), maxRows)), expected);
}

void tst_DumpInsertBatcher::byteLimit_data()
{
    // Each tuple counts its UTF-8 length plus 2; a statement may hold exactly 1,048,576.
    QTest::addColumn<QList<QList<QVariant>>>("rows");
    QTest::addColumn<QList<int>>("expected");
    // Two tuples of half bytes each count (half+2)*2 = 524,288*2 = 1,048,576, exactly the limit.
    const qsizetype half = DumpInsertBatcher::maxStatementBytes / 2 - 2;
    QTest::newRow("600kb_rows_one_per_statement")
        << QList<QList<QVariant>>(3, rowOfTupleBytes(600 * 1024)) << QList<int>{1, 1, 1};
    // The two tuples sum to exactly the limit, so they share one statement.
    QTest::newRow("exactly_at_limit")
        << QList<QList<QVariant>>(2, rowOfTupleBytes(half)) << QList<int>{2};
    // 524,288 + 524,289 passes the limit by one byte, so the second tuple starts a new statement.
    QTest::newRow("one_byte_over")
        << QList<QList<QVariant>>{rowOfTupleBytes(half), rowOfTupleBytes(half + 1)}
        << QList<int>{1, 1};
    // half+2 is the smallest step that grows a two-byte fill; half+1 would be truncated back to
    // half. The sum becomes 1,048,578, which forces a split.
    QTest::newRow("cyrillic_counts_two_bytes")
        << QList<QList<QVariant>>{rowOfTupleBytes(half, u'ж'), rowOfTupleBytes(half + 2, u'ж')}
        << QList<int>{1, 1};
    // A single tuple larger than the whole limit still goes out, alone in its own statement,
    // between its neighbours.
    QTest::newRow("3mib_tuple_alone")
        << QList<QList<QVariant>>{{QVariant(1)}, rowOfTupleBytes(3 * 1024 * 1024), {QVariant(2)}}
        << QList<int>{1, 1, 1};
}

void tst_DumpInsertBatcher::byteLimit()
{
    QFETCH(QList<QList<QVariant>>, rows);
    QFETCH(QList<int>, expected);
    QCOMPARE(tuplesPerStatement(dumpRows(rows)), expected);
    // The raw path must produce byte-for-byte the same text as the value path.
    QCOMPARE(dumpRawRows(rows), dumpRows(rows));
}

void tst_DumpInsertBatcher::statementText()
{
    const QString dump = dumpRows({{QVariant(1), QVariant(), QVariant(u"a'b"_s)},
                                   {QVariant(QByteArray()), QVariant(QString()), QVariant(2.5)}});
    // An invalid QVariant becomes NULL, an empty QByteArray X'' and an empty QString ''. Quotes
    // inside text are doubled.
    QCOMPARE(dump, u"INSERT INTO `t` VALUES (1, NULL, 'a''b'), (X'', '', 2.5);\n"_s);

    // Explicit flushes start new statements and leave nothing for the destructor.
    QString text;
    QTextStream out(&text);
    {
        // The column-list text is emitted verbatim after INSERT INTO.
        DumpInsertBatcher batcher(out, u"`t` (`a`)"_s, 200);
        // Flushing with nothing pending writes nothing.
        batcher.flush();
        batcher.appendRow({QVariant(1)});
        batcher.flush();
        batcher.appendRow({QVariant(2)});
        batcher.flush();
    }
    out.flush();
    QCOMPARE(text, u"INSERT INTO `t` (`a`) VALUES (1);\nINSERT INTO `t` (`a`) VALUES (2);\n"_s);
}

void tst_DumpInsertBatcher::rawRows()
{
    const QByteArray text = u"ж'\\\n😀"_s.toUtf8();
    // nullptr becomes NULL. An empty Other value gives '' while an empty Binary gives X''. An
    // Integer value whose text is not a plain number is still written quoted, as the expected
    // output shows.
    const char *values[] = {
        "42",       nullptr,          "", "", "-1.5e10", "2024-02-29 10:00:00", text.constData(),
        "\x00\xff", "1; DROP TABLE t"};
    // Lengths, not terminators, bound each value; "\x00\xff" is two bytes despite its leading zero
    // byte.
    const unsigned long lengths[] = {2, 0, 0, 0, 7, 19, static_cast<unsigned long>(text.size()),
                                     2, 15};
    const Kind kinds[] = {Kind::Integer,  Kind::Other, Kind::Other,  Kind::Binary, Kind::Decimal,
                          Kind::DateTime, Kind::Other, Kind::Binary, Kind::Integer};
    QString dump;
    QTextStream out(&dump);
    {
        DumpInsertBatcher batcher(out, u"`t`"_s, 200);
        batcher.appendRawRow(9, values, lengths, kinds);
        // A count of 1 reads only the first entry of each array, giving the tuple (42).
        batcher.appendRawRow(1, values, lengths, kinds);
    }
    out.flush();
    // Text holding a backslash or newline is written as a hex literal with the _utf8mb4
    // introducer.
    QCOMPARE(dump, u"INSERT INTO `t` VALUES (42, NULL, '', X'', -1.5e10, '2024-02-29 10:00:00', "
                   "_utf8mb4 X'D0B6275C0AF09F9880', X'00FF', '1; DROP TABLE t'), (42);\n"_s);
    // Text without backslashes or control characters stays readable.
    const char *plain[] = {"ж'😀"};
    const unsigned long plainLength[] = {static_cast<unsigned long>(qstrlen(plain[0]))};
    const Kind textKind[] = {Kind::Other};
    // The same stream is reused, so clearing its string restarts the output.
    dump.clear();
    {
        DumpInsertBatcher batcher(out, u"`t`"_s, 200);
        batcher.appendRawRow(1, plain, plainLength, textKind);
    }
    out.flush();
    QCOMPARE(dump, u"INSERT INTO `t` VALUES ('ж''😀');\n"_s);
}

void tst_DumpInsertBatcher::writesThroughDevice()
{
    // Statements go to the device directly; what the stream held before and what it is given
    // afterwards must stay in order around them.
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QTextStream out(&buffer);
    // This text sits in the stream's buffer and must still come before the first INSERT.
    out << "-- head ж\n";
    {
        // With maxRows 1, the second append writes out the first row. The second row stays pending
        // until destruction, so "-- between" lands between the two statements.
        DumpInsertBatcher batcher(out, u"`tä`"_s, 1);
        batcher.appendRow({QVariant(u"é'"_s), QVariant()});
        const char *values[] = {"7", "ö"};
        // The length 2 covers the two UTF-8 bytes of "ö".
        const unsigned long lengths[] = {1, 2};
        const Kind kinds[] = {Kind::Integer, Kind::Other};
        batcher.appendRawRow(2, values, lengths, kinds);
        out << "-- between\n";
    }
    out << "-- tail\n";
    out.flush();
    QCOMPARE(QString::fromUtf8(buffer.data()),
             u"-- head ж\nINSERT INTO `tä` VALUES ('é''', NULL);\n-- between\n"
             "INSERT INTO `tä` VALUES (7, 'ö');\n-- tail\n"_s);
}

void tst_DumpInsertBatcher::writeFailureShowsInStream()
{
    // Every write to /dev/full fails for lack of space. Unbuffered makes the failure happen at the
    // write itself.
    QFile full(u"/dev/full"_s);
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        QSKIP("no /dev/full here");
    QTextStream out(&full);
    {
        DumpInsertBatcher batcher(out, u"`t`"_s, 200);
        batcher.appendRow({QVariant(1)});
    }
    // The batcher must report the device failure through the stream's status.
    QCOMPARE(out.status(), QTextStream::WriteFailed);
}

QTEST_GUILESS_MAIN(tst_DumpInsertBatcher)
#include "tst_DumpInsertBatcher.moc"
