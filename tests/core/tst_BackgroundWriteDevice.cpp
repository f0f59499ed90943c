#include "BackgroundWriteDevice.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

class tst_BackgroundWriteDevice : public QObject
{
    Q_OBJECT

private slots:
    void fileGetsEverythingInOrder();
    void writeFailureIsReported();
};

// Pieces of every size, from a byte to several chunks, through a text stream and directly,
// reach the file in the order they were written.
void tst_BackgroundWriteDevice::fileGetsEverythingInOrder()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    QByteArray expected;
    {
        BackgroundWriteDevice device(&file);
        QVERIFY(device.open(QIODevice::WriteOnly));
        QTextStream out(&device);
        for (int i = 0; i < 400; ++i) {
            const QByteArray piece(1 + (i * 7919) % (i % 50 == 49 ? 3'000'000 : 70'000),
                                   char('a' + i % 26));
            out << u"-- %1 ж\n"_s.arg(i);
            out.flush();
            expected += u"-- %1 ж\n"_s.arg(i).toUtf8();
            QCOMPARE(device.write(piece), piece.size());
            expected += piece;
        }
        QVERIFY(expected.size() > 16'000'000); // past the point where it syncs as it goes
        QVERIFY(device.finish());
    }
    QVERIFY(file.seek(0));
    QVERIFY(file.readAll() == expected);
}

void tst_BackgroundWriteDevice::writeFailureIsReported()
{
    QFile full(u"/dev/full"_s);
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        QSKIP("no /dev/full here");
    BackgroundWriteDevice device(&full);
    QVERIFY(device.open(QIODevice::WriteOnly));
    const QByteArray piece(100'000, 'x');
    for (int i = 0; i < 100 && device.write(piece) == piece.size(); ++i) {
    }
    QVERIFY(!device.finish());
    QCOMPARE(device.errorString(), full.errorString());
}

QTEST_GUILESS_MAIN(tst_BackgroundWriteDevice)
#include "tst_BackgroundWriteDevice.moc"
