/*
 * Reads back an XLSX workbook. readXlsx runs read_xlsx.py from the source tree (found through
 * VADREL_SOURCE_DIR) with /usr/bin/python3 and parses the JSON it prints into an XlsxReadBack. A
 * failure to run, a nonzero exit or unparseable output sets only `error`. cell and numberFormat
 * look a coordinate up in the `cells` object.
 */
#include "XlsxReadBack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>

QString XlsxReadBack::cell(const QString &coordinate) const
{
    const QJsonObject found = cells.value(coordinate).toObject();
    // An absent coordinate gives "", unlike a present cell of empty text, which gives "s:".
    if (found.isEmpty())
        return QString();
    const QJsonValue value = found.value(QStringLiteral("value"));
    // Numbers use the shortest text that reads back to the same double, so 12.5 gives "12.5" and
    // 3.0 gives "3".
    const QString text =
        value.isDouble() ? QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)
                         : value.toString();
    return found.value(QStringLiteral("type")).toString() + QLatin1Char(':') + text;
}

QString XlsxReadBack::numberFormat(const QString &coordinate) const
{
    return cells.value(coordinate).toObject().value(QStringLiteral("format")).toString();
}

XlsxReadBack readXlsx(const QString &path)
{
    XlsxReadBack read;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {qEnvironmentVariable("VADREL_SOURCE_DIR") +
                      QStringLiteral("/tests/transfer/engine/read_xlsx.py"),
                  path});
    // A timeout or a nonzero exit ends up here; errorString adds QProcess's own reason, such as a
    // failure to start.
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        read.error = QStringLiteral("openpyxl could not read the workbook: ") +
                     QString::fromUtf8(python.readAllStandardError()) + python.errorString();
        return read;
    }
    QJsonParseError parsed;
    const QJsonObject document =
        QJsonDocument::fromJson(python.readAllStandardOutput(), &parsed).object();
    // Only parse errors are caught; valid JSON that is not an object gives an empty document and
    // default fields.
    if (parsed.error != QJsonParseError::NoError) {
        read.error = QStringLiteral("unreadable output of read_xlsx.py: ") + parsed.errorString();
        return read;
    }
    for (const QJsonValue &sheet : document.value(QStringLiteral("sheets")).toArray())
        read.sheets.append(sheet.toString());
    read.rows = document.value(QStringLiteral("rows")).toInt();
    read.sheetBytes = document.value(QStringLiteral("sheetBytes")).toInteger();
    read.cells = document.value(QStringLiteral("cells")).toObject();
    return read;
}
