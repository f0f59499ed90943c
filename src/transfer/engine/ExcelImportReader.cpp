/*
 * Runs the converter script as a child process for one sheet and streams its rows into the import
 * target. The main loop polls the process. It appends standard output to a buffer that
 * ConversionOutput consumes line by line, and hands standard error to ConversionDiagnostics, which
 * logs the first lines and keeps the last. Each batch is parsed with JsonSourceReader, checked
 * against the mapped column count and built into an ImportTuple. After the process ends, a last
 * unterminated line is still handled, then a crash or non-zero exit becomes an error ending in the
 * last diagnostic line.
 */
#include "ExcelImportReader.h"

#include "ExcelConverter.h"
#include "JsonSourceReader.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

// kPollMs bounds each wait, so a cancel is seen between waits.
constexpr int kStartLimitMs = 5000;
constexpr int kPollMs = 100;
// Diagnostics beyond these lines are not logged; the last one still goes into a failure.
constexpr int kLoggedDiagnostics = 20;

constexpr QByteArrayView kTotalRowsPrefix = "TOTAL_ROWS:";
constexpr QByteArrayView kExcelBatchPrefix = "@@BATCH@@";

// The converter's standard output, line by line.
class ConversionOutput
{
public:
    // The number of mapped columns, which every converted row must match exactly.
    ConversionOutput(const ImportColumns &columns, const ImportRowTarget &target)
        : m_columnCount(columns.sourcePositions.size())
        , m_target(target)
        , m_tuple(columns.kinds)
    {}

    // Handles the complete lines in `buffer` and removes them; false when the import stops.
    bool takeLines(QByteArray &buffer)
    {
        qsizetype start = 0;
        // Each line excludes its '\n': for "a\nb\nc", "a" and "b" are handled and "c" stays for
        // the next read.
        for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n', start)) {
            const bool goOn = handleLine(QByteArrayView(buffer).sliced(start, end - start));
            start = end + 1;
            if (!goOn)
                return false;
        }
        // Reached only when every line went on; after a stop the buffer is left as it was, since
        // the caller kills the script anyway.
        buffer.remove(0, start);
        return true;
    }

    bool handleLine(QByteArrayView line)
    {
        line = line.trimmed();
        if (line.startsWith(kTotalRowsPrefix)) {
            bool valid = false;
            const qint64 total =
                line.sliced(kTotalRowsPrefix.size()).toByteArray().toLongLong(&valid);
            // A total that does not parse or is not positive becomes 0 (unknown) and is reported
            // at once with the rows so far.
            m_total = valid && total > 0 ? total : 0;
            m_target.progress(m_rows, m_total);
            return true;
        }
        if (line.startsWith(kExcelBatchPrefix))
            return takeBatch(line.sliced(kExcelBatchPrefix.size()));
        if (line.startsWith('(') && line.endsWith(')'))
            return fail(u"The converter sent a row as SQL text, which is not imported: the "
                        "program writes every value itself."_s);
        // Blank lines, "SQL_MODE_START" and anything else carry nothing to import.
        return true;
    }

    const QString &error() const { return m_error; }

private:
    bool takeBatch(QByteArrayView json)
    {
        JsonSourceReader reader(json.toByteArray());
        if (!reader.readArrayStart())
            return fail(u"The converter's output could not be read: "_s + reader.error());
        while (true) {
            const JsonSourceReader::Next next = reader.next();
            if (next == JsonSourceReader::Next::End)
                break;
            // readCells fills m_cells with this row's values; an error from either step ends the
            // import.
            if (next == JsonSourceReader::Next::Error || !reader.readCells(m_cells))
                return fail(u"The converter's output could not be read: "_s + reader.error());
            // Rows are numbered from 1 across all batches: with 4 rows taken and 3 columns mapped,
            // a row of 2 cells gives "Row 5 ... 2 values for 3 columns."
            if (m_cells.size() != m_columnCount)
                return fail(
                    u"Row %1 from the converter holds %2 values for %3 columns."_s.arg(m_rows + 1)
                        .arg(m_cells.size())
                        .arg(m_columnCount));
            m_tuple.begin();
            for (const ImportCell &cell : std::as_const(m_cells)) {
                // Text cells pass through appendWorkbookText; every other kind appends itself.
                if (cell.kind == ImportCell::Kind::Text)
                    m_tuple.appendWorkbookText(cell.text);
                else
                    cell.appendTo(m_tuple);
            }
            // A refusal from the target leaves m_error empty, so the caller returns no error and
            // the import ends as a success.
            if (!m_target.append(m_tuple.finish()))
                return false;
            ++m_rows;
        }
        // Progress is reported once a batch, not once a row.
        m_target.progress(m_rows, m_total);
        return true;
    }

    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }

    const qsizetype m_columnCount;
    const ImportRowTarget &m_target;
    ImportTuple m_tuple;
    QList<ImportCell> m_cells;
    qint64 m_rows = 0;
    qint64 m_total = 0;
    QString m_error;
};

// The converter's standard error: its lines go to the log (the first few), the last one into
// a failure's message.
class ConversionDiagnostics
{
public:
    explicit ConversionDiagnostics(const ImportRowTarget &target)
        : m_target(target)
    {}

    void add(const QByteArray &bytes)
    {
        // Standard error comes in arbitrary chunks; a partial line waits in m_pending for its end.
        m_pending += bytes;
        qsizetype start = 0;
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0;
             end = m_pending.indexOf('\n', start)) {
            note(m_pending.mid(start, end - start));
            start = end + 1;
        }
        m_pending.remove(0, start);
    }

    void finish()
    {
        // Flushes a last line that had no '\n'.
        note(std::exchange(m_pending, QByteArray()));
        if (m_lines > kLoggedDiagnostics)
            m_target.log(
                u"Converter: (%1 more lines not shown)"_s.arg(m_lines - kLoggedDiagnostics));
    }

    const QString &last() const { return m_last; }

private:
    void note(const QByteArray &line)
    {
        // Blank lines are neither logged nor counted.
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty())
            return;
        m_last = text;
        // Every non-blank line is counted: 25 lines log 20 here, and finish() adds "(5 more lines
        // not shown)".
        if (++m_lines <= kLoggedDiagnostics)
            m_target.log(u"Converter: "_s + text);
    }

    const ImportRowTarget &m_target;
    QByteArray m_pending;
    QString m_last;
    int m_lines = 0;
};

} // namespace

StatusResult importExcelStreaming(const ExcelConversion &conversion, const ImportColumns &columns,
                                  const ImportRowTarget &target)
{
    QList<QString> names;
    // value() gives an empty name for a position outside the source names.
    for (const int position : columns.sourcePositions)
        names.append(columns.sourceNames.value(position));
    QProcess process;
    // Separate channels keep diagnostics out of the JSON; a null standard input means the script
    // cannot wait for input.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(conversion.interpreter,
                  {conversion.scriptPath, conversion.path, excelSheetArgument(conversion.sheet),
                   u"--sql"_s, conversion.table, excelColumnsArgument(names),
                   excelPositionsArgument(columns.sourcePositions)},
                  QIODevice::ReadOnly);
    if (!process.waitForStarted(kStartLimitMs)) {
        target.log(u"Error: Could not start Python."_s);
        return {u"Could not start Python: "_s + conversion.interpreter};
    }
    // Kills and waits, so no script outlives the call.
    const auto stop = [&process] {
        process.kill();
        process.waitForFinished();
    };
    ConversionOutput output(columns, target);
    ConversionDiagnostics diagnostics(target);
    QByteArray buffer;
    while (true) {
        if (target.isCancelled()) {
            stop();
            // A cancel returns no error.
            return {};
        }
        // The state is sampled before reading, so output written just before the exit is still
        // taken in this pass before the loop breaks.
        const bool ended = process.state() == QProcess::NotRunning;
        buffer += process.readAllStandardOutput();
        diagnostics.add(process.readAllStandardError());
        if (!output.takeLines(buffer)) {
            stop();
            return {output.error()};
        }
        if (ended)
            break;
        // With its output closed but still running, the script is waited for by its end.
        if (!process.waitForReadyRead(kPollMs) && process.state() != QProcess::NotRunning)
            process.waitForFinished(kPollMs);
    }
    // handleLine trims the line itself.
    if (!buffer.trimmed().isEmpty() && !output.handleLine(buffer))
        return {output.error()};
    diagnostics.finish();
    // The last diagnostic line, when there is one, is added after ": ".
    const QString last = diagnostics.last().isEmpty() ? QString() : u": "_s + diagnostics.last();
    // A crash is checked before the exit code, whose value is not meaningful then.
    if (process.exitStatus() == QProcess::CrashExit)
        return {u"The converter stopped unexpectedly"_s + last};
    if (process.exitCode() != 0)
        return {u"The converter failed with exit code %1"_s.arg(process.exitCode()) + last};
    return {};
}
