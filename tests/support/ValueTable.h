#pragma once

#include <QString>

class DatabaseBridge;
class ScratchDatabase;

// A pair of tables that hold every kind of value the program must carry unchanged, for tests
// that copy data somewhere and back (dumps, pastes, grid saves, imports, exports):
//
//   - name(): a utf8mb4 table whose name holds a backtick, a quote, a backslash and a blank,
//     with a column named the same awkward way. Its 450 rows (`id` 1 to 450, the primary key
//     and first column) hold NULL beside '' and X'' (row 1 all NULL, row 2 all empty), text with
//     quotes, backslashes, every control character, 4-byte UTF-8 and SQL-looking text, every
//     byte value 00 to FF in a BLOB, the limits of every integer type (BIGINT UNSIGNED max
//     among them), DECIMAL(65,30), DOUBLE and FLOAT extremes, FLOATs with more digits than the
//     6 significant ones the server prints (16777216, 123456.789), dates, times and timestamps
//     (zero dates included), YEAR, BIT(64), ENUM, SET and JSON.
//   - latin1Name(): a latin1 table (name with the same awkward characters) whose text columns
//     hold every latin1 character, NULL and ''.
//
//     ScratchDatabase db;
//     QVERIFY(ValueTable::create(db));
//     ... copy ValueTable::name() to `copy` ...
//     QCOMPARE(ValueTable::compare(bridge, db.name(), ValueTable::name(), copyDb, copyTable),
//              QString());
//
// The values go in as hex bytes, so the fixture depends on none of the escaping under test.
namespace ValueTable {

QString name();
QString latin1Name();
// The column of name() with the awkward name.
QString awkwardColumnName();
// Rows of name() and of latin1Name().
int rowCount();
int latin1RowCount();

// Creates both tables in `database`. With `largeRows`, name() gets three more rows (451 to 453)
// of 400 KB each, which pass the 1 MiB statement limit of the INSERT batcher in pairs.
// False (and a warning) on failure.
bool create(const ScratchDatabase &database, bool largeRows = false);

// CHECKSUM TABLE of one table, as text; "<error: ...>" when the server refuses.
QString checksum(DatabaseBridge &bridge, const QString &database, const QString &table);

// Empty when the two tables hold the same rows: the same CHECKSUM TABLE, the same column names
// and every cell the same in value and type (NULL, '' and X'' all told apart), read in the
// order of the first column. Otherwise the first difference, for QVERIFY2 or QCOMPARE.
QString compare(DatabaseBridge &bridge, const QString &database, const QString &table,
                const QString &copyDatabase, const QString &copyTable);

} // namespace ValueTable
