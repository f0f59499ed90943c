#pragma once

#include "BufferedExportWriter.h"

// The JSON file of an export: an array of one compact object per row, "[" LF, the objects
// joined by "," LF, then LF "]". An object's keys are the column names in the order a
// QJsonObject keeps them (sorted); a NULL cell gives no key. Integers and floating-point
// numbers are JSON numbers with the server's digits; every other value is a string, bytes as
// upper-case hex. Strings are escaped as QJsonDocument escapes them.
class JsonExportWriter final : public BufferedExportWriter
{
public:
    explicit JsonExportWriter(QIODevice *out);

    [[nodiscard]] bool begin(const ExportColumns &columns) override;
    [[nodiscard]] bool writeRow(const ExportCell *cells) override;
    [[nodiscard]] bool finish() override;

private:
    struct Key
    {
        QByteArray member; // "name":
        int column = 0;
        CellText kind = CellText::Plain;
    };

    void appendString(QByteArrayView utf8);
    void appendValue(const ExportCell &cell, CellText kind);

    QList<Key> m_keys;
    qint64 m_rows = 0;
};
