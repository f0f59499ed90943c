#include "SqlScriptReader.h"

#include <QBuffer>
#include <QTest>

using namespace Qt::StringLiterals;

// Script files read as they go: statements as the file's bytes, whatever the file's size.
class tst_SqlScriptReader : public QObject
{
    Q_OBJECT

private slots:
    void bytesComeAsTheyAre();
    void statementLargerThanAPart();
    void statementEnds_data();
    void statementEnds();
    void readFailure();

private:
    static QList<QByteArray> readAll(QIODevice *device, QString *error = nullptr);
};

QList<QByteArray> tst_SqlScriptReader::readAll(QIODevice *device, QString *error)
{
    SqlScriptReader reader(device);
    QList<QByteArray> statements;
    QByteArray statement;
    while (reader.next(statement))
        statements.append(statement);
    if (error)
        *error = reader.error();
    return statements;
}

// The byte-order mark is dropped; text that is not UTF-8 (latin1, raw binary with NUL bytes and
// quotes escaped the way mariadb-dump writes them) is left byte for byte.
void tst_SqlScriptReader::bytesComeAsTheyAre()
{
    const QByteArray binary("'\xff\x00\\'\\\\;\x80\xc3'", 12);
    QByteArray script = "\xEF\xBB\xBF-- header\nINSERT INTO t VALUES (" + binary +
                        ");\n"
                        "INSERT INTO l VALUES ('caf\xe9');\n";
    QBuffer buffer(&script);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString error;
    const QList<QByteArray> statements = readAll(&buffer, &error);
    QCOMPARE(error, QString());
    QCOMPARE(statements, (QList<QByteArray>{"INSERT INTO t VALUES (" + binary + ")",
                                            "INSERT INTO l VALUES ('caf\xe9')"}));
}

// A statement of several megabytes (far past what is read at a time) comes whole, between the
// statements around it.
void tst_SqlScriptReader::statementLargerThanAPart()
{
    const QByteArray large = "INSERT INTO t VALUES ('" + QByteArray(5 << 20, 'x') + "')";
    QByteArray script = "SELECT 1;\n" + large + ";\nDELIMITER $$\nSELECT 2$$\n";
    QBuffer buffer(&script);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    SqlScriptReader reader(&buffer);
    QList<QByteArray> statements;
    QByteArray statement;
    while (reader.next(statement))
        statements.append(statement);
    QCOMPARE(reader.error(), QString());
    QCOMPARE(statements.size(), 3);
    QCOMPARE(statements[0], "SELECT 1");
    QVERIFY(statements[1] == large);
    QCOMPARE(statements[2], "SELECT 2");
    QCOMPARE(reader.statementEnd(), script.size() - 1); // before the last line end
}

void tst_SqlScriptReader::statementEnds_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QList<qint64>>("ends");
    using E = QList<qint64>;
    QTest::newRow("byte_order_mark")
        << QByteArray("\xEF\xBB\xBFSELECT 1;\nSELECT 2;\n") << E{12, 22};
    QTest::newRow("byte_order_mark_and_last_without_delimiter")
        << QByteArray("\xEF\xBB\xBFSELECT 1") << E{11};
    QTest::newRow("comments_and_delimiter_lines")
        << QByteArray("-- x\nDELIMITER $$\nSELECT 1$$\n/* c */\nDELIMITER ;\nSELECT 2;\n# end\n")
        << E{28, 58};

    // Statements on both sides of the first part's end, one of them across it.
    QByteArray manyParts;
    E manyEnds;
    for (int i = 0; manyParts.size() < (3 << 19); ++i) {
        manyParts += "INSERT INTO t VALUES (" + QByteArray::number(i) + ");";
        manyEnds.append(manyParts.size());
        manyParts += '\n';
    }
    QTest::newRow("bigger_than_a_part") << manyParts << manyEnds;

    const QByteArray large = "INSERT INTO t VALUES ('" + QByteArray(3 << 20, 'x') + "');";
    QTest::newRow("statement_longer_than_a_part")
        << "SELECT 1;\n" + large + "\nSELECT 2" << E{9, 10 + large.size(), 10 + large.size() + 9};
}

// Where each statement ends in the file, just past its delimiter, whatever the parts read.
void tst_SqlScriptReader::statementEnds()
{
    QFETCH(QByteArray, script);
    QFETCH(QList<qint64>, ends);
    QBuffer buffer(&script);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    SqlScriptReader reader(&buffer);
    QCOMPARE(reader.statementEnd(), 0);
    QList<qint64> found;
    QByteArray statement;
    while (reader.next(statement))
        found.append(reader.statementEnd());
    QCOMPARE(reader.error(), QString());
    QCOMPARE(found, ends);
}

void tst_SqlScriptReader::readFailure()
{
    QBuffer closed; // not open: every read fails
    QString error;
    QCOMPARE(readAll(&closed, &error), QList<QByteArray>());
    QVERIFY(!error.isEmpty());
}

QTEST_APPLESS_MAIN(tst_SqlScriptReader)
#include "tst_SqlScriptReader.moc"
