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
// statements around it, and the position ends at the file's size.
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
    QCOMPARE(reader.position(), script.size());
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
