#pragma once

#include "StatementSplitter.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// The statements of an SQL script file, read as the file goes: memory holds one part of the
// file and the statement found in it, whatever the size of the file. Statements come as the
// file's bytes, never decoded (comments removed, as StatementSplitter does), so text in any
// encoding and raw binary inside string literals reach the server as they are. A UTF-8
// byte-order mark at the start of the file is dropped.
//
// Each statement is read from the file only when it is asked for, under the quoting set then:
// a session whose sql_mode changed with the statements before reads the rest of the file as the
// standard client does, which follows what the server reports after each statement.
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

    // How the statements after the last one given are read: the quoting of the session that
    // will run them.
    SqlQuoting quoting() const { return m_splitter.quoting(); }
    void setQuoting(SqlQuoting quoting) { m_splitter.setQuoting(quoting); }

private:
    bool readPart();

    QIODevice *m_device;
    ScriptBytesSplitter m_splitter;
    QByteArray m_part; // the text read and not given yet starts at m_unsplit in it
    qsizetype m_unsplit = 0;
    QList<QByteArray> m_found;
    QList<qsizetype> m_foundEnd;
    qint64 m_position = 0; // in the file, of the start of m_part
    qint64 m_statementEnd = 0;
    qint64 m_partSize;
    bool m_atEnd = false;
    bool m_started = false;
    QString m_error;
};
