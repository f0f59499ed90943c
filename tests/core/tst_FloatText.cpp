#include "FloatText.h"

#include <QTest>

#include <cfloat>

class tst_FloatText : public QObject
{
    Q_OBJECT

private slots:
    void shortestTextTheServerReadsBack_data();
    void shortestTextTheServerReadsBack();
};

void tst_FloatText::shortestTextTheServerReadsBack_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("fraction") << 0.1f << QByteArray("0.1");
    QTest::newRow("integer") << 16777216.0f << QByteArray("16777216");
    QTest::newRow("zero") << 0.0f << QByteArray("0");
    QTest::newRow("smallest_normal") << FLT_MIN << QByteArray("1.1754944e-38");
    QTest::newRow("smallest_denormal") << FLT_TRUE_MIN << QByteArray("1e-45");
    // 3.4028235e+38 lies beyond the largest FLOAT, and 3.402823e+38 reads as the float below.
    QTest::newRow("largest") << FLT_MAX << QByteArray("3.4028234e+38");
    QTest::newRow("largest_negative") << -FLT_MAX << QByteArray("-3.4028234e+38");
    // Its own shortest text, 7.038531e-26, read as a double first, rounds to the float above it.
    QTest::newRow("rounded_twice") << 0x1.5c87fap-84f << QByteArray("7.0385307e-26");
}

void tst_FloatText::shortestTextTheServerReadsBack()
{
    QFETCH(float, value);
    QFETCH(QByteArray, text);
    char buffer[32];
    const std::to_chars_result written = toServerFloatText(buffer, buffer + sizeof buffer, value);
    QVERIFY(written.ec == std::errc());
    QCOMPARE(QByteArray(buffer, written.ptr - buffer), text);
}

QTEST_GUILESS_MAIN(tst_FloatText)
#include "tst_FloatText.moc"
