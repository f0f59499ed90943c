#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QFile;

// Writes a table clipboard document (TableClipboardFormat.h) to a file as the rows stream in,
// so that a copy holds one row in memory, not the whole table. The text is laid out exactly as
// QJsonDocument::toJson writes the same document in its compact form: no blank between the
// tokens, so that the document is not much longer than its values.
//
//     TableClipboardWriter writer(&file);
//     writer.beginTable(db, table, createSql, columns);
//     ... writer.appendRawRow(...) for every row of the stream ...
//     writer.endTable(rows);            // or writer.discardTable() when the stream failed
//     writer.finish();
//
// Write errors are kept: every call after one does nothing, and finish() returns false.
class TableClipboardWriter final
{
public:
    // How a column's cells are written.
    enum class CellKind {
        Integer, // a JSON number when it is one within 64 bits signed, else a string
        Float,   // FLOAT and DOUBLE: a JSON number as the server wrote it, else a string
        Text,    // a JSON string (text that is not valid UTF-8 goes as binary instead)
        Binary,  // {"base64": "..."}
    };

    // `file` is open for writing and empty; the writer owns its position until finish().
    explicit TableClipboardWriter(QFile *file);
    TableClipboardWriter(const TableClipboardWriter &) = delete;
    TableClipboardWriter &operator=(const TableClipboardWriter &) = delete;

    void beginTable(const QString &sourceDatabase, const QString &tableName,
                    const QString &createSql, const QList<QString> &columns);
    // One row of the bridge's raw stream: NULL cells are null pointers.
    void appendRawRow(int columnCount, const char *const *values, const unsigned long *lengths,
                      const CellKind *kinds);
    void endTable(qint64 totalRows);
    // Takes back everything beginTable and the rows since wrote.
    void discardTable();
    // Closes the document and writes out what is buffered; false on any write error.
    [[nodiscard]] bool finish();

    QString error() const { return m_error; }
    // The document's length so far, buffered bytes included.
    qint64 size() const;

private:
    void openTables();
    void appendCell(const char *data, unsigned long length, CellKind kind);
    void appendString(QByteArrayView utf8);
    void appendBinary(QByteArrayView bytes);
    void flushIfFull();
    bool flush();

    QFile *m_file;
    QByteArray m_buffer;
    QString m_error;
    qint64 m_tableStart = -1; // the document length before the current table
    int m_tablesWritten = 0;
    qint64 m_rowsInTable = 0;
    QByteArray m_pendingSource; // of the current table, written by endTable
    QByteArray m_pendingName;
};
