#pragma once

#include "DatabaseBridge.h"
#include "WriteAll.h"

#include <QIODevice>
#include <QList>
#include <QString>

// One cell of an exported row as the server sent it: its bytes (null for SQL NULL), followed by
// a NUL byte as the client library's cell buffers are.
struct ExportCell
{
    const char *data = nullptr;
    unsigned long length = 0;
};

// The exported columns, in file order, as the export's result describes them.
struct ExportColumns
{
    QList<QString> names;     // as the user chose them (the keys of a JSON object)
    QList<QString> titles;    // as the result names them (title rows)
    QList<QString> dataTypes; // information_schema.COLUMNS.DATA_TYPE spelling
    QList<DatabaseBridge::RawFieldKind> rawKinds;
};

// Writes the rows of an export into its file format, row by row as they come from the server,
// holding no more than a buffer of them. A false return means the export failed; error() says
// why. Used on the export job's thread only.
class ExportWriter
{
public:
    virtual ~ExportWriter() = default;

    // Before the first row, once the result's columns are known.
    [[nodiscard]] virtual bool begin(const ExportColumns &columns) = 0;
    // One cell per column of begin().
    [[nodiscard]] virtual bool writeRow(const ExportCell *cells) = 0;
    // After the last row: completes the file's text.
    [[nodiscard]] virtual bool finish() = 0;

    QString error() const { return m_error; }

    // The failure text of a write the system refused, for `reason` as it gave it.
    static QString cannotWriteText(const QString &reason)
    {
        return QStringLiteral("Cannot write the file.\n\n") + reason;
    }

protected:
    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }
    // Writes all of `data` to `out`; a failed write fails the writer with the system's reason.
    bool writeOut(QIODevice &out, QByteArrayView data)
    {
        return writeAll(out, data) || fail(cannotWriteText(out.errorString()));
    }

private:
    QString m_error;
};
