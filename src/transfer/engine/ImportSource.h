#pragma once

#include "BridgeResults.h"
#include "ImportTuple.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>

// The import's formats, in the order of the wizard's format choice.
enum class ImportFormat { Excel = 0, Csv = 1, Json = 2 };

// Which source column goes into which target column. The targets are the mapped columns of the
// table in table order: the INSERT's column list and the order of the values of every tuple.
struct ImportColumns
{
    QList<QString> targetNames;
    QList<ImportColumnKind> kinds; // one per target
    QList<int> sourcePositions;    // one per target: its column in sourceNames
    QList<QString> sourceNames;    // the source file's column names, in file order
};

// Where a reader puts the rows of its source and what it reports, all on the job's thread.
struct ImportRowTarget
{
    // Takes the tuple of one row; false when the import stops (a batch failed, or a cancel),
    // and the reader then returns at once.
    std::function<bool(QByteArrayView tuple)> append;
    // How far the reader has come; a maximum of 0 means it cannot tell.
    std::function<void(qint64 value, qint64 maximum)> progress;
    std::function<void(const QString &line)> log;
    std::function<bool()> isCancelled;
};

// What a reader returns when it could not open its file.
inline const QString kImportCannotOpenInput = QStringLiteral("Cannot open input file.");

// The source column names a file yields, or why it yields none (a sentence to show the user).
struct [[nodiscard]] SourceColumnsResult
{
    QList<QString> names;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

Q_DECLARE_METATYPE(SourceColumnsResult)
