#pragma once

#include <QList>
#include <QString>

struct QueryResult;

// Reading a table's rows as text that is to be inserted again (a dump, a backup, a copy of
// tables), so that every value arrives unchanged:
//
//     // on the job's own connection (JobContext::openConnection), which never reconnects
//     server->executeUpdateResultSync(rowReadingSessionStatement(), {});
//     const QList<StoredColumn> columns =
//         storedColumns(server->executeNativeQuerySync(storedColumnsQuery(db, table)));
//     server->executeRawStreamQuery(exactRowsSelect(db, table, columns), ...);
//     ... "INSERT INTO `table` (" + storedColumnList(columns) + ") VALUES ..."
//
// - TIMESTAMPs are read in UTC, and whatever writes them back does so in UTC (a dump file sets
//   its session's zone with writeDumpTimeZoneUtc), so neither the zone of the server or of the
//   session that replays them nor a daylight-saving hour moves them. (CSV, JSON and XLSX files
//   say nothing of a zone: their exports and imports keep the server's default zone, in which
//   the data grid shows the values, and do not use rowReadingSessionStatement.)
// - FLOAT columns are read as doubles: the server prints a FLOAT with 6 significant digits
//   (16777216 as 16777200, 123456.789 as 123457), while the double of a float prints all the
//   digits it holds (16777216, 123456.7890625), which read back as the same float;
// - generated columns are left out: the server computes them and refuses values for them.

struct StoredColumn
{
    QString name;
    QString dataType; // DATA_TYPE of information_schema.COLUMNS: "int", "float", "varchar", ...
};

// Whether a column's Extra (information_schema.COLUMNS.EXTRA or DESCRIBE's Extra cell) marks a
// generated column, one the server computes and takes no value for.
bool isGeneratedColumnExtra(const QString &extra);

// The statement that lists a table's columns with their data types and extras, in table order.
QString storedColumnsQuery(const QString &database, const QString &table);
// The columns of its result that hold stored values: all but the generated ones (VIRTUAL,
// STORED and PERSISTENT GENERATED, and the ROW START and ROW END columns of system-versioned
// tables). Empty when the query failed.
QList<StoredColumn> storedColumns(const QueryResult &listed);
// `a`, `b`, ...: the columns for an INSERT's column list, names escaped.
QString storedColumnList(const QList<StoredColumn> &columns);
// The select list of the columns, each read so that its text inserts back as the same value,
// under its own name.
QString exactColumnsList(const QList<StoredColumn> &columns);
// SELECT of the columns from `database`.`table`, read as exactColumnsList reads them.
QString exactRowsSelect(const QString &database, const QString &table,
                        const QList<StoredColumn> &columns);

// The session setting for reading rows this way: TIMESTAMPs in UTC.
QString rowReadingSessionStatement();
