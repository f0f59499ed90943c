#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

class ClipboardJsonScanner;
class QIODevice;

// One table of a table clipboard document (TableClipboardFormat.h), as a paste reads it: its
// fields, and where its rows lie in the document's bytes. The rows themselves are read one at
// a time by ClipboardRowReader when they are sent, so a paste never holds a second, parsed copy
// of a large document, nor, when it comes from a file, the document itself.
struct ClipboardTable
{
    QString name;           // "table_name"
    QString createSql;      // "create_sql"
    QList<QString> columns; // "columns"; empty when the document names none
    qint64 rowCount = 0;    // the elements of "data"
    qint64 rowsBegin = -1;  // the "data" array: the position of its "[", or -1 without one
};

// The tables of a clipboard text, or why it holds none.
struct [[nodiscard]] TableClipboardContent
{
    QList<ClipboardTable> tables;
    QString error; // for the user, when the text is not a table document; empty otherwise

    bool ok() const { return error.isEmpty(); }
};

Q_DECLARE_METATYPE(TableClipboardContent)

namespace TableClipboardReader {

// Reads a document: checks that the whole text is JSON and finds its tables, in document order.
// An entry that is not an object reads as a table with no name and no statement, which the
// paste then refuses.
TableClipboardContent read(const QByteArray &json);
// The same for a document in a file, read from the device's current position in pieces: the
// whole text is checked, but never held.
TableClipboardContent read(QIODevice &device);

// Whether the text is a JSON object of one of the two document types (its tables unexamined).
bool isDocument(const QByteArray &json);

} // namespace TableClipboardReader

// The rows of one table of a document that TableClipboardReader::read accepted, as SQL value
// tuples: NULL, X'hex' for a binary cell, else the value's text quoted (numbers as written, so
// no digit is lost), which the server converts to the column's type.
class ClipboardRowReader final
{
public:
    // `json` must outlive the reader.
    ClipboardRowReader(const QByteArray &json, const ClipboardTable &table);
    // Reads the rows from the device (which must outlive the reader) in pieces, from the
    // table's position on: read(QIODevice &) of the same device found the table.
    ClipboardRowReader(QIODevice &device, const ClipboardTable &table);
    ~ClipboardRowReader();

    // Appends the next row as "(literal, literal, ...)". False at the end of the rows, and
    // (with error() set, the row not appended) for a row that is not an array of the cells a
    // copy writes.
    bool appendNextTuple(QByteArray &sql);
    QString error() const { return m_error; }

private:
    std::unique_ptr<ClipboardJsonScanner> m_json; // at the next row
    bool m_atEnd;
    qint64 m_row = 0;
    QByteArray m_scratch;
    QString m_error;
};
