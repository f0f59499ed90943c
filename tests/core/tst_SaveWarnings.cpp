#include "SaveWarnings.h"

#include <QTest>

class tst_SaveWarnings : public QObject
{
    Q_OBJECT

private slots:
    void columnNamedByTheServer_data();
    void columnNamedByTheServer();
    void messageText_data();
    void messageText();
};

// The server's own texts (MariaDB 10.11 under sql_mode ''), its names unquoted inside quotes.
void tst_SaveWarnings::columnNamedByTheServer_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("named");

    const QStringList plain{"id", "name", "n", "nn"};
    QTest::newRow("value_cut") << "Data truncated for column 'name' at row 1" << plain << "name";
    QTest::newRow("null_refused") << "Column 'nn' cannot be null" << plain << "nn";
    QTest::newRow("no_default") << "Field 'nn' doesn't have a default value" << plain << "nn";
    QTest::newRow("no_column") << "Truncated incorrect DOUBLE value: 'name'" << plain << "";
    // The value quoted first, the table named like a column, a backtick not doubled.
    QTest::newRow("full_name")
        << "Incorrect integer value: 'name' for column `db`.`t`2`.`i`x` at row 1"
        << QStringList{"name", "t`2", "i`x"} << "i`x";
    QTest::newRow("quote_in_name") << "Data truncated for column 'we'i`rd' at row 1"
                                   << QStringList{"we", "we'i`rd"} << "we'i`rd";
}

void tst_SaveWarnings::columnNamedByTheServer()
{
    QFETCH(QString, message);
    QFETCH(QStringList, columns);
    QFETCH(QString, named);
    QCOMPARE(warningColumn(message, columns), named);
}

void tst_SaveWarnings::messageText_data()
{
    QTest::addColumn<QList<SaveWarning>>("warnings");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");

    const QString saved =
        QStringLiteral("Changes saved, but the server changed values (%1 warnings)");
    const SaveWarning cut{4, "Data truncated for column 'name' at row 1"};
    const SaveWarning clipped{6, "Out of range value for column 'id' at row 1"};
    const SaveWarning signalled{0, QStringLiteral("x").repeated(200)};
    QTest::newRow("one") << QList<SaveWarning>{cut} << qint64(1)
                         << "Changes saved, but the server changed a value (1 warning): row 5, "
                            "column name: Data truncated for column 'name'.";
    QTest::newRow("more_than_read")
        << QList<SaveWarning>{cut, clipped} << qint64(7)
        << saved.arg(7) +
               ": row 5, column name: Data truncated for column 'name'; row 7, column id: Out "
               "of range value for column 'id'; and 5 more.";
    // One line long: a long text is cut, and what has no room left is counted.
    QTest::newRow("more_than_fit")
        << QList<SaveWarning>{signalled, cut} << qint64(2)
        << saved.arg(2) + ": row 1: " + QStringLiteral("x").repeated(100) + "...; and 1 more.";
    QTest::newRow("none_read") << QList<SaveWarning>{} << qint64(2) << saved.arg(2) + ".";
}

void tst_SaveWarnings::messageText()
{
    QFETCH(QList<SaveWarning>, warnings);
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(savedWithWarningsText(warnings, count, {"id", "name"}), text);
}

QTEST_GUILESS_MAIN(tst_SaveWarnings)
#include "tst_SaveWarnings.moc"
