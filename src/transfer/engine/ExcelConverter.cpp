/*
 * Finds the converter script and its candidate interpreters beside the program. It also builds the
 * JSON command-line arguments and pulls the JSON out of answers, which the sheet listing, header
 * call and import all share.
 */
#include "ExcelConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

ExcelConverter ExcelConverter::installed()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    ExcelConverter converter;
    // The script path is always absolute under the program folder; whether the file exists is not
    // checked here.
    converter.scriptPath = programFolder.absoluteFilePath(kScriptName);
    const QString runtime = programFolder.absoluteFilePath(u"python-runtime/bin/python3"_s);
    if (QFileInfo(runtime).isExecutable())
        converter.interpreters.append(runtime);
    const QString system = u"/usr/bin/python3"_s;
    if (QFileInfo(system).isExecutable())
        converter.interpreters.append(system);
    // Added unconditionally and resolved through the search path when run, so the list is never
    // empty.
    converter.interpreters.append(u"python3"_s);
    return converter;
}

QByteArray extractJsonPayload(const QByteArray &bytes)
{
    const auto span = [&bytes](char open, char close) -> QByteArray {
        const qsizetype first = bytes.indexOf(open);
        const qsizetype last = bytes.lastIndexOf(close);
        // Needs an opening sign before a closing one: in "log [1] x" '[' is at 4 and ']' at 6,
        // giving "[1]"; "] [" gives nothing.
        return first >= 0 && first < last ? bytes.mid(first, last - first + 1) : QByteArray();
    };
    // Arrays are tried before objects, so the array span wins whenever both signs appear.
    if (QByteArray array = span('[', ']'); !array.isEmpty())
        return array;
    if (QByteArray object = span('{', '}'); !object.isEmpty())
        return object;
    return bytes;
}

QString excelColumnsArgument(const QList<QString> &names)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

QString excelPositionsArgument(const QList<int> &positions)
{
    QJsonArray array;
    for (const int position : positions)
        array.append(position);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString excelSheetArgument(const QString &sheet)
{
    return sheet.isEmpty() ? u"0"_s : sheet;
}
