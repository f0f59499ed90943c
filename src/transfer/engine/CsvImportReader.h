#pragma once

#include "ImportSource.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

class QIODevice;

// The records of a delimited text file, read a buffer at a time (CsvTextHelpers.h describes
// the format). A line ends at LF; a CR before it belongs to the line end, except inside a
// quoted field, where the line break is data and is kept as it was written. The reader knows
// how far into the file it is without asking the device, so progress costs nothing per row.
class CsvRecordReader final
{
public:
    CsvRecordReader(QIODevice *device, QChar delimiter);

    enum class Status { Record, End, Error };
    // The next complete record; Error (and error()) for a line that is not UTF-8 text or a
    // file that ends inside a quoted field.
    Status next();

    const QList<QString> &fields() const { return m_fields; }
    // Per field: whether any of it stood in double quotes ("" is an empty text, not nothing).
    const QList<bool> &quoted() const { return m_quoted; }
    // Bytes of the file read up to the end of the last record.
    qint64 position() const { return m_position; }
    const QString &error() const { return m_error; }

private:
    bool readLine(QByteArray &line, bool &endsWithCr);

    QIODevice *m_device;
    const QChar m_delimiter;
    QByteArray m_buffer;
    qsizetype m_bufferPos = 0;
    QByteArray m_line; // the line being read; kept for its room
    qint64 m_position = 0;
    qint64 m_lineNumber = 0;
    qint64 m_recordLine = 0; // where the record being read began
    QList<QString> m_fields;
    QList<bool> m_quoted;
    QString m_field;
    bool m_fieldQuoted = false;
    bool m_inQuotes = false;
    QString m_error;
};

// The CSV reader of the import: the first record is the header; every later record is one
// row. A field gives NULL when no part of it was quoted and it is empty or reads NULL in any
// letter case; a quoted field is always text ("" the empty text, "NULL" the word). A row
// shorter than the header gives NULL for its missing columns; extra fields are ignored.
// Progress is in percent of the file. Succeeds when it read the whole file or the target
// stopped it; else the error says what went wrong.
StatusResult importCsvStreaming(const QString &path, QChar delimiter, const ImportColumns &columns,
                                const ImportRowTarget &target);

// The fields of the first record: the source column names. Fails with the reason when the file
// cannot be read, is not UTF-8 text (UTF-16 is named as such), holds no record, or its first
// record does not end within its first megabyte.
SourceColumnsResult readCsvHeader(const QString &path, QChar delimiter);
