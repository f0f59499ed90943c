/*
 * Table-driven tests for the helpers that prepare values for XLSX cells: turning table names into
 * sheet names, parsing date and time text into lxw_datetime, cleaning UTF-8 for XML, and cutting
 * text at a character count. Each test passes one data row to one helper and compares the return
 * value, plus the output struct for the date and time parsers. The tests share no state.
 */
#include "XlsxCells.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_XlsxCells : public QObject
{
    Q_OBJECT

private slots:
    void sheetNames_data();
    void sheetNames();
    void dateTimes_data();
    void dateTimes();
    void times_data();
    void times();
    void xmlCleaning_data();
    void xmlCleaning();
    void truncation_data();
    void truncation();
};

void tst_XlsxCells::sheetNames_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("sheet");

    // The slash and the colon are each replaced by an underscore.
    QTest::newRow("forbidden_characters") << u"sales/2024:q1"_s << u"sales_2024_q1"_s;
    QTest::newRow("every_forbidden_one") << u"a\\b?c*d[e]f"_s << u"a_b_c_d_e_f"_s;
    // Forty characters are cut to the first thirty-one.
    QTest::newRow("forty_characters") << QString(40, u'x') << QString(31, u'x');
    QTest::newRow("trimmed") << u"  orders \t"_s << u"orders"_s;
    // Blank only after trimming: the whitespace is removed first, and the empty result falls back
    // to Sheet1.
    QTest::newRow("blank") << u"   "_s << u"Sheet1"_s;
    QTest::newRow("control_character") << u"a\u0001b"_s << u"a_b"_s;
    // A spreadsheet refuses these, and the library would create no sheet.
    QTest::newRow("apostrophes_at_the_ends") << u"'quoted'"_s << u"_quoted_"_s;
    // Only apostrophes at the ends are replaced; one inside the name is kept.
    QTest::newRow("apostrophe_inside") << u"it's"_s << u"it's"_s;
    QTest::newRow("custom_query") << u"Custom Query"_s << u"Custom Query"_s;
}

void tst_XlsxCells::sheetNames()
{
    QFETCH(QString, table);
    QFETCH(QString, sheet);
    QCOMPARE(excelSheetNameFromTable(table), sheet);
}

void tst_XlsxCells::dateTimes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    // Held as doubles because the seconds field of lxw_datetime is compared as it stands, without
    // a cast to an integer.
    QTest::addColumn<QList<double>>("fields"); // year, month, day, hour, minute, second

    QTest::newRow("date") << "2024-03-05"_ba << true << QList<double>{2024, 3, 5, 0, 0, 0};
    QTest::newRow("date_time") << "2024-03-05 14:07:09"_ba << true
                               << QList<double>{2024, 3, 5, 14, 7, 9};
    // A fraction of a second is left out: rounded up, the last moment of 9999 is no date.
    QTest::newRow("fraction_left_out")
        << "2024-03-05 14:07:09.6"_ba << true << QList<double>{2024, 3, 5, 14, 7, 9};
    // The six-digit fraction is dropped, not rounded, so the value stays inside year 9999.
    QTest::newRow("last_moment") << "9999-12-31 23:59:59.999999"_ba << true
                                 << QList<double>{9999, 12, 31, 23, 59, 59};
    QTest::newRow("bad_fraction") << "2024-03-05 14:07:09.x"_ba << false << QList<double>{};
    // The all-zero date has no place in the calendar and is refused, as is a zero month.
    QTest::newRow("zero_date_time") << "0000-00-00 00:00:00"_ba << false << QList<double>{};
    QTest::newRow("zero_month") << "2024-00-05"_ba << false << QList<double>{};
    // 2023 is not a leap year, so the parser checks the day against the month's real length.
    QTest::newRow("not_in_calendar") << "2023-02-29"_ba << false << QList<double>{};
    QTest::newRow("before_1900") << "1899-12-31"_ba << false << QList<double>{};
    // Read by position alone, a TIME(3) value once became the year 1303.
    QTest::newRow("time_with_fraction") << "12:34:56.789"_ba << false << QList<double>{};
    // A negative duration, or a bare time, is not a date and is refused.
    QTest::newRow("negative_time") << "-838:59:59"_ba << false << QList<double>{};
    QTest::newRow("hour_24") << "2024-03-05 24:00:00"_ba << false << QList<double>{};
    // Only a space may separate date and time.
    QTest::newRow("iso_t") << "2024-03-05T14:07:09"_ba << false << QList<double>{};
    QTest::newRow("cut_short") << "2024-03-05 14:0"_ba << false << QList<double>{};
    // Fields must have fixed width and zero padding; "3" and "5" are too short.
    QTest::newRow("short") << "2024-3-5"_ba << false << QList<double>{};
}

void tst_XlsxCells::dateTimes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    QFETCH(QList<double>, fields);
    // Zero-initialized, and only inspected when the parse succeeds.
    lxw_datetime when{};
    QCOMPARE(rawCStrToLxwDatetime(text.constData(), quint64(text.size()), when), read);
    if (read)
        QCOMPARE((QList<double>{double(when.year), double(when.month), double(when.day),
                                double(when.hour), double(when.min), when.sec}),
                 fields);
}

void tst_XlsxCells::times_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QList<double>>("clock"); // hour, minute, second

    QTest::newRow("time") << "08:15:00"_ba << true << QList<double>{8, 15, 0};
    // Dropping the fraction keeps 23:59:59.95 from becoming 24:00:00.
    QTest::newRow("fraction_left_out") << "23:59:59.95"_ba << true << QList<double>{23, 59, 59};
    QTest::newRow("negative") << "-01:00:00"_ba << false << QList<double>{};
    // A time of a day or more is refused, since the cell holds a time of day.
    QTest::newRow("a_day_or_more") << "24:00:00"_ba << false << QList<double>{};
    QTest::newRow("beyond_a_day") << "838:59:59"_ba << false << QList<double>{};
    QTest::newRow("no_clock") << "1:2:3"_ba << false << QList<double>{};
}

void tst_XlsxCells::times()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    QFETCH(QList<double>, clock);
    // Filled with ones so the test can see that a successful parse sets year, month and day to
    // zero.
    lxw_datetime when{1, 1, 1, 1, 1, 1};
    QCOMPARE(rawCStrToLxwTime(text.constData(), quint64(text.size()), when), read);
    if (!read)
        return;
    QCOMPARE((QList<int>{when.year, when.month, when.day}), (QList<int>{0, 0, 0}));
    QCOMPARE(double(when.hour), clock[0]);
    QCOMPARE(double(when.min), clock[1]);
    QCOMPARE(when.sec, clock[2]);
}

void tst_XlsxCells::xmlCleaning_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("cleaned"); // empty: nothing to clean

    QTest::newRow("plain") << "plain text"_ba << QByteArray();
    QTest::newRow("tabs_and_line_feeds") << "a\tb\nc"_ba << QByteArray();
    QTest::newRow("utf8") << "h\xC3\xA9 \xF0\x9F\x98\x80"_ba << QByteArray();
    // None of these match underscore, x, four hex digits and underscore: "_x00D_" has three
    // digits, and "_x0041 " lacks the closing underscore.
    QTest::newRow("no_escape_spelt_so") << "_X000D_ _x00D_ _x0041 _x"_ba << QByteArray();
    // XML readers turn a carriage return into a line feed: it is kept as its escape.
    QTest::newRow("carriage_return_escaped") << "a\tb\r\nc"_ba
                                             << "a\tb_x000D_\nc"_ba;
    // Each control byte becomes an escape of four uppercase hex digits, e.g. 0x1F becomes _x001F_.
    QTest::newRow("control_byte_escaped") << "ab\x01"
                                             "cd\x1F"_ba
                                          << "ab_x0001_cd_x001F_"_ba;
    // The NUL sits inside the text, so the helper must work from the length passed in, not from a
    // terminator.
    QTest::newRow("nul_escaped") << QByteArray("a\0b", 3) << "a_x0000_b"_ba;
    QTest::newRow("noncharacters_escaped") << "\xEF\xBF\xBEx\xEF\xBF\xBF"_ba
                                           << "_xFFFE_x_xFFFF_"_ba;
    // Text that already looks like an escape gets its leading underscore escaped as _x005F_, so a
    // reader shows it literally. Lowercase hex digits count as an escape too.
    QTest::newRow("typed_escape_escaped") << "_x000D_ _x00ff_"_ba
                                          << "_x005F_x000D_ _x005F_x00ff_"_ba;
    // Its "_" would come from the escape of the character after it.
    QTest::newRow("typed_escape_before_a_control_byte") << "_x0041\x01"_ba
                                                        << "_x005F_x0041_x0001_"_ba;
    QTest::newRow("typed_escapes_one_after_another") << "_x005F_x0041_"_ba
                                                     << "_x005F_x005F_x005F_x0041_"_ba;
    // The invalid byte becomes U+FFFD, encoded in three bytes.
    QTest::newRow("invalid_byte_replaced") << "a\xFF"
                                              "b"_ba
                                           << "a\xEF\xBF\xBD"
                                              "b"_ba;
    // The three bytes of an encoded surrogate give a single replacement character.
    QTest::newRow("surrogate_replaced") << "x\xED\xA0\x80y"_ba
                                        << "x\xEF\xBF\xBDy"_ba;
    QTest::newRow("cut_sequence_replaced") << "ok\xE2\x82"_ba
                                           << "ok\xEF\xBF\xBD"_ba;
    // An overlong form gives one replacement for each of its bytes: two here.
    QTest::newRow("overlong_replaced") << "\xC0\xAF"_ba
                                       << "\xEF\xBF\xBD\xEF\xBF\xBD"_ba;
}

void tst_XlsxCells::xmlCleaning()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, cleaned);
    QCOMPARE(sanitizeXmlUtf8(text.constData(), quint64(text.size())), cleaned);
}

void tst_XlsxCells::truncation_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("maxChars");
    // The number of bytes kept, never more than the input's length.
    QTest::addColumn<int>("bytes");

    QTest::newRow("ascii") << "abcdef"_ba << 4 << 4;
    // h is one byte and é is two, so two characters take three bytes.
    QTest::newRow("two_byte_characters") << "h\xC3\xA9llo"_ba << 2 << 3;
    QTest::newRow("shorter_than_the_limit") << "abc"_ba << 10 << 3;
    QTest::newRow("four_byte_character") << "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"_ba << 1 << 4;
    // A cell's text holds escapes: the library counts their seven characters, a reader the one
    // it stands for; an escape is kept whole.
    QTest::newRow("escape_counts_seven") << "_x0000_ab"_ba << 8 << 8;
    // a fills one of the seven; the escape would bring the count to eight, so the cut falls after
    // a, at one byte.
    QTest::newRow("escape_not_split") << "a_x0000_b"_ba << 7 << 1;
    // a (1) plus _x005F_ (7) plus x (1) makes nine. The "0041_" that follows no longer starts an
    // escape, because the underscore before it belongs to _x005F_.
    QTest::newRow("escaped_underscore_kept_whole") << "a_x005F_x0041_"_ba << 9 << 9;
    // One emoji (4 bytes) plus the escape (7 characters) makes eight characters, giving 4 + 7 = 11
    // bytes.
    QTest::newRow("escape_between_characters")
        << "\xF0\x9F\x98\x80_x0001_\xF0\x9F\x98\x80"_ba << 8 << 11;
}

void tst_XlsxCells::truncation()
{
    QFETCH(QByteArray, text);
    QFETCH(int, maxChars);
    QFETCH(int, bytes);
    QCOMPARE(utf8TruncateAtChars(text.constData(), quint64(text.size()), quint64(maxChars)),
             quint64(bytes));
}

QTEST_GUILESS_MAIN(tst_XlsxCells)
#include "tst_XlsxCells.moc"
