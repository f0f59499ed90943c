#pragma once

#include "BufferedExportWriter.h"

#include <QChar>

// The CSV file of an export, as spreadsheet programs open it: a UTF-8 byte-order mark, a line
// "sep=" + the separator, the column titles when wanted, then one line per row; every line ends
// with CR LF. A NULL cell is empty; every other cell is quoted (numbers too), its double quotes
// doubled and its line breaks kept inside the quotes, so NULL and '' stay apart.
class CsvExportWriter final : public BufferedExportWriter
{
public:
    CsvExportWriter(QIODevice *out, QChar separator, bool includeTitles);

    [[nodiscard]] bool begin(const ExportColumns &columns) override;
    [[nodiscard]] bool writeRow(const ExportCell *cells) override;

private:
    void appendQuoted(QByteArrayView text);

    char m_separator;
    bool m_includeTitles;
    QList<CellText> m_kinds;
};
