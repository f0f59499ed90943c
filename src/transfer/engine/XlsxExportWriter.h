#pragma once

#include "ExportWriter.h"
#include "XlsxCells.h"

#include <QTemporaryFile>

#include <memory>

class QIODevice;
struct CNumbersScope;
struct XlsxWorkbook;

// The XLSX file of an export: one worksheet named after the table, the column titles in its
// first row when wanted, then one row per result row, each cell written from the server's bytes
// (XlsxCells.h). The workbook is built in libxlsxwriter's constant-memory mode in a temporary
// file, and finish() copies it to the device once it is complete and its sheet whole; a writer
// destroyed before leaves nothing behind. Every write is checked, the library's own temporary
// files included: a failed one fails the writer. Made, used and destroyed on one thread: the
// library writes numbers with the C library's formatting, so the writer sets that thread's numbers
// to the C locale for its lifetime.
class XlsxExportWriter final : public ExportWriter
{
public:
    XlsxExportWriter(QIODevice *out, const QString &sheetName, bool includeTitles,
                     bool customQuery);
    ~XlsxExportWriter() override;

    [[nodiscard]] bool begin(const ExportColumns &columns) override;
    [[nodiscard]] bool writeRow(const ExportCell *cells) override;
    [[nodiscard]] bool finish() override;

    // Text cells cut at the cell limit so far, and those of them that held a binary value.
    int truncatedCells() const { return m_cuts.cells.load(); }
    int truncatedBinaryCells() const { return m_cuts.binaryCells.load(); }

private:
    [[nodiscard]] bool checkWrite(int result);
    // Whether the rows reached the sheet's temporary file; if not, fails with the reason of the
    // write that failed (its errno, read right after the call that wrote).
    [[nodiscard]] bool checkSheetFile(int writeError);
    // Writes the rows still held in memory into that file, and checks it.
    [[nodiscard]] bool flushSheetFile();
    [[nodiscard]] bool copyWorkbook();

    std::unique_ptr<CNumbersScope> m_cNumbers; // first: in force while the workbook is written
    QIODevice *m_out;
    QString m_sheetName;
    bool m_includeTitles;
    bool m_customQuery;
    QTemporaryFile m_file;
    std::unique_ptr<XlsxWorkbook> m_workbook;
    int m_row = 0;
    XlsxCellCuts m_cuts;
};
