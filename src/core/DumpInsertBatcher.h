#pragma once

#include "DatabaseBridge.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QVariant>

class QTextStream;

// Collects the value tuples of one table and writes them as multi-row INSERT statements of at
// most maxRows tuples and at most maxStatementBytes of tuple text (each tuple counted as its
// UTF-8 length plus 2 for the ", " that joins it). A tuple that does not fit starts the next
// statement; a single tuple above the byte limit is written alone. The destructor writes the
// last batch, so a table without rows writes nothing. Write errors show in the stream's status.
class DumpInsertBatcher final
{
public:
    static constexpr qint64 maxStatementBytes = 1048576;

    // `tableName` is written after INSERT INTO as given: the quoted table name, optionally
    // followed by a column list.
    DumpInsertBatcher(QTextStream &stream, const QString &tableName, int maxRows);
    ~DumpInsertBatcher();
    DumpInsertBatcher(const DumpInsertBatcher &) = delete;
    DumpInsertBatcher &operator=(const DumpInsertBatcher &) = delete;

    // A row of values as the bridge delivers them (SQL NULL as an invalid QVariant).
    void appendRow(const QList<QVariant> &row);
    // A row of the bridge's raw stream (executeRawStreamQuery): NULL cells are null pointers,
    // numbers are written as the server sent them, binary cells as X'hex' and the rest as
    // quoted strings.
    void appendRawRow(int columnCount, const char *const *values, const unsigned long *lengths,
                      const DatabaseBridge::RawFieldKind *kinds);
    // Writes the pending tuples as one statement (nothing when none are pending).
    void flush();

private:
    void moveLastTupleToNextStatement(qsizetype separatorStart, qsizetype tupleStart);
    void addTuple();
    void write(const QByteArray &utf8);

    QTextStream *stream;
    QString tableName;
    int maxRows;
    int pendingCount = 0;
    qint64 pendingBytes = 0;
    // The statement is built as UTF-8, the form it is written in, so that its size is known
    // as it grows. Buffers keep their capacity from row to row.
    QByteArray m_statement; // "INSERT INTO <table> VALUES " followed by the pending tuples
    qsizetype m_prefixLength = 0;
    QByteArray m_tuple;  // the row being added (a raw row only when it starts a statement)
    QString m_tupleText; // appendRow's row before it is encoded
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};
