/*
 * Tests the CSV text helpers: delimiter detection from sample lines, the line parser that carries
 * quote state from one line to the next, stripping of the byte order mark and recognition of
 * "sep=" lines, the mapping between combo indexes and delimiters, and the default separator taken
 * from the locale. Each data-driven slot reads the rows of its _data slot. The locale test starts
 * this same executable again with an environment variable set. main checks that variable first, so
 * the child prints the separator and exits without running any test.
 */
#include "CsvTextHelpers.h"

#include <QProcess>
#include <QTest>

#include <cstdio>

namespace {

// When set in a child's environment, main prints defaultCsvListSeparator() to stdout and returns 0
// instead of running the tests.
constexpr auto kPrintSeparatorVariable = "VADREL_PRINT_DEFAULT_CSV_SEPARATOR";

// Feeds lines as a file reader does and returns the complete records.
QList<QStringList> parseLines(const QStringList &lines, QChar delimiter)
{
    QList<QStringList> records;
    QList<QString> fields;
    bool inQuotes = false;
    QString field;
    for (const QString &line : lines) {
        parseCsvLineIntoFields(line, delimiter, fields, inQuotes, field);
        // fields and field carry over between calls, and a record is taken only when no quote is
        // left open. So "x,\"first" followed by "second\",y" gives one record of three fields.
        if (!inQuotes) {
            records.append(fields);
            fields.clear();
        }
    }
    return records;
}

} // namespace

class TstCsvTextHelpers : public QObject
{
    Q_OBJECT

private slots:
    void detectDelimiter_data();
    void detectDelimiter();
    void parseRecords_data();
    void parseRecords();
    void openQuoteKeepsEarlierFields();
    void bomAndDirective_data();
    void bomAndDirective();
    void comboMapping();
    void defaultSeparatorFollowsLocale_data();
    void defaultSeparatorFollowsLocale();
};

void TstCsvTextHelpers::detectDelimiter_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QChar>("expected");

    // Each line holds two ';' and two ','. The expected ';' shows that a tie goes to the
    // semicolon.
    QTest::newRow("semicolon_wins_tie_with_comma")
        << QStringList{"a;b,c;d,e", "1;2,3;4,5"} << QChar(';');
    // Three tabs against three commas gives a comma, so a tab wins only with a strictly larger
    // count.
    QTest::newRow("tab_must_outnumber_comma") << QStringList{"a\tb,c\td,e\tf,g"} << QChar(',');
    QTest::newRow("tab_outnumbers") << QStringList{"a\tb\tc,d"} << QChar('\t');
    QTest::newRow("no_delimiters") << QStringList{"abc", "def"} << QChar(',');
    QTest::newRow("empty_sample") << QStringList{} << QChar(',');
    // The two semicolons inside quotes are not counted, which leaves the single comma.
    QTest::newRow("quoted_delimiters_ignored") << QStringList{"\"a;b;c\",d"} << QChar(',');
    // The quote left open on the first line does not hide the ';' of the second line.
    QTest::newRow("quote_state_restarts_per_line") << QStringList{"\"open,", "a;b"} << QChar(';');
    // The directive is skipped, not obeyed: only the comma of the second line decides.
    QTest::newRow("directive_line_not_counted") << QStringList{"sep=;", "a,b"} << QChar(',');
    QTest::newRow("directive_after_bom") << QStringList{"\xEF\xBB\xBFsep=,", "a;b;c"} << QChar(';');
    // Had "sep=," been counted, commas would lead 3 to 2. Without it the count is 2 to 2, and the
    // tie gives ';'.
    QTest::newRow("later_directive_not_counted")
        << QStringList{"a;b,c", "sep=,", "d;e,f"} << QChar(';');
}

void TstCsvTextHelpers::detectDelimiter()
{
    QFETCH(QStringList, lines);
    QFETCH(QChar, expected);
    QCOMPARE(detectCsvDelimiterFromSample(lines), expected);
}

void TstCsvTextHelpers::parseRecords_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<QList<QStringList>>("expected");

    using Records = QList<QStringList>;
    const QChar comma(',');
    QTest::newRow("three_values") << QStringList{"a,b,c"} << comma << Records{{"a", "b", "c"}};
    QTest::newRow("empty_between") << QStringList{"a,,c"} << comma << Records{{"a", "", "c"}};
    QTest::newRow("trailing_delimiter") << QStringList{"a,b,"} << comma << Records{{"a", "b", ""}};
    // An empty line gives one record with a single empty field, not an empty record.
    QTest::newRow("empty_line") << QStringList{""} << comma << Records{{""}};
    QTest::newRow("blanks_kept") << QStringList{" a , b "} << comma << Records{{" a ", " b "}};
    QTest::newRow("quoted_delimiter") << QStringList{"\"a,b\",c"} << comma << Records{{"a,b", "c"}};
    QTest::newRow("doubled_quote")
        << QStringList{"\"say \"\"hi\"\"\",x"} << comma << Records{{"say \"hi\"", "x"}};
    QTest::newRow("empty_quoted") << QStringList{"\"\",x"} << comma << Records{{"", "x"}};
    // A quote in the middle of an unquoted field still switches quoting. Both quotes are dropped,
    // and the comma between them stays inside the one field.
    QTest::newRow("quote_inside_unquoted")
        << QStringList{"ab\"c,d\"e"} << comma << Records{{"abc,de"}};
    QTest::newRow("text_after_closing_quote")
        << QStringList{"\"a\"b,c"} << comma << Records{{"ab", "c"}};
    QTest::newRow("field_across_lines") << QStringList{"x,\"first", "second\",y", "p,q"} << comma
                                        << Records{{"x", "first\nsecond", "y"}, {"p", "q"}};
    // The blank line inside quotes adds its own newline, which gives two newlines between a and b.
    QTest::newRow("blank_line_inside_quotes")
        << QStringList{"\"a", "", "b\""} << comma << Records{{"a\n\nb"}};
    QTest::newRow("semicolon_delimiter")
        << QStringList{"a;b,c"} << QChar(';') << Records{{"a", "b,c"}};
    QTest::newRow("tab_delimiter")
        << QStringList{"a\tb c\t"} << QChar('\t') << Records{{"a", "b c", ""}};
}

void TstCsvTextHelpers::parseRecords()
{
    QFETCH(QStringList, lines);
    QFETCH(QChar, delimiter);
    QFETCH(QList<QStringList>, expected);
    QCOMPARE(parseLines(lines, delimiter), expected);
}

void TstCsvTextHelpers::openQuoteKeepsEarlierFields()
{
    QList<QString> fields;
    bool inQuotes = false;
    QString field;
    // The fields before the open quote are already appended. The partial field ends with the
    // newline the parser adds at the end of a line while a quote is open.
    parseCsvLineIntoFields(QStringLiteral("1,2,\"open"), u',', fields, inQuotes, field);
    QVERIFY(inQuotes);
    QCOMPARE(fields, (QList<QString>{"1", "2"}));
    QCOMPARE(field, QStringLiteral("open\n"));

    // Closing the quote appends the joined field, and field is emptied for the next record.
    parseCsvLineIntoFields(QStringLiteral("closed\""), u',', fields, inQuotes, field);
    QVERIFY(!inQuotes);
    QCOMPARE(fields, (QList<QString>{"1", "2", "open\nclosed"}));
    QVERIFY(field.isEmpty());
}

void TstCsvTextHelpers::bomAndDirective_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("stripped");
    QTest::addColumn<bool>("directive");

    const QString bom(QChar(0xFEFF));
    // Only one leading mark is removed.
    QTest::newRow("two_marks") << bom + bom + "a" << bom + "a" << false;
    QTest::newRow("mark_later") << "a" + bom << "a" + bom << false;
    QTest::newRow("empty") << QString() << QString() << false;
    // The directive is matched without regard to case.
    QTest::newRow("upper_case") << "SEP=;"
                                << "SEP=;" << true;
    // The mark is stripped but the leading blanks stay, and the line still counts as a directive.
    // isCsvSepDirectiveLine gets the line with its mark.
    QTest::newRow("mark_and_blanks") << bom + "  sep=,"
                                     << "  sep=," << true;
    // A blank between "sep" and "=" means the line is not a directive.
    QTest::newRow("blank_before_equals") << "sep =;"
                                         << "sep =;" << false;
    QTest::newRow("not_at_start") << "a,sep=;"
                                  << "a,sep=;" << false;
}

void TstCsvTextHelpers::bomAndDirective()
{
    QFETCH(QString, line);
    QFETCH(QString, stripped);
    QFETCH(bool, directive);
    QCOMPARE(stripCsvLineBom(line), stripped);
    QCOMPARE(isCsvSepDirectiveLine(line), directive);
}

void TstCsvTextHelpers::comboMapping()
{
    // Only indexes 0, 1 and 2 have their own delimiter. -1, 3 and 7 fall back to the comma.
    const QList<std::pair<int, QString>> indexes{{-1, ","}, {0, ","}, {1, ";"},
                                                 {2, "\t"}, {3, ","}, {7, ","}};
    for (const auto &[index, delimiter] : indexes)
        QCOMPARE(csvDelimiterFromComboIndex(index), delimiter);

    // Characters with no entry, such as '|' and the space, map to index 0.
    const QList<std::pair<QChar, int>> characters{
        {u',', 0}, {u';', 1}, {u'\t', 2}, {u'|', 0}, {u' ', 0}};
    for (const auto &[character, index] : characters)
        QCOMPARE(csvDelimiterComboIndexForChar(character), index);
}

void TstCsvTextHelpers::defaultSeparatorFollowsLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("german") << "de_DE.UTF-8"
                            << ";";
    QTest::newRow("english") << "en_US.UTF-8"
                             << ",";
}

// QLocale::system() comes from the environment of the process, so ask a child started with it.
void TstCsvTextHelpers::defaultSeparatorFollowsLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // On POSIX, LC_ALL overrides LANG and the other LC_ variables, so the child's system locale
    // follows it.
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QString::fromLatin1(kPrintSeparatorVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    // A child that fails to start also makes waitForFinished return false.
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    // An exact match: the child must print the separator alone, with no newline.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), expected);
}

int main(int argc, char **argv)
{
    // This is checked before any QCoreApplication or test object exists, so the child does nothing
    // but print.
    if (qEnvironmentVariableIsSet(kPrintSeparatorVariable)) {
        std::fputs(QString(defaultCsvListSeparator()).toUtf8().constData(), stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TstCsvTextHelpers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CsvTextHelpers.moc"
