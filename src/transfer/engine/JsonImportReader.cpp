/*
 * Feeds a JSON array of row objects to the import, and collects source column names from one.
 * importJsonNative gives each mapped source member one slot, then for each element fills the slots
 * through JsonSourceReader, writes one ImportTuple in target order and hands it to the target,
 * reporting the percent of bytes read. readJsonHeader walks the same elements for their member
 * names only.
 */
#include "JsonImportReader.h"

#include "JsonSourceReader.h"

#include <QFile>
#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

StatusResult importJsonNative(const QString &path, const ImportColumns &columns,
                              const ImportRowTarget &target)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {kImportCannotOpenInput};
    const qint64 size = file.size();
    target.progress(0, 100);
    // The members read per row are the mapped source columns only, each once, even when it
    // goes into several targets; a target whose source is no column of the file gets NULL.
    QHash<QByteArray, int> members;
    QList<int> cellOfTarget;
    // Example: source positions naming a, b, a for three targets give members {a:0, b:1} and
    // cellOfTarget [0, 1, 0]; a position outside sourceNames gives -1 and so NULL.
    for (const int position : columns.sourcePositions) {
        if (position < 0 || position >= columns.sourceNames.size()) {
            cellOfTarget.append(-1);
            continue;
        }
        const QByteArray name = columns.sourceNames[position].toUtf8();
        if (!members.contains(name))
            members.insert(name, int(members.size()));
        cellOfTarget.append(members.value(name));
    }
    JsonSourceReader reader(&file);
    if (!reader.readArrayStart())
        return {reader.error()};
    QList<ImportCell> row(members.size());
    const ImportCell null;
    ImportTuple tuple(columns.kinds);
    qint64 percent = 0;
    while (true) {
        const JsonSourceReader::Next next = reader.next();
        // End comes only after the closing bracket with nothing but blanks after it, so a cut-off
        // file fails instead.
        if (next == JsonSourceReader::Next::End)
            return {};
        if (next == JsonSourceReader::Next::Error || !reader.readRow(members, row))
            return {reader.error()};
        tuple.begin();
        for (const int cell : std::as_const(cellOfTarget))
            (cell >= 0 ? row[cell] : null).appendTo(tuple);
        // An append that returns false stops reading, and the result is still an empty status.
        if (!target.append(tuple.finish()))
            return {};
        // Progress is sent only when the whole percent changes: in a 1,000-byte file, position 505
        // gives 50, and nothing more is sent until 510 gives 51.
        if (size > 0 && reader.position() * 100 / size != percent) {
            percent = reader.position() * 100 / size;
            target.progress(percent, 100);
        }
    }
}

SourceColumnsResult readJsonHeader(const QString &path, const std::function<bool()> &isCancelled)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, u"Cannot open the file: "_s + file.errorString()};
    JsonSourceReader reader(&file);
    if (!reader.readArrayStart())
        return {{}, reader.error()};
    SourceColumnsResult columns;
    QSet<QByteArray> seen;
    const auto collect = [&](const QByteArray &name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            columns.names.append(QString::fromUtf8(name));
        }
    };
    while (true) {
        const JsonSourceReader::Next next = reader.next();
        if (next == JsonSourceReader::Next::End)
            break;
        if (next == JsonSourceReader::Next::Error || !reader.readMemberNames(collect))
            return {{}, reader.error()};
        // Cancelling is checked after each element, so a cancel during one large element waits for
        // that element to end.
        if (isCancelled && isCancelled())
            return {{}, u"Cancelled"_s};
    }
    if (columns.names.isEmpty())
        columns.error = u"No element of the JSON array is an object with members: the file "
                        "holds no column to import."_s;
    return columns;
}
