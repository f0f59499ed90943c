/*
 * Reads delimited text: strips a leading byte-order mark, spots "sep=" lines, maps the delimiter
 * combo's indexes to characters, guesses a delimiter from sample lines and splits lines into
 * fields. Both parseCsvLineIntoFields forms forward to one parser, which carries the record state
 * (fields, inQuotes, field, quoted flags) across calls so that a quoted field can span lines.
 */
#include "CsvTextHelpers.h"

#include <QLocale>

namespace {

constexpr QChar kByteOrderMark(0xFEFF);
constexpr QChar kQuote(u'"');
constexpr QChar kTab(u'\t');

} // namespace

QString stripCsvLineBom(QString line)
{
    // Only one mark is removed, and only at the very start.
    if (!line.isEmpty() && line.front() == kByteOrderMark)
        line.remove(0, 1);
    return line;
}

bool isCsvSepDirectiveLine(const QString &line)
{
    return stripCsvLineBom(line).trimmed().startsWith(QLatin1String("sep="), Qt::CaseInsensitive);
}

QString csvDelimiterFromComboIndex(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral(";");
    case 2:
        return QString(kTab);
    default:
        return QStringLiteral(",");
    }
}

int csvDelimiterComboIndexForChar(QChar delimiter)
{
    if (delimiter == u';')
        return 1;
    if (delimiter == kTab)
        return 2;
    return 0;
}

QChar defaultCsvListSeparator()
{
    return QLocale::system().decimalPoint() == QLatin1String(",") ? QChar(u';') : QChar(u',');
}

QChar detectCsvDelimiterFromSample(const QList<QString> &lines)
{
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    for (const QString &sampleLine : lines) {
        if (isCsvSepDirectiveLine(sampleLine))
            continue;
        const QString line = stripCsvLineBom(sampleLine);
        bool inQuotes = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (c == kQuote) {
                // Inside quotes a doubled quote is one escaped quote and does not toggle the
                // state; outside quotes every quote toggles it.
                if (inQuotes && i + 1 < line.size() && line[i + 1] == kQuote)
                    ++i;
                else
                    inQuotes = !inQuotes;
            } else if (!inQuotes) {
                if (c == u',')
                    ++commas;
                else if (c == u';')
                    ++semicolons;
                else if (c == kTab)
                    ++tabs;
            }
        }
    }
    // Example: 3 commas and 3 semicolons give a semicolon; 2 tabs and 2 commas give a comma.
    if (semicolons >= 1 && semicolons >= commas && semicolons >= tabs)
        return u';';
    if (tabs > commas && tabs > semicolons)
        return kTab;
    return u',';
}

namespace {

// Both forms of parseCsvLineIntoFields; `quoted` is null when the caller does not ask. The text
// between two quotes or delimiters is taken as one run, not character by character.
void parseCsvLine(const QString &line, QChar delimiter, QList<QString> &fields, bool &inQuotes,
                  QString &field, QList<bool> *quoted, bool &fieldQuoted)
{
    // Resetting fieldQuoted here keeps one field's quoting from leaking into the next.
    const auto endField = [&] {
        fields.append(field);
        field.clear();
        if (quoted)
            quoted->append(fieldQuoted);
        fieldQuoted = false;
    };
    const QStringView text(line);
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (inQuotes) {
            // No closing quote on this line: the rest goes into the field and inQuotes stays true
            // for the next line.
            const qsizetype quote = text.indexOf(kQuote, i);
            if (quote < 0) {
                field += text.sliced(i);
                break;
            }
            field += text.sliced(i, quote - i);
            if (quote + 1 < size && text[quote + 1] == kQuote) {
                field += kQuote;
                i = quote + 2;
            } else {
                inQuotes = false;
                i = quote + 1;
            }
            continue;
        }
        qsizetype stop = i;
        // Plain text up to the next quote or delimiter is added as one run.
        while (stop < size && text[stop] != kQuote && text[stop] != delimiter)
            ++stop;
        field += text.sliced(i, stop - i);
        if (stop == size)
            break;
        // Example with a comma delimiter: a"b,c"d,e gives the fields ab,cd and e.
        if (text[stop] == kQuote) {
            inQuotes = true;
            fieldQuoted = true;
        } else {
            endField();
        }
        i = stop + 1;
    }
    // An empty line outside quotes still ends one empty field.
    if (inQuotes)
        field += u'\n';
    else
        endField();
}

} // namespace

void parseCsvLineIntoFields(const QString &line, QChar delimiter, QList<QString> &fields,
                            bool &inQuotes, QString &field)
{
    bool fieldQuoted = false;
    parseCsvLine(line, delimiter, fields, inQuotes, field, nullptr, fieldQuoted);
}

void parseCsvLineIntoFields(const QString &line, QChar delimiter, QList<QString> &fields,
                            bool &inQuotes, QString &field, QList<bool> &quoted, bool &fieldQuoted)
{
    parseCsvLine(line, delimiter, fields, inQuotes, field, &quoted, fieldQuoted);
}
