#pragma once

#include "ExportWriter.h"

#include <QByteArray>

class QIODevice;

// The text formats' common part: the file's bytes gather in a buffer that goes to the device a
// megabyte at a time, and how each column's cells are written as text.
class BufferedExportWriter : public ExportWriter
{
public:
    // How a column's cells read as text.
    enum class CellText {
        Plain,  // the server's text
        Number, // an integer or floating-point number: the server's digits, without zero fill
        Year,   // a YEAR: the server's digits (0000, 05 for YEAR(2)) as text, since a text "0"
                // reads as the year 2000; where a format has numbers, its number
        Hex,    // bytes: upper-case hex
    };

    explicit BufferedExportWriter(QIODevice *out);

    [[nodiscard]] bool finish() override;

protected:
    // The cell kinds of `columns`, for begin().
    static QList<CellText> cellTextKinds(const ExportColumns &columns);
    // A number's digits without the zeros a ZEROFILL column puts in front.
    static QByteArrayView numberText(QByteArrayView text);
    // Appends a cell's text as `kind` reads it.
    void appendCellText(const ExportCell &cell, CellText kind);
    [[nodiscard]] bool flushIfFull();
    [[nodiscard]] bool flush();

    QByteArray m_buffer;

private:
    QIODevice *m_out;
};
