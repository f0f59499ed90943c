#pragma once

#include "ChunkWorker.h"
#include "DatabaseBridge.h"
#include "DumpInsertBatcher.h"

#include <vector>

// A DumpInsertBatcher on a thread of its own: the rows of the raw stream are copied as they
// come and turned into statements beside the reading, so that reading the server never waits
// for the text to be made. The statements are the ones DumpInsertBatcher writes. The stream
// belongs to this batcher from its construction until finish() or its destruction, which
// writes the last statement.
class BackgroundInsertBatcher final
{
public:
    BackgroundInsertBatcher(QTextStream &stream, const QString &tableName, int maxRows);
    ~BackgroundInsertBatcher();
    BackgroundInsertBatcher(const BackgroundInsertBatcher &) = delete;
    BackgroundInsertBatcher &operator=(const BackgroundInsertBatcher &) = delete;

    // As DumpInsertBatcher::appendRawRow; the cells are copied before it returns.
    void appendRawRow(int columnCount, const char *const *values, const unsigned long *lengths,
                      const DatabaseBridge::RawFieldKind *kinds);
    // Writes every row appended so far, the last statement included; `beforeLastStatement`
    // goes between the statements before it and the last one (the dump layout puts a blank
    // line there). A table without rows gets the text all the same.
    void finish(const QString &beforeLastStatement = QString());

private:
    void writeRows(const QByteArray &chunk);
    const char *writeRow(const char *row);

    QTextStream &m_stream;
    DumpInsertBatcher m_batcher;
    // The row being written, rebuilt from a chunk on the worker thread.
    std::vector<const char *> m_values;
    std::vector<unsigned long> m_lengths;
    std::vector<DatabaseBridge::RawFieldKind> m_kinds;
    ChunkWorker m_worker; // last: its thread uses the members above
};
