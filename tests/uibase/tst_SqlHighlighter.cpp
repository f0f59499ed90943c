/*
 * Tests SqlHighlighter by turning each highlighted line into a string with one letter per
 * character, so each expectation reads as a map of the line's formats. highlighted() builds a
 * document with a highlighter and reads every block back through formatLetters(), which names each
 * format range by its foreground colour from AppTheme. The cases fix which words, strings, names,
 * numbers and comments are coloured, that no state carries from one line to the next, and that
 * editing a line reformats that line.
 */
#include "SqlHighlighter.h"

#include "AppTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// One letter per character of a line: K keyword (bold), F function word, N number, S string,
// I backtick name, C comment, '.' uncoloured.
QString formatLetters(const QTextBlock &block)
{
    // A block's length counts its trailing separator, so one is taken off; an empty line gives an
    // empty string.
    QString letters(block.length() - 1, u'.');
    const auto formats = block.layout()->formats();
    for (const QTextLayout::FormatRange &range : formats) {
        // name() gives the colour as lowercase "#rrggbb", so a range only matches an AppTheme
        // constant written in that same form.
        const QString colour = range.format.foreground().color().name();
        // Any colour not listed stays "?", so an unexpected format shows up as a mismatch.
        QChar letter = u'?';
        if (colour == QLatin1StringView(AppTheme::syntaxKeyword))
            letter = range.format.fontWeight() == QFont::Bold ? u'K' : u'k';
        else if (colour == QLatin1StringView(AppTheme::syntaxFunction))
            letter = u'F';
        else if (colour == QLatin1StringView(AppTheme::syntaxNumber))
            letter = u'N';
        else if (colour == QLatin1StringView(AppTheme::syntaxString))
            letter = u'S';
        else if (colour == QLatin1StringView(AppTheme::syntaxVar))
            letter = u'I';
        else if (colour == QLatin1StringView(AppTheme::syntaxComment))
            letter = range.format.fontWeight() == QFont::Bold ? u'c' : u'C';
        // Later ranges overwrite earlier ones where they overlap, so the letters show the last
        // format the layout lists for each character.
        for (int i = range.start; i < range.start + range.length; ++i)
            letters[i] = letter;
    }
    return letters;
}

QStringList highlighted(const QString &text)
{
    QTextDocument document;
    document.documentLayout(); // a document reports its changes once it has a layout
    // Parented to the document, so the highlighter is freed with it.
    new SqlHighlighter(&document);
    // The text is set only after the highlighter is attached, so every block is highlighted as it
    // is added.
    document.setPlainText(text);
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines.append(formatLetters(block));
    return lines;
}

} // namespace

class tst_SqlHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void noStateAcrossLines();
    void reformatsEditedLineOnly();
};

void tst_SqlHighlighter::formats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("keyword_any_case") << u"select Select SELECT"_s << u"KKKKKK.KKKKKK.KKKKKK"_s;
    // A keyword inside a longer word, or joined to an underscore or a digit, is not coloured.
    QTest::newRow("word_boundaries")
        << u"selected my_select select2"_s << u".........................."_s;
    QTest::newRow("function_words_without_parenthesis")
        << u"date text COUNT(*)"_s << u"FFFF.FFFF.FFFFF..."_s;
    QTest::newRow("statement") << u"SELECT a FROM t WHERE b IS NULL"_s
                               << u"KKKKKK...KKKK...KKKKK...KK.KKKK"_s;
    QTest::newRow("keyword_in_string") << u"'select 42'"_s << u"SSSSSSSSSSS"_s;
    QTest::newRow("keyword_in_double_quotes") << u"\"from\""_s << u"SSSSSS"_s;
    QTest::newRow("keyword_in_backticks") << u"`select`"_s << u"IIIIIIII"_s;
    // A comment runs to the end of the line and colours the keyword inside it as comment.
    QTest::newRow("comment_beats_keyword") << u"x -- select"_s << u"..CCCCCCCCC"_s;
    QTest::newRow("hash_comment") << u"1 # from"_s << u"N.CCCCCC"_s;
    // A hash inside a closed string still starts a comment: 'a stays string and everything from #
    // to the end is comment.
    QTest::newRow("hash_inside_string_runs_to_end") << u"'a#b' x"_s << u"SSCCCCC"_s;
    // Dashes inside a backtick name likewise start a comment that runs to the end.
    QTest::newRow("dashes_inside_name") << u"`a--b` c"_s << u"IICCCCCC"_s;
    QTest::newRow("dashes_without_space") << u"a--b"_s << u".CCC"_s;
    // Block comments are not recognised, so the keyword between the markers keeps its keyword
    // colour.
    QTest::newRow("block_comment_not_coloured") << u"/* select */"_s << u"...KKKKKK..."_s;
    // "3." colours only the digit; a trailing dot is not part of the number.
    QTest::newRow("numbers") << u"42 3.14 3."_s << u"NN.NNNN.N."_s;
    // Digits joined to letters, as in t1, 1e5 and 0x1F, leave the whole word uncoloured.
    QTest::newRow("digits_glued_to_letters") << u"t1 1e5 0x1F"_s << u"..........."_s;
    QTest::newRow("minus_not_coloured") << u"-5"_s << u".N"_s;
    QTest::newRow("number_in_string") << u"'7'"_s << u"SSS"_s;
    // A quote with no closing quote on the line is not a string.
    QTest::newRow("unclosed_quote") << u"'abc"_s << u"...."_s;
    // A non-ASCII letter ends a word, so SELECT right after é is a keyword.
    QTest::newRow("non_ascii_breaks_words") << u"éSELECT"_s << u".KKKKKK"_s;
    // The patterns ignore case in the Unicode sense: the Kelvin sign stands for a k.
    QTest::newRow("kelvin_sign") << u"LI\u212AE"_s << u"KKKK"_s;
    QTest::newRow("empty_line") << QString() << QString();
}

void tst_SqlHighlighter::formats()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(highlighted(text), QStringList{expected});
}

void tst_SqlHighlighter::noStateAcrossLines()
{
    // An unclosed quote or block comment on one line leaves the next line to be read afresh.
    QCOMPARE(highlighted(u"'abc\nselect'"_s), (QStringList{u"...."_s, u"KKKKKK."_s}));
    QCOMPARE(highlighted(u"/* a\nfrom */"_s), (QStringList{u"...."_s, u"KKKK..."_s}));
}

void tst_SqlHighlighter::reformatsEditedLineOnly()
{
    QTextDocument document;
    document.documentLayout();
    new SqlHighlighter(&document);
    document.setPlainText(u"sel\n'x'"_s);
    QTextCursor cursor(document.firstBlock());
    cursor.movePosition(QTextCursor::EndOfBlock);
    // Appending "ect" makes the first line read "select", which becomes a keyword.
    cursor.insertText(u"ect"_s);
    QCOMPARE(formatLetters(document.firstBlock()), u"KKKKKK"_s);
    // The second line keeps its string format through the edit of the first.
    QCOMPARE(formatLetters(document.lastBlock()), u"SSS"_s);
    cursor.insertText(u"ed"_s);
    // "selected" is no keyword, so the first line's keyword format is removed: eight characters,
    // none coloured.
    QCOMPARE(formatLetters(document.firstBlock()), u"........"_s);
}

QTEST_MAIN(tst_SqlHighlighter)
#include "tst_SqlHighlighter.moc"
