/*
 * Reads CSV records and feeds them to an import. CsvRecordReader takes the device in megabyte
 * chunks, splits it at LF, checks that each line is UTF-8 and parses it into fields, joining lines
 * while a quoted field stays open. importCsvStreaming runs the reader over a whole file, skipping
 * the first record as the header and mapping the chosen source positions into an ImportTuple per
 * record. readCsvHeader runs it over at most the first megabyte to get the column names.
 */
#include "CsvImportReader.h"

#include "CsvTextHelpers.h"
#include "ImportTextEncoding.h"

#include <QBuffer>
#include <QFile>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kChunkBytes = 1 << 20;
constexpr qint64 kHeaderBytes = 1 << 20; // more than any header needs

bool isNullField(const QString &field, bool quoted)
{
    // Only an unquoted field can be NULL, when it is empty or reads NULL in any case; a quoted ""
    // or "NULL" stays text.
    return !quoted && (field.isEmpty() || field.compare("NULL"_L1, Qt::CaseInsensitive) == 0);
}

} // namespace

CsvRecordReader::CsvRecordReader(QIODevice *device, QChar delimiter)
    : m_device(device)
    , m_delimiter(delimiter)
{}

bool CsvRecordReader::readLine(QByteArray &line, bool &endsWithCr)
{
    // resize(0) empties the line but keeps its capacity for the next one.
    line.resize(0);
    while (true) {
        if (m_bufferPos >= m_buffer.size()) {
            m_buffer = m_device->read(kChunkBytes);
            m_bufferPos = 0;
            // At the end of the device, a last line without an LF still counts; the result is
            // false only when nothing at all is left.
            if (m_buffer.isEmpty()) {
                if (line.isEmpty())
                    return false;
                break;
            }
        }
        const char *begin = m_buffer.constData() + m_bufferPos;
        const qsizetype left = m_buffer.size() - m_bufferPos;
        // memchr finds the next LF in the rest of the chunk. With none, the whole rest is taken
        // and the next chunk continues the same line.
        const auto *lineFeed = static_cast<const char *>(std::memchr(begin, '\n', size_t(left)));
        const qsizetype taken = lineFeed ? lineFeed - begin : left;
        line.append(begin, taken);
        const qsizetype consumed = lineFeed ? taken + 1 : taken;
        m_bufferPos += consumed;
        // m_position counts the bytes consumed, the LF included; the import's progress and
        // readCsvHeader's check use it.
        m_position += consumed;
        if (lineFeed)
            break;
    }
    // A CR before the LF is removed, so CR LF and LF lines read alike; endsWithCr tells next() to
    // restore it inside an open quoted field.
    endsWithCr = line.endsWith('\r');
    if (endsWithCr)
        line.chop(1);
    return true;
}

CsvRecordReader::Status CsvRecordReader::next()
{
    m_fields.clear();
    m_quoted.clear();
    bool endsWithCr = false;
    while (readLine(m_line, endsWithCr)) {
        ++m_lineNumber;
        // The check is done per line so the message can name the line. Splitting at LF bytes never
        // cuts a UTF-8 character, since that byte occurs in none.
        if (!QByteArrayView(m_line).isValidUtf8()) {
            m_error = u"Line %1 of the file is not UTF-8 text."_s.arg(m_lineNumber);
            return Status::Error;
        }
        QString text = QString::fromUtf8(m_line);
        // This applies only at a record's start: inside an open quoted field, a blank line or a
        // "sep=" line is data.
        if (!m_inQuotes) {
            text = stripCsvLineBom(std::move(text));
            // Between records, a delimiter directive is no data wherever it stands (files put
            // together from several exports carry one per part).
            if (text.trimmed().isEmpty() || isCsvSepDirectiveLine(text))
                continue;
            // This is the line where the record begins, kept for the message when the file ends
            // inside its quotes.
            m_recordLine = m_lineNumber;
        }
        // The open field and its quoted flag carry over from the previous line while m_inQuotes is
        // set.
        parseCsvLineIntoFields(text, m_delimiter, m_fields, m_inQuotes, m_field, m_quoted,
                               m_fieldQuoted);
        if (!m_inQuotes)
            return Status::Record;
        // The record goes on past this line, so the CR that readLine took off is put back into the
        // open field, one character before its end.
        if (endsWithCr)
            m_field.insert(m_field.size() - 1, u'\r');
    }
    if (m_inQuotes) {
        m_error = u"The file ends inside a quoted field: the record that begins on line %1 is "
                  "incomplete."_s.arg(m_recordLine);
        return Status::Error;
    }
    return Status::End;
}

StatusResult importCsvStreaming(const QString &path, QChar delimiter, const ImportColumns &columns,
                                const ImportRowTarget &target)
{
    QFile file(path);
    // Binary: Qt's text mode would drop every CR, also those inside quoted fields.
    if (!file.open(QIODevice::ReadOnly)) {
        target.log(u"Error: Cannot open CSV file."_s);
        return {kImportCannotOpenInput};
    }
    const qint64 size = file.size();
    target.progress(0, 100);
    // A null delimiter means a comma.
    CsvRecordReader reader(&file, delimiter.isNull() ? QChar(u',') : delimiter);
    ImportTuple tuple(columns.kinds);
    bool header = true;
    qint64 percent = 0;
    while (true) {
        const CsvRecordReader::Status status = reader.next();
        if (status == CsvRecordReader::Status::End)
            return {};
        if (status == CsvRecordReader::Status::Error)
            return {reader.error()};
        // std::exchange returns true only for the first record, the header, and clears the flag.
        if (std::exchange(header, false))
            continue;
        const QList<QString> &fields = reader.fields();
        const QList<bool> &quoted = reader.quoted();
        tuple.begin();
        // A source position beyond the record's fields gives NULL, so short records import with
        // NULLs in their last columns.
        for (const int position : columns.sourcePositions) {
            if (position >= fields.size() || isNullField(fields[position], quoted[position]))
                tuple.appendNull();
            else
                tuple.appendText(fields[position].toUtf8());
        }
        // A false from the target ends the import with an empty result; no error is set here.
        if (!target.append(tuple.finish()))
            return {};
        // Progress is sent only when the whole percentage changes; 5 MB read of a 10 MB file gives
        // 50. An empty file sends nothing past 0.
        if (size > 0 && reader.position() * 100 / size != percent) {
            percent = reader.position() * 100 / size;
            target.progress(percent, 100);
        }
    }
}

SourceColumnsResult readCsvHeader(const QString &path, QChar delimiter)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, u"Cannot open the file: "_s + file.errorString()};
    // The start of the file only: a quote left open in the header must not pull in the rest.
    QBuffer start;
    start.setData(file.read(kHeaderBytes));
    // UTF-16 text is turned away before parsing, with its own message.
    if (looksLikeUtf16(start.data()))
        return {{}, utf16SourceMessage()};
    start.open(QIODevice::ReadOnly);
    CsvRecordReader reader(&start, delimiter.isNull() ? QChar(u',') : delimiter);
    switch (reader.next()) {
    case CsvRecordReader::Status::Record:
        return {reader.fields(), {}};
    case CsvRecordReader::Status::End:
        return {{}, u"The file holds no line with column names."_s};
    case CsvRecordReader::Status::Error:
        break;
    }
    // An error after the reader consumed the whole buffer, while the file has more bytes, means a
    // first record longer than the megabyte read; any other error returns the reader's own
    // message.
    if (!file.atEnd() && reader.position() >= start.size())
        return {{},
                u"The first record of the file does not end within its first megabyte (a "
                "quoted field left open?)."_s};
    return {{}, reader.error()};
}
