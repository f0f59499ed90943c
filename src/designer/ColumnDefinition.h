#pragma once

#include <QHash>
#include <QList>
#include <QString>

class BridgeSession;
class QVariant;
struct QueryResult;

// One column of the designed table as last read from the server. The first fields are what
// the Fields grid shows and edits; the rest is what the grid does not show but a save must
// write back to leave the column exactly as it is.
struct ColumnDefinition
{
    QString serverName;
    QString name;
    QString type;     // the type name alone: int, varchar, enum
    QString length;   // between the type's parentheses: 11, 10,2, 'a','b'
    QString decimals; // the scale typed apart from the Length; a load leaves it in `length`
    bool notNull = false;
    bool isVirtual = false;
    bool primaryKey = false;
    QString comment;
    // What the Default cell shows: empty for no default, NULL for DEFAULT NULL, '' for the empty
    // string, a string default's value without quotes, any other default (an expression such
    // as current_timestamp(), a number, b'1') as the server writes it.
    QString defaultValue;
    bool autoIncrement = false;
    bool isUnsigned = false;
    bool zerofill = false;

    QString defaultSql; // the DEFAULT value as SQL text; empty when the column has no default
    QString characterSet;
    QString collation;
    QString onUpdate;             // the ON UPDATE value, such as current_timestamp()
    QString generationExpression; // the expression of a generated column
    bool storedGenerated = false; // STORED (PERSISTENT) rather than VIRTUAL
    bool invisible = false;       // left out of SELECT *
    QString columnCheck;          // a CHECK written with the column, without parentheses
    QString srid; // the spatial reference system of a spatial column; empty for none (0)

    bool operator==(const ColumnDefinition &other) const = default;
};

struct ColumnType
{
    QString type;
    QString length;
    bool isUnsigned = false;
    bool zerofill = false;
};

// Splits a server type such as «int(10) unsigned zerofill» or «enum('a)','unsigned')»: the
// length runs from the first "(" to the last ")", and only the words after it are attributes.
ColumnType splitColumnType(const QString &serverType);

// Types (any letter case) whose values have a character set and collation: char, varchar, the
// text types, enum and set.
bool isCharacterType(const QString &type);
// Types (any letter case) that take ON UPDATE: datetime and timestamp.
bool isDateTimeType(const QString &type);
// The spatial types (any letter case): geometry, point, polygon and the rest; they take an SRID.
bool isSpatialType(const QString &type);
// Types (any letter case) that take a scale after their length: the fixed- and floating-point
// ones (decimal, numeric, dec, fixed, float, double, double precision, real).
bool takesScale(const QString &type);

// The SQL of a DEFAULT that the user typed into the Default cell: empty for no default; NULL,
// CURRENT_TIMESTAMP and the other current-time functions bare; '' for two single quotes; any
// other text as a string literal.
QString defaultSqlFromText(const QString &text);

// The column's full definition for CHANGE COLUMN or ADD COLUMN: name, type, SRID, character set,
// generation, nullability, visibility, default, ON UPDATE, AUTO_INCREMENT, comment and check.
// The type's parentheses hold the length and, when there are any, the decimals, trimmed:
// «decimal(12,2)». Decimals without a length have no place; checkColumnRows refuses them.
QString columnDefinitionSql(const ColumnDefinition &column);

// The columns of a table in server order, or why they could not be read.
struct [[nodiscard]] ColumnsLoad
{
    QList<ColumnDefinition> columns;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The statements of a load; the second only where the server keeps column-level checks
// apart from table checks (MariaDB), the third only for a table with spatial columns on MariaDB,
// whose COLUMN_TYPE and SHOW CREATE TABLE leave their SRIDs out.
QString columnsQuery(const QString &database, const QString &table);
QString columnChecksQuery(const QString &database, const QString &table);
QString spatialColumnsQuery(const QString &database, const QString &table);
bool serverHasColumnChecks(const QString &serverVersion);

// Builds the records from the results of the two statements. A failed check query only
// leaves the checks out.
ColumnsLoad readColumnDefinitions(const QueryResult &columns, const QueryResult &checks);
// The same with the column checks known already (column name to check).
ColumnsLoad readColumnDefinitions(const QueryResult &columns,
                                  const QHash<QString, QString> &columnChecks);
// Runs the statements on a held connection (see DatabaseBridge::runExclusive). The SRIDs of
// spatial columns are part of the columns: when they cannot be read, the load fails.
ColumnsLoad loadColumnDefinitions(BridgeSession &session, const QString &database,
                                  const QString &table);
// Reads the columns alone and gives them `columnChecks`, for when those cannot have changed.
ColumnsLoad loadColumnDefinitions(BridgeSession &session, const QString &database,
                                  const QString &table,
                                  const QHash<QString, QString> &columnChecks);
