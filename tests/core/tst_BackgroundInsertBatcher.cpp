/*
 * Sends the same 30,000 generated rows through DumpInsertBatcher and BackgroundInsertBatcher, each
 * writing to its own text stream over an in-memory buffer, and requires byte-identical output,
 * including the lines written before and after. Each batcher lives in an inner scope, so its
 * destructor has run before the tail line goes into the stream.
 */
#include "BackgroundInsertBatcher.h"

#include <QBuffer>
#include <QTest>
#include <QTextStream>

#include <functional>

using namespace Qt::StringLiterals;
using Kind = DatabaseBridge::RawFieldKind;

namespace {

// Rows of every kind of cell, a few of them far larger than a chunk.
void forEachRow(const std::function<void(int, const char *const *, const unsigned long *,
                                         const Kind *)> &append)
{
    // One kind per column, in the order the values below are given.
    const Kind kinds[] = {Kind::Integer, Kind::Other, Kind::Binary, Kind::DateTime, Kind::Decimal};
    for (int i = 0; i < 30'000; ++i) {
        const QByteArray number = QByteArray::number(i);
        // Every 7th row gets an empty text, every 3rd a null text pointer and every 4th a null
        // binary pointer.
        const QByteArray text =
            i % 7 == 0 ? QByteArray() : (i % 2 == 0 ? "it's ж " : "C:\\temp ") + number;
        // Rows where i % 5000 == 1 (1, 5001, ... 25001, six in all) carry 2,500,000 binary bytes,
        // and the others carry i % 11 bytes.
        const QByteArray bytes(i % 5000 == 1 ? 2'500'000 : i % 11, char(i));
        const char *values[] = {number.constData(), i % 3 == 0 ? nullptr : text.constData(),
                                i % 4 == 0 ? nullptr : bytes.constData(), "2024-02-29 10:00:00",
                                "-1.5e10"};
        const unsigned long lengths[] = {static_cast<unsigned long>(number.size()),
                                         static_cast<unsigned long>(text.size()),
                                         static_cast<unsigned long>(bytes.size()), 19, 7};
        // Even rows pass all 5 columns, odd rows only the first 3.
        append(i % 2 == 0 ? 5 : 3, values, lengths, kinds);
    }
}

} // namespace

class tst_BackgroundInsertBatcher : public QObject
{
    Q_OBJECT

private slots:
    void writesWhatTheBatcherWrites();
};

// The statements match those of DumpInsertBatcher, in order with what the stream is given
// before and after.
void tst_BackgroundInsertBatcher::writesWhatTheBatcherWrites()
{
    QBuffer direct;
    QVERIFY(direct.open(QIODevice::WriteOnly));
    {
        QTextStream out(&direct);
        out << "-- head\n";
        {
            DumpInsertBatcher batcher(out, u"`t`"_s, 200);
            forEachRow(
                [&](int count, const char *const *values, const unsigned long *lengths,
                    const Kind *kinds) { batcher.appendRawRow(count, values, lengths, kinds); });
        }
        out << "-- tail\n";
    }
    QBuffer background;
    QVERIFY(background.open(QIODevice::WriteOnly));
    {
        QTextStream out(&background);
        out << "-- head\n";
        {
            BackgroundInsertBatcher batcher(out, u"`t`"_s, 200);
            forEachRow(
                [&](int count, const char *const *values, const unsigned long *lengths,
                    const Kind *kinds) { batcher.appendRawRow(count, values, lengths, kinds); });
        }
        out << "-- tail\n";
    }
    // The size floor shows that the large cells actually reached the output.
    QVERIFY(direct.data().size() > 30'000'000);
    QVERIFY(background.data() == direct.data());
}

QTEST_GUILESS_MAIN(tst_BackgroundInsertBatcher)
#include "tst_BackgroundInsertBatcher.moc"
