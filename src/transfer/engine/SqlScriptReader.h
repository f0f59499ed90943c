#pragma once

#include "StatementSplitter.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// The statements of an SQL script file, read as the file goes: memory holds one part of the
// file and the statements found in it, whatever the size of the file. Statements come as the
// file's bytes, never decoded (comments removed, as StatementSplitter does), so text in any
// encoding and raw binary inside string literals reach the server as they are. A UTF-8
// byte-order mark at the start of the file is dropped.
class SqlScriptReader final
{
public:
    // `device` is open for reading and outlives the reader.
    explicit SqlScriptReader(QIODevice *device);

    // The next statement; false at the end of the script, or when reading failed (error()).
    [[nodiscard]] bool next(QByteArray &statement);
    // Why reading failed; empty while it has not.
    QString error() const { return m_error; }
    // Where the statement last given by next() ends in the file: just past its delimiter (the
    // file's end for a last statement without one); 0 before the first. The file may go on
    // with blanks, comments or DELIMITER lines that no statement follows.
    qint64 statementEnd() const { return m_statementEnd; }

private:
    bool splitMore();
    bool readPart();

    QIODevice *m_device;
    ScriptBytesSplitter m_splitter;
    QByteArray m_unsplit; // the unfinished end of the parts read so far
    QList<QByteArray> m_statements;
    QList<qsizetype> m_ends; // of m_statements, in the file
    qsizetype m_next = 0;
    qint64 m_position = 0; // in the file, of the start of m_unsplit
    qint64 m_statementEnd = 0;
    qint64 m_partSize;
    bool m_atEnd = false;
    bool m_finished = false;
    bool m_started = false;
    QString m_error;
};
