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
    void logNamesEveryWarningRead();
    void errorNamesTheRowWritten_data();
    void errorNamesTheRowWritten();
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
    QTest::addColumn<QString>("done");
    QTest::addColumn<QList<SaveWarning>>("warnings");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");

    const QString saved = QStringLiteral("Changes saved");
    const QString changed = QStringLiteral("Changes saved, but the server changed ");
    // As SHOW WARNINGS lists them: a value cut or clipped in a grid row, a number rounded to a
    // smaller scale by an ALTER (a note), an index that repeats another (a note), a trigger's own
    // warning.
    const SaveWarning cut{4, "Data truncated for column 'name' at row 1", 1265};
    const SaveWarning clipped{6, "Out of range value for column 'id' at row 1", 1264};
    const SaveWarning rounded{-1, "Data truncated for column 'amount' at row 2", 1265, true};
    const SaveWarning repeated{
        -1, "Duplicate index `k2`. This is deprecated and will be disallowed in a future release",
        1831, true};
    const SaveWarning signalled{0, "checked by the trigger", 1642};
    const SaveWarning longText{0, QStringLiteral("x").repeated(200), 1366};
    const QString repeatedText =
        "Duplicate index `k2`. This is deprecated and will be disallowed in a future release";

    QTest::newRow("one") << saved << QList<SaveWarning>{cut} << qint64(1)
                         << changed + "a value (1 warning): row 5, column name: Data truncated for "
                                      "column 'name'.";
    QTest::newRow("more_than_read")
        << saved << QList<SaveWarning>{cut, clipped} << qint64(7)
        << changed + "values (7 warnings): row 5, column name: Data truncated for column 'name'; "
                     "row 7, column id: Out of range value for column 'id'; and 5 more.";
    // One line long: a long text is cut, and what has no room left is counted.
    QTest::newRow("more_than_fit")
        << saved << QList<SaveWarning>{longText, cut} << qint64(2)
        << changed + "values (2 warnings): row 1: " + QStringLiteral("x").repeated(100) +
               "...; and 1 more.";
    // A whole table's statement keeps the server's row, which is the table's.
    QTest::newRow("rounded_as_a_note")
        << saved << QList<SaveWarning>{rounded} << qint64(1)
        << changed + "a value (1 warning): Data truncated for column 'amount' at row 2.";
    QTest::newRow("a_note_only") << saved << QList<SaveWarning>{repeated} << qint64(1)
                                 << "Changes saved, with a note from the server: " + repeatedText +
                                        ".";
    QTest::newRow("notes_only") << saved << QList<SaveWarning>{repeated, repeated} << qint64(2)
                                << "Changes saved, with 2 notes from the server: " + repeatedText +
                                       "; and 1 more.";
    QTest::newRow("a_warning_of_no_value")
        << saved << QList<SaveWarning>{signalled} << qint64(1)
        << "Changes saved, with a warning from the server: row 1: checked by the trigger.";
    // Notes read, others not: the count does not take the others for notes.
    QTest::newRow("notes_more_than_read")
        << saved << QList<SaveWarning>{repeated} << qint64(3)
        << "Changes saved, with 3 warnings from the server: " + repeatedText + "; and 2 more.";
    // What was not read is only counted: neither a value changed nor a note.
    QTest::newRow("a_value_more_than_read")
        << saved << QList<SaveWarning>{cut} << qint64(4)
        << changed + "a value (4 warnings): row 5, column name: Data truncated for column 'name'; "
                     "and 3 more.";
    // Values changed come first: a note listed before one never hides it.
    QTest::newRow("a_value_and_a_note")
        << saved << QList<SaveWarning>{repeated, rounded} << qint64(2)
        << changed + "a value and left a note (2 warnings): Data truncated for column 'amount' at "
                     "row 2; and 1 more.";
    QTest::newRow("values_and_another_warning")
        << saved << QList<SaveWarning>{signalled, cut, clipped} << qint64(5)
        << changed + "values and left another warning (5 warnings): row 5, column name: Data "
                     "truncated for column 'name'; and 4 more.";
    // A row the grid may show elsewhere after the save is named by its key.
    SaveWarning keyed = cut;
    keyed.rowName = QStringLiteral("row with id = 4");
    SaveWarning added = signalled;
    added.rowName = QStringLiteral("a new row");
    QTest::newRow("named_by_key")
        << saved << QList<SaveWarning>{keyed} << qint64(1)
        << changed + "a value (1 warning): row with id = 4, column name: Data truncated for column "
                     "'name'.";
    QTest::newRow("a_new_row") << saved << QList<SaveWarning>{added} << qint64(1)
                               << "Changes saved, with a warning from the server: a new row: "
                                  "checked by the trigger.";
    QTest::newRow("none_read") << saved << QList<SaveWarning>{} << qint64(2)
                               << "Changes saved, with 2 warnings from the server.";
}

void tst_SaveWarnings::messageText()
{
    QFETCH(QString, done);
    QFETCH(QList<SaveWarning>, warnings);
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(savedWithWarningsText(done, warnings, count, {"id", "name"}), text);
}

// A log wraps its lines: an import's summary names every warning read, however long.
void tst_SaveWarnings::logNamesEveryWarningRead()
{
    const QList<SaveWarning> read{{0, QStringLiteral("x").repeated(200), 1366},
                                  {4, "Data truncated for column 'name' at row 1", 1265}};
    QCOMPARE(
        savedWithWarningsText("Import complete", read, 3, {"id", "name"}, WarningsNamed::AllRead),
        "Import complete, but the server changed values (3 warnings): row 1: " +
            QStringLiteral("x").repeated(100) +
            "...; row 5, column name: Data truncated for column 'name'; and 1 more.");
}

void tst_SaveWarnings::errorNamesTheRowWritten_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("firstRow"); // of the statement's rows among all written, from 0
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<QString>("text");

    const QString incorrect = QStringLiteral(
        "Query failed: Incorrect integer value: 'xyz' for column `shop`.`imp`.`qty`");
    QTest::newRow("row_of_the_second_statement")
        << incorrect + " at row 500" << qint64(5000) << qint64(1000)
        << "row 5500, column qty: " + incorrect;
    // An error is never cut, however long the value it quotes.
    const QString longValue = QStringLiteral("Query failed: Incorrect integer value: '%1' for "
                                             "column `shop`.`imp`.`qty`")
                                  .arg(QStringLiteral("x").repeated(120));
    QTest::newRow("long") << longValue + " at row 3" << qint64(0) << qint64(5)
                          << "row 3, column qty: " + longValue;
    QTest::newRow("no_row_named") << "Query failed: Duplicate entry '1' for key 'PRIMARY'"
                                  << qint64(5000) << qint64(1)
                                  << "Query failed: Duplicate entry '1' for key 'PRIMARY'";
    QTest::newRow("beyond_the_statement")
        << incorrect + " at row 1001" << qint64(5000) << qint64(1000) << incorrect + " at row 1001";
}

// A failed statement's error names the row among all the rows written, where the server named
// the row within the statement.
void tst_SaveWarnings::errorNamesTheRowWritten()
{
    QFETCH(QString, error);
    QFETCH(qint64, firstRow);
    QFETCH(qint64, rows);
    QFETCH(QString, text);
    QCOMPARE(statementErrorText(error, firstRow, rows, {"id", "qty"}), text);
}

QTEST_GUILESS_MAIN(tst_SaveWarnings)
#include "tst_SaveWarnings.moc"
