/*
 * Tests DatabaseBridge's two streaming calls against a scratch database: executeStreamQuery, which
 * hands each row over as a list of QVariant, and executeRawStreamQuery, which hands over byte
 * pointers, lengths and per-column kinds. initTestCase builds every table once, and the other
 * tests only read them. Most tests run both paths, either as data rows or in a loop, and several
 * share the private stream helper, which counts rows and returns false from the row callback once
 * stopAfter rows have been seen. The checks cover heap growth over a 200000-row table, stopping
 * early, a connection killed mid-stream, header and row counts for empty, non-select and failing
 * statements, raw column kinds, NULL versus empty values, the not-connected path and streaming
 * inside runExclusiveSync.
 */
#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "TestDatabase.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime; g++ ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using Kind = DatabaseBridge::RawFieldKind;

namespace {

// Sets both how many rows big gets and the counts and last id expected back; with 100-character
// fillers the payload is at least 200000 * 100 = 20,000,000 bytes.
constexpr int kBigRows = 200000;
// Used both as the VARCHAR width and as the REPEAT count, so every filler fills its column
// exactly.
constexpr int kFillerLength = 100;

// Bytes currently allocated on the heap. Under AddressSanitizer freed blocks sit in its
// quarantine, so the process size would grow with every row; its own counter does not.
qint64 heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#else
    // mallinfo2 is glibc's; uordblks counts bytes in use from the arenas and hblkhd bytes in
    // mmapped blocks, so large and small allocations are both included.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qint64>(info.uordblks + info.hblkhd);
#endif
}

// One column of the kinds table: its name, its SQL type, the literal inserted, the kind the raw
// stream must report and the exact bytes of the raw cell.
struct KindCase
{
    const char *column;
    const char *type;
    const char *literal;
    Kind kind;
    QByteArray bytes;
};

const QList<KindCase> &kindCases()
{
    // Built once and shared by initTestCase and the data function, so the table's columns and the
    // test rows come from one list. The BLOB bytes are given an explicit length of 3 because the
    // literal holds zero bytes that would otherwise end it; DECIMAL(10,2) returns "3.50" because
    // the scale is 2.
    static const QList<KindCase> cases = {
        {"c_int", "INT", "42", Kind::Integer, "42"},
        {"c_decimal", "DECIMAL(10,2)", "3.5", Kind::Decimal, "3.50"},
        {"c_date", "DATE", "'2024-02-29'", Kind::DateTime, "2024-02-29"},
        {"c_time", "TIME", "'12:34:56'", Kind::Other, "12:34:56"},
        {"c_blob", "BLOB", "X'00FF00'", Kind::Binary, QByteArray("\0\xff\0", 3)},
        {"c_text", "TEXT", "'h\xc3\xa9llo'", Kind::Other, "h\xc3\xa9llo"},
        {"c_year", "YEAR", "2024", Kind::Integer, "2024"},
        {"c_bit", "BIT(8)", "b'10100101'", Kind::Binary, "\xa5"},
        {"c_datetime", "DATETIME", "'2024-01-02 03:04:05'", Kind::DateTime, "2024-01-02 03:04:05"},
        {"c_double", "DOUBLE", "0.25", Kind::Decimal, "0.25"},
        {"c_varbinary", "VARBINARY(8)", "X'4142'", Kind::Binary, "AB"},
        {"c_varchar", "VARCHAR(8)", "'ab'", Kind::Other, "ab"},
    };
    return cases;
}

// Reads the server-wide Com_kill counter; SHOW STATUS rows are name then value, hence column 1. An
// empty result counts as 0.
qulonglong globalKillCount(DatabaseBridge &bridge)
{
    const QueryResult result =
        bridge.executeNativeQuerySync(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Com_kill'"));
    return result.rows.isEmpty() ? 0 : result.rows.first().value(1).toULongLong();
}

} // namespace

class tst_DatabaseBridgeStream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void largeTableStreamsInBoundedMemory_data();
    void largeTableStreamsInBoundedMemory();
    void stopEndsStreamAndConnectionStaysUsable_data();
    void stopEndsStreamAndConnectionStaysUsable();
    void connectionKilledMidStreamFails_data();
    void connectionKilledMidStreamFails();
    void outcomes_data();
    void outcomes();
    void rawKindsFollowColumnTypes_data();
    void rawKindsFollowColumnTypes();
    void nullAndEmptyStayApart();
    void notConnected();
    void sessionStreamsInsideExclusiveUnit();

private:
    // Streams `sql` with the variant or the raw call, stopping after `stopAfter` rows (0: never).
    qint64 stream(DatabaseBridge &bridge, bool raw, const QString &sql, qint64 stopAfter,
                  const std::function<void()> &onRow = {});
    // Owns the scratch database for the whole run; each test opens its own bridge to it by name.
    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_DatabaseBridgeStream::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("stream"));
    QVERIFY(m_db->isValid());
    // seq_1_to_N is a sequence table, so big gets ids 1 to 200000 with each filler one letter
    // repeated 100 times. null_or_empty holds one all-NULL row and one row of empty values.
    QVERIFY(m_db->exec(
        QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, filler VARCHAR(%1) NOT NULL);"
                       "INSERT INTO big SELECT seq, REPEAT(CHAR(65 + seq % 26), %1) "
                       "FROM seq_1_to_%2;"
                       "CREATE TABLE small (id INT PRIMARY KEY, v INT);"
                       "INSERT INTO small SELECT seq, seq FROM seq_1_to_10;"
                       "CREATE TABLE empty_table (id INT);"
                       "CREATE TABLE null_or_empty (t VARCHAR(4) NULL, b VARBINARY(4) NULL);"
                       "INSERT INTO null_or_empty VALUES (NULL, NULL), ('', '');")
            .arg(kFillerLength)
            .arg(kBigRows)));
    // For example the first case adds "c_int INT" to columns and "42" to values, so kinds gets one
    // row whose columns follow the list order.
    QStringList columns;
    QStringList values;
    for (const KindCase &c : kindCases()) {
        columns << QStringLiteral("%1 %2").arg(QLatin1String(c.column), QLatin1String(c.type));
        values << QString::fromUtf8(c.literal);
    }
    QVERIFY(
        m_db->exec(QStringLiteral("CREATE TABLE kinds (%1); INSERT INTO kinds VALUES (%2);")
                       .arg(columns.join(QLatin1String(", ")), values.join(QLatin1String(", ")))));
}

qint64 tst_DatabaseBridgeStream::stream(DatabaseBridge &bridge, bool raw, const QString &sql,
                                        qint64 stopAfter, const std::function<void()> &onRow)
{
    // onRow runs before the stop decision. With stopAfter 5 the fifth call sees seen == 5, 5 < 5
    // is false and the stream stops, so five callbacks have run; stopAfter 0 never stops.
    qint64 seen = 0;
    auto next = [&] {
        ++seen;
        if (onRow)
            onRow();
        return stopAfter == 0 || seen < stopAfter;
    };
    if (raw) {
        // The header callback is an empty std::function, so these streams report rows only.
        return bridge.executeRawStreamQuery(
            sql, {},
            [&](int, const char *const *, const unsigned long *, const Kind *) { return next(); });
    }
    return bridge.executeStreamQuery(sql, {}, [&](const QList<QVariant> &) { return next(); });
}

void tst_DatabaseBridgeStream::largeTableStreamsInBoundedMemory_data()
{
    QTest::addColumn<bool>("raw");
    QTest::newRow("variants") << false;
    QTest::newRow("raw") << true;
}

void tst_DatabaseBridgeStream::largeTableStreamsInBoundedMemory()
{
    QFETCH(bool, raw);
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, m_db->name()));

    qint64 rows = 0;
    qint64 payload = 0;
    qint64 lastId = 0;
    qint64 peakGrowth = 0;
    // Taken after connecting and before the query, so growth measures only what streaming
    // allocates.
    const qint64 baseline = heapInUse();
    auto sample = [&] {
        // The heap is read only every 1000 rows, so a short spike between two samples would not be
        // seen.
        if (++rows % 1000 == 0)
            peakGrowth = std::max(peakGrowth, heapInUse() - baseline);
    };
    const QString sql = QStringLiteral("SELECT id, filler FROM big ORDER BY id");
    qint64 result = 0;
    if (raw) {
        result = bridge.executeRawStreamQuery(
            sql, {},
            [&](int count, const char *const *values, const unsigned long *lengths, const Kind *) {
                // Counts the bytes of both cells, the id's digits plus 100 filler bytes; the count
                // check keeps the indexing within two columns.
                payload += count == 2 ? static_cast<qint64>(lengths[0] + lengths[1]) : 0;
                // The cell is copied with its length rather than read up to a terminator.
                lastId = QByteArray(values[0], static_cast<qsizetype>(lengths[0])).toLongLong();
                sample();
                return true;
            });
    } else {
        result = bridge.executeStreamQuery(sql, {}, [&](const QList<QVariant> &values) {
            // The variant path counts filler characters only, so its payload is exactly
            // 20,000,000.
            payload += values.value(1).toString().size();
            lastId = values.value(0).toLongLong();
            sample();
            return true;
        });
    }
    QCOMPARE(result, qint64(kBigRows));
    QCOMPARE(rows, qint64(kBigRows));
    QCOMPARE(lastId, qint64(kBigRows));
    QVERIFY(payload >= qint64(kBigRows) * kFillerLength);
    // Buffered, the result alone would take more than the payload; streamed, one row at a time.
    QVERIFY2(peakGrowth < payload / 16,
             qPrintable(QStringLiteral("heap grew by %1 bytes while streaming %2 bytes")
                            .arg(peakGrowth)
                            .arg(payload)));
}

void tst_DatabaseBridgeStream::stopEndsStreamAndConnectionStaysUsable_data()
{
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<bool>("expectKill");
    // Stopping small leaves little to read, so no kill is expected; stopping big after one row is
    // expected to raise Com_kill. A false expectKill skips that check rather than asserting that
    // no kill happened.
    QTest::newRow("variants_small_first_row") << false << "small" << 1 << false;
    QTest::newRow("raw_small_middle") << true << "small" << 5 << false;
    QTest::newRow("variants_big_first_row") << false << "big" << 1 << true;
    QTest::newRow("raw_big_first_row") << true << "big" << 1 << true;
}

void tst_DatabaseBridgeStream::stopEndsStreamAndConnectionStaysUsable()
{
    QFETCH(bool, raw);
    QFETCH(QString, tableName);
    QFETCH(int, stopAfter);
    QFETCH(bool, expectKill);
    DatabaseBridge bridge;
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(bridge, m_db->name()));
    QVERIFY(TestDatabase::connect(observer));
    // Read on a separate connection so the counting query never runs on the session under test;
    // the counter is global, so other server activity can also raise it.
    const qulonglong killsBefore = globalKillCount(observer);
    // A session variable survives only on the same server session, so reading it back later shows
    // that no reconnect took place.
    QVERIFY(bridge.executeScriptSync(QStringLiteral("SET @marker = 7"), false));

    QCOMPARE(stream(bridge, raw, QStringLiteral("SELECT * FROM %1").arg(tableName), stopAfter),
             qint64(stopAfter));

    // The same session goes on, in step and with its state.
    const QueryResult next = bridge.executeNativeQuerySync(
        QStringLiteral("SELECT COUNT(*), @marker FROM %1").arg(tableName));
    // An empty error and the full count show that no leftover rows of the stopped result were
    // taken as this query's reply.
    QCOMPARE(next.error, QString());
    QCOMPARE(next.rows.value(0).value(0).toLongLong(),
             tableName == QLatin1String("big") ? kBigRows : 10);
    QCOMPARE(next.rows.value(0).value(1).toInt(), 7);
    if (expectKill) // the rest of a large result was cut off instead of read out
        QVERIFY(globalKillCount(observer) > killsBefore);
}

void tst_DatabaseBridgeStream::connectionKilledMidStreamFails_data()
{
    QTest::addColumn<bool>("raw");
    QTest::newRow("variants") << false;
    QTest::newRow("raw") << true;
}

void tst_DatabaseBridgeStream::connectionKilledMidStreamFails()
{
    QFETCH(bool, raw);
    DatabaseBridge bridge;
    DatabaseBridge killer;
    QVERIFY(TestDatabase::connect(bridge, m_db->name()));
    QVERIFY(TestDatabase::connect(killer));
    // Taken before streaming so the killer connection can end this session from inside the row
    // callback.
    const qulonglong session = bridge.serverConnectionId();

    qint64 rows = 0;
    // The tenth row ends the session while the stream is still reading; a failed QVERIFY here only
    // leaves the lambda, but the failure is still recorded.
    const qint64 result = stream(bridge, raw, QStringLiteral("SELECT * FROM big"), 0, [&] {
        if (++rows == 10)
            QVERIFY(TestDatabase::endSession(killer, session));
    });
    // -1 is the failure return, and rows below 200000 shows reading stopped before the end.
    QCOMPARE(result, qint64(-1));
    QVERIFY(rows < kBigRows);
    QVERIFY2(!bridge.lastError().isEmpty(), "the server's reason is kept");

    // A reading statement afterwards finds the connection gone and reconnects.
    const QueryResult next = bridge.executeNativeQuerySync(QStringLiteral("SELECT 1"));
    QCOMPARE(next.error, QString());
    QCOMPARE(next.rows.value(0).value(0).toInt(), 1);
}

void tst_DatabaseBridgeStream::outcomes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("error");
    // clang-format off
    QTest::newRow("empty_table")       << "SELECT id FROM empty_table" << qint64(0)
                                       << QStringList{"id"} << 0 << QString();
    // A statement without a result set returns 0 and never calls the header callback.
    QTest::newRow("no_result_set")     << "UPDATE small SET v = v" << qint64(0)
                                       << QStringList() << 0 << QString();
    // Only the first statement is streamed: SET has no result set, so the SELECT's row is not
    // delivered and the call returns 0.
    QTest::newRow("first_result_only") << "SET @x = 1; SELECT 1 AS one" << qint64(0)
                                       << QStringList() << 0 << QString();
    QTest::newRow("statement_fails")   << "SELECT * FROM no_such_table" << qint64(-1)
                                       << QStringList() << 0 << "doesn't exist";
    // The first SELECT's header and single row are delivered, yet the call returns -1 because the
    // second statement fails; the error is matched as a substring of the server's message.
    QTest::newRow("later_statement_fails")
        << "SELECT v FROM small WHERE id = 1; SELECT * FROM no_such_table" << qint64(-1)
        << QStringList{"v"} << 1 << "doesn't exist";
    // clang-format on
}

void tst_DatabaseBridgeStream::outcomes()
{
    QFETCH(QString, sql);
    QFETCH(qint64, result);
    QFETCH(QStringList, header);
    QFETCH(int, rows);
    QFETCH(QString, error);
    // Every data row runs both paths, each on a fresh bridge so that errors and state do not carry
    // over.
    for (const bool raw : {false, true}) {
        DatabaseBridge bridge;
        QVERIFY(TestDatabase::connect(bridge, m_db->name()));
        QStringList seenHeader;
        int headerCalls = 0;
        int seenRows = 0;
        qint64 got = 0;
        if (raw) {
            got = bridge.executeRawStreamQuery(
                sql,
                [&](const QList<QString> &names, const QList<Kind> &) {
                    ++headerCalls;
                    seenHeader = names;
                },
                [&](int, const char *const *, const unsigned long *, const Kind *) {
                    ++seenRows;
                    return true;
                });
        } else {
            got = bridge.executeStreamQuery(
                sql,
                [&](const QList<QString> &names) {
                    ++headerCalls;
                    seenHeader = names;
                },
                [&](const QList<QVariant> &) {
                    ++seenRows;
                    return true;
                });
        }
        QCOMPARE(got, result);
        // A result set brings exactly one header call even with zero rows, as empty_table shows;
        // with no result set there is none.
        QCOMPARE(headerCalls, header.isEmpty() ? 0 : 1);
        QCOMPARE(seenHeader, header);
        QCOMPARE(seenRows, rows);
        if (!error.isEmpty())
            QVERIFY2(bridge.lastError().contains(error), qPrintable(bridge.lastError()));
        // Every result was read: the connection takes the next statement.
        QCOMPARE(bridge.executeNativeQuerySync(QStringLiteral("SELECT 1")).error, QString());
    }
}

void tst_DatabaseBridgeStream::rawKindsFollowColumnTypes_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("bytes");
    // The SQL type is the row tag, for example "DECIMAL(10,2)"; each case has a distinct type, so
    // tags do not collide.
    for (const KindCase &c : kindCases())
        QTest::newRow(c.type) << QString::fromLatin1(c.column) << c.kind << c.bytes;
}

void tst_DatabaseBridgeStream::rawKindsFollowColumnTypes()
{
    QFETCH(QString, column);
    QFETCH(Kind, kind);
    QFETCH(QByteArray, bytes);
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, m_db->name()));
    QList<Kind> headerKinds;
    QList<Kind> rowKinds;
    QByteArray cell;
    // The column is selected twice so that the kinds list has two entries, showing a kind is
    // reported for every column.
    const qint64 result = bridge.executeRawStreamQuery(
        QStringLiteral("SELECT %1, %1 FROM kinds").arg(column),
        [&](const QList<QString> &, const QList<Kind> &kinds) { headerKinds = kinds; },
        [&](int count, const char *const *values, const unsigned long *lengths, const Kind *kinds) {
            // The kinds pointer holds count entries, one per column, matching the header's list.
            rowKinds = QList<Kind>(kinds, kinds + count);
            cell = QByteArray(values[0], static_cast<qsizetype>(lengths[0]));
            return true;
        });
    // kinds has one row, so exactly one row is streamed.
    QCOMPARE(result, qint64(1));
    QCOMPARE(headerKinds, QList<Kind>({kind, kind}));
    QCOMPARE(rowKinds, headerKinds);
    QCOMPARE(cell, bytes);
}

void tst_DatabaseBridgeStream::nullAndEmptyStayApart()
{
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, m_db->name()));
    // IS NULL is 1 for the NULL row, so sorting it descending puts that row first and the empty
    // row second.
    const QString sql = QStringLiteral("SELECT t, b FROM null_or_empty ORDER BY t IS NULL DESC");

    QList<QList<QVariant>> variants;
    QCOMPARE(bridge.executeStreamQuery(sql, {},
                                       [&](const QList<QVariant> &values) {
                                           variants.append(values);
                                           return true;
                                       }),
             qint64(2));
    QCOMPARE(variants.size(), 2);
    // On the variant path NULL is an invalid QVariant, while the empty row gives valid values: a
    // QString for VARCHAR and a QByteArray for VARBINARY.
    QVERIFY(!variants[0][0].isValid());
    QVERIFY(!variants[0][1].isValid());
    QCOMPARE(variants[1][0].typeId(), QMetaType::QString);
    QVERIFY(variants[1][0].toString().isEmpty());
    QCOMPARE(variants[1][1].typeId(), QMetaType::QByteArray);
    QVERIFY(variants[1][1].toByteArray().isEmpty());

    QList<std::array<bool, 2>> isNull;
    QList<std::array<unsigned long, 2>> lengths;
    QCOMPARE(bridge.executeRawStreamQuery(
                 sql, {},
                 [&](int, const char *const *values, const unsigned long *sizes, const Kind *) {
                     // On the raw path NULL is a null pointer; an empty value has a non-null
                     // pointer with length 0.
                     isNull.append({!values[0], !values[1]});
                     lengths.append({sizes[0], sizes[1]});
                     return true;
                 }),
             qint64(2));
    QCOMPARE(isNull.size(), 2);
    QCOMPARE(isNull[0], (std::array<bool, 2>{true, true}));
    QCOMPARE(isNull[1], (std::array<bool, 2>{false, false}));
    QCOMPARE(lengths[1], (std::array<unsigned long, 2>{0, 0}));
}

void tst_DatabaseBridgeStream::notConnected()
{
    // Never connected, so both calls must fail without running any callback.
    DatabaseBridge bridge;
    QSignalSpy posted(&bridge, &DatabaseBridge::queryExecuted);
    int callbacks = 0;
    QCOMPARE(bridge.executeRawStreamQuery(
                 QStringLiteral("SELECT 1"),
                 [&](const QList<QString> &, const QList<Kind> &) { ++callbacks; },
                 [&](int, const char *const *, const unsigned long *, const Kind *) {
                     ++callbacks;
                     return true;
                 }),
             qint64(-1));
    // Lets any queued signal be delivered before counting; the raw call posts none.
    QCoreApplication::processEvents();
    QCOMPARE(posted.count(), 0);
    QCOMPARE(bridge.lastError(), QStringLiteral("Not connected"));

    QCOMPARE(bridge.executeStreamQuery(
                 QStringLiteral("SELECT 2"), [&](const QList<QString> &) { ++callbacks; },
                 [&](const QList<QVariant> &) {
                     ++callbacks;
                     return true;
                 }),
             qint64(-1));
    // The variant call posts queryExecuted with the SQL as its first argument even when not
    // connected; the wait allows up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 1, 20000);
    QCOMPARE(posted.first().first().toString(), QStringLiteral("SELECT 2"));
    QCOMPARE(callbacks, 0);
}

void tst_DatabaseBridgeStream::sessionStreamsInsideExclusiveUnit()
{
    DatabaseBridge bridge;
    // Connected without a database, so unqualified table names resolve only after the USE inside
    // the unit.
    QVERIFY(TestDatabase::connect(bridge));
    // USE and the unqualified streams go as one unit: no other caller comes between them.
    const auto [variantRows, rawRows, sum] = bridge.runExclusiveSync([&](BridgeSession &session) {
        qint64 total = 0;
        if (!session.script(QStringLiteral("USE %1").arg(m_db->quotedName())).ok())
            return std::make_tuple(qint64(-1), qint64(-1), total);
        const qint64 variants = session
                                    .stream(QStringLiteral("SELECT v FROM small"), {},
                                            [&](const QList<QVariant> &values) {
                                                total += values.value(0).toLongLong();
                                                return true;
                                            })
                                    .rows;
        const qint64 raw = session
                               .rawStream(QStringLiteral("SELECT v FROM small"), {},
                                          [](int, const char *const *, const unsigned long *,
                                             const Kind *) { return true; })
                               .rows;
        return std::make_tuple(variants, raw, total);
    });
    QCOMPARE(variantRows, qint64(10));
    QCOMPARE(rawRows, qint64(10));
    // small holds v = 1 to 10, so the sum is 55.
    QCOMPARE(sum, qint64(55));
}

QTEST_GUILESS_MAIN(tst_DatabaseBridgeStream)
#include "tst_DatabaseBridgeStream.moc"
