#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

class QJsonValue;

// One table of a table clipboard document (TableClipboardFormat.h), as a paste reads it.
struct ClipboardTable
{
    QString name;           // "table_name"
    QString createSql;      // "create_sql"
    QList<QString> columns; // "columns"; empty when the document names none
    QJsonArray rows;        // "data"
};

// The tables of a clipboard text, or why it holds none.
struct TableClipboardContent
{
    QList<ClipboardTable> tables;
    QString error; // for the user, when the text is not a table document; empty otherwise

    bool isValid() const { return error.isEmpty(); }
};

namespace TableClipboardDocument {

// Reads a document. Its tables come in document order; an entry that is not an object reads as
// a table with no name and no statement, which the paste then refuses.
[[nodiscard]] TableClipboardContent parse(const QByteArray &json);

// Whether the text is a JSON object of one of the two document types (its tables unexamined).
bool isDocument(const QByteArray &json);

// Appends the SQL literal for one cell of "data": NULL, X'hex' for a binary cell, else the
// value's text quoted, which the server converts to the column's type. False, with nothing
// appended, for a value that no copy writes (an array, another object, broken base64).
[[nodiscard]] bool appendCellLiteral(QString &sql, const QJsonValue &cell);

} // namespace TableClipboardDocument
