#pragma once

#include <QList>
#include <QString>

// The file formats of an export.
enum class ExportFormat { Xlsx, Csv, Json };

// The format a choice of the export wizard names: ".csv" in its text is CSV, ".json" JSON,
// anything else (no choice made included) XLSX.
ExportFormat exportFormatFromChoice(const QString &choiceText);
// "csv", "json" or "xlsx".
QString exportFileExtension(ExportFormat format);

// A query as the export runs it: trimmed, without one trailing ";".
QString exportQueryText(const QString &query);
// A statement that lists the columns of `query`'s result and returns no row.
QString queryColumnsStatement(const QString &query);
// The row count behind an export's progress: of the table, or of the query's result.
QString exportCountStatement(const QString &database, const QString &table, bool customQuery,
                             const QString &query);
// What the export reads: the chosen columns of the table, or of the query's result. A FLOAT
// column is read as a double, since the server prints FLOAT values with six digits only.
// `dataTypes` holds the DATA_TYPE of each column.
QString exportSelectStatement(const QString &database, const QString &table, bool customQuery,
                              const QString &query, const QList<QString> &columns,
                              const QList<QString> &dataTypes);
// Whether `dataTypes` holds a column that must be read as exportSelectStatement reads it (so a
// query cannot be run as it is).
bool exportNeedsRewrittenColumns(const QList<QString> &dataTypes);
