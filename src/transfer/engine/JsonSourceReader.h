#pragma once

#include "ImportCell.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QIODevice;

// Reads a JSON array of row objects a piece at a time, so that a file of any size costs only
// the row being read: an import never holds the whole document. Strict JSON: anything else
// stops it with the byte offset of the fault. Numbers keep the text they were written with, so
// that integers beyond 2^53 and long decimals arrive exact; a nested array or object is kept as
// compact JSON text. Also reads one JSON value from a line of text (the Excel converter's rows).
class JsonSourceReader final
{
public:
    // Reads from `device` (opened for reading) as it goes.
    explicit JsonSourceReader(QIODevice *device);
    // Reads `text`.
    explicit JsonSourceReader(QByteArray text);

    // The opening "[" of the top-level array; false (and error()) when the document does not
    // start with one.
    bool readArrayStart();
    enum class Next { Element, End, Error };
    // Moves to the next element of the array: Element when one follows (read it with
    // readRow or readCell), End after the closing "]" (and nothing but blanks after it at the
    // top level).
    Next next();

    // One element as a row: `row` gets one cell per entry of `columns` (the member names and
    // their positions), Null where the element lacks the member or is no object. A member that
    // occurs twice counts with its later value.
    bool readRow(const QHash<QByteArray, int> &columns, QList<ImportCell> &row);
    // Hands the member names of one element to `name`, in their order (a repeated one again);
    // none when it is no object. The values are checked but not kept.
    bool readMemberNames(const std::function<void(const QByteArray &name)> &name);
    // One element that is an array of values, a cell each; none when it is no array.
    bool readCells(QList<ImportCell> &cells);
    // Any one value.
    bool readCell(ImportCell &cell);

    // Bytes read so far, for progress.
    qint64 position() const { return m_consumed + m_pos; }
    // Why it stopped: "JSON parse error at offset %1: %2"; empty while all is well.
    const QString &error() const { return m_error; }

private:
    int peek();
    int get();
    bool refill();
    void skipBlanks();
    bool expect(char c);
    bool fail(const QString &what);

    // Reads one object, handing each member's name to `member`, which reads its value; an
    // element that is no object is read over.
    bool readMembers(const std::function<bool(const QByteArray &name)> &member);
    bool readValue(ImportCell &cell, int depth);
    bool readString(QByteArray &utf8);
    bool readEscape(QByteArray &utf8);
    bool readHex4(uint &value);
    bool readNumber(QByteArray &text);
    bool readLiteral(const char *word, ImportCell::Kind kind, ImportCell &cell);
    bool appendCompact(QByteArray &out, int depth);

    QIODevice *m_device = nullptr;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0; // bytes before m_buffer
    bool m_first = true;   // no element of the top-level array read yet
    QString m_error;
};
