/*
 * Reads a table's columns from information_schema into ColumnDefinition records, and turns a
 * record back into the SQL of a column definition. loadColumnDefinitions runs the columns query
 * first, because each of its rows carries the server version. That version decides whether the
 * column-check query runs, and readColumnDefinitions then builds one record per row through
 * splitColumnType and readDefault. readSpatialReferences adds SRIDs with a third query, and its
 * failure fails the whole load. The version also decides whether COLUMN_DEFAULT is read as SQL
 * text or as a bare value. columnDefinitionSql goes the other way and assembles the definition
 * from the same fields a load fills.
 */
#include "ColumnDefinition.h"

#include "BridgeSession.h"
#include "DesignerSqlText.h"
#include "QueryResult.h"
#include "SqlTextHelpers.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString textLiteral(const QString &text)
{
    // The database and table names in the queries and the bare string defaults all become literals
    // this one way.
    return toSqlLiteral(QVariant(text));
}

// The value of a string literal the server wrote ('it''s', 'a\\b'), quotes removed.
QString unquoteStringLiteral(QStringView literal)
{
    // Assumes the caller has checked both quotes with isQuotedStringLiteral; mid(1, size - 2)
    // drops them, so 'it''s' gives the body it''s.
    const QStringView body = literal.mid(1, literal.size() - 2);
    QString value;
    value.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // A doubled quote gives one quote and skips its twin, so it''s becomes it's.
        if (c == u'\'' && i + 1 < body.size() && body.at(i + 1) == u'\'') {
            value.append(c);
            ++i;
        } else if (c == u'\\' && i + 1 < body.size()) {
            // Reached only when a character follows the backslash; a backslash that ends the body
            // falls to the else branch and is copied as it is.
            const QChar next = body.at(++i);
            switch (next.unicode()) {
            case u'0':
                value.append(QChar(0));
                break;
            case u'n':
                value.append(u'\n');
                break;
            case u'r':
                value.append(u'\r');
                break;
            case u't':
                value.append(u'\t');
                break;
            case u'b':
                value.append(u'\b');
                break;
            case u'Z':
                value.append(QChar(0x1a));
                break;
            case u'%':
            case u'_': // the server keeps the backslash of these two
                value.append(c);
                value.append(next);
                break;
            default:
                value.append(next);
            }
        } else {
            value.append(c);
        }
    }
    return value;
}

bool isQuotedStringLiteral(const QString &text)
{
    // Two characters at least, so that a lone quote is not taken as both the opening and the
    // closing one.
    return text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\'');
}

QString displayOfString(const QString &value)
{
    // An empty string default shows as '' so that the Default cell can tell it apart from no
    // default, which is empty.
    return value.isEmpty() ? u"''"_s : value;
}

// Since 10.2.7 MariaDB writes COLUMN_DEFAULT as SQL: literals quoted, NULL for DEFAULT NULL,
// expressions bare, and SQL NULL for no default. Older servers and MySQL give the bare value.
bool serverQuotesDefaults(const QString &serverVersion)
{
    if (!serverVersion.contains("MariaDB"_L1, Qt::CaseInsensitive))
        return false;
    static const QRegularExpression number(u"^(\\d+)\\.(\\d+)\\.(\\d+)"_s);
    const QRegularExpressionMatch match = number.match(serverVersion);
    // A MariaDB version string with no leading x.y.z counts as one that quotes.
    if (!match.hasMatch())
        return true;
    const int major = match.captured(1).toInt();
    const int minor = match.captured(2).toInt();
    const int patch = match.captured(3).toInt();
    // Example: 10.2.6 gives false, while 10.2.7, 10.3.0 and 11.0.1 give true.
    return major > 10 || (major == 10 && (minor > 2 || (minor == 2 && patch >= 7)));
}

bool isCurrentTimeFunction(const QString &text)
{
    static const QRegularExpression function(
        u"^(current_timestamp|now|localtime|localtimestamp)\\s*(\\(\\s*\\d*\\s*\\))?$"_s,
        QRegularExpression::CaseInsensitiveOption);
    // Anchored at both ends, with an optional precision: now(), current_timestamp(6) and LOCALTIME
    // match, but now() + 1 does not.
    return function.match(text).hasMatch();
}

void readDefault(ColumnDefinition &column, const QVariant &columnDefault, const QString &extra,
                 bool quotedByServer)
{
    if (!column.generationExpression.isEmpty())
        return; // a generated column has no default of its own
    // An invalid value is SQL NULL in COLUMN_DEFAULT. A server that quotes writes DEFAULT NULL as
    // the text NULL, so here it means no default. Otherwise a nullable column reads as DEFAULT
    // NULL and a NOT NULL column keeps no default.
    if (!columnDefault.isValid()) {
        if (!quotedByServer && !column.notNull)
            column.defaultSql = column.defaultValue = u"NULL"_s;
        return;
    }
    const QString text = columnDefault.toString();
    if (quotedByServer) {
        // The text is already SQL and is kept as is; only a quoted literal is unquoted for
        // display, so 'a' shows a and '' shows ''.
        column.defaultSql = text;
        column.defaultValue =
            isQuotedStringLiteral(text) ? displayOfString(unquoteStringLiteral(text)) : text;
        return;
    }
    // DEFAULT_GENERATED marks an expression default. A current-time function stays bare, and any
    // other expression is wrapped, so uuid() becomes (uuid()).
    if (extra.contains("DEFAULT_GENERATED"_L1, Qt::CaseInsensitive)) {
        column.defaultValue = text;
        column.defaultSql = isCurrentTimeFunction(text) ? text : u'(' + text + u')';
    } else if (column.type.compare("bit"_L1, Qt::CaseInsensitive) == 0 &&
               text.startsWith("b'"_L1)) {
        // A bit default such as b'1' is already a literal, so it is not quoted a second time.
        column.defaultSql = column.defaultValue = text;
    } else {
        // Any other bare value becomes a string literal for SQL and shows as itself: 0 gives '0'
        // in defaultSql and 0 in the cell.
        column.defaultSql = textLiteral(text);
        column.defaultValue = displayOfString(text);
    }
}

// MariaDB separates the parts of EXTRA with ", " («on update current_timestamp(), INVISIBLE»),
// MySQL with blanks («DEFAULT_GENERATED on update CURRENT_TIMESTAMP»).
QString onUpdateOf(const QString &extra)
{
    static const QRegularExpression onUpdate(u"on update\\s+([^,]+)"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    // The capture stops at the first comma, which cuts MariaDB's ", INVISIBLE". For example, on
    // update current_timestamp(), INVISIBLE gives current_timestamp(). With no ON UPDATE the
    // result is empty.
    return onUpdate.match(extra).captured(1).trimmed();
}

bool isMariaDb(const QString &serverVersion)
{
    return serverVersion.contains("MariaDB"_L1, Qt::CaseInsensitive);
}

QString serverVersionOf(const QueryResult &columns)
{
    const qsizetype version = columns.columns.indexOf("SERVER_VERSION"_L1);
    // Every row repeats VERSION(), so the first row is enough. A failed or empty result gives an
    // empty version, which isMariaDb rejects.
    return version >= 0 && !columns.rows.isEmpty() ? columns.rows.first().value(version).toString()
                                                   : QString();
}

// Gives the spatial columns of `load` their SRIDs. A column written back without its SRID
// would lose it, so a failed read fails the load.
void readSpatialReferences(BridgeSession &session, const QString &database, const QString &table,
                           const QString &serverVersion, ColumnsLoad &load)
{
    const bool anySpatial =
        std::any_of(load.columns.cbegin(), load.columns.cend(),
                    [](const ColumnDefinition &column) { return isSpatialType(column.type); });
    // Without a successful load, a spatial column and MariaDB, no query is sent and each srid
    // stays as the load left it.
    if (!load.ok() || !anySpatial || !isMariaDb(serverVersion))
        return;
    const QueryResult srids = session.query(spatialColumnsQuery(database, table));
    if (!srids.error.isEmpty()) {
        // The error makes ok() false while the columns stay filled.
        load.error = srids.error;
        return;
    }
    QHash<QString, QString> sridOf;
    for (const QList<QVariant> &row : srids.rows) {
        // Each row holds G_GEOMETRY_COLUMN and then SRID, in the order of spatialColumnsQuery; an
        // empty SRID or 0 is recorded as none.
        const QString srid = row.value(1).toString();
        if (!srid.isEmpty() && srid != "0"_L1)
            sridOf.insert(row.value(0).toString(), srid);
    }
    for (ColumnDefinition &column : load.columns) {
        if (isSpatialType(column.type))
            column.srid = sridOf.value(column.serverName);
    }
}

bool isInvisible(const QString &extra)
{
    // Word boundaries let the match work with either separator style of EXTRA.
    static const QRegularExpression invisible(u"\\bINVISIBLE\\b"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    return invisible.match(extra).hasMatch();
}

} // namespace

ColumnType splitColumnType(const QString &serverType)
{
    const QString text = serverType.trimmed();
    ColumnType split;
    QStringView attributes;
    // The first "(" and the last ")" keep parentheses inside enum values within the length:
    // enum('a)','b') gives the type enum and the length 'a)','b'.
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.lastIndexOf(u')');
    if (open >= 0 && close > open) {
        split.type = text.left(open).trimmed();
        split.length = text.mid(open + 1, close - open - 1);
        attributes = QStringView(text).mid(close + 1);
    } else {
        // With no parentheses the type is the first word, so bigint unsigned gives bigint with the
        // attribute unsigned.
        const qsizetype blank = text.indexOf(u' ');
        split.type = blank < 0 ? text : text.left(blank);
        attributes = blank < 0 ? QStringView() : QStringView(text).mid(blank);
    }
    // Only the exact words unsigned and zerofill set flags; every other word is ignored.
    for (const QStringView word : attributes.split(u' ', Qt::SkipEmptyParts)) {
        if (word.compare("unsigned"_L1, Qt::CaseInsensitive) == 0)
            split.isUnsigned = true;
        else if (word.compare("zerofill"_L1, Qt::CaseInsensitive) == 0)
            split.zerofill = true;
    }
    return split;
}

bool isCharacterType(const QString &type)
{
    static const QSet<QString> types{u"char"_s,       u"varchar"_s,  u"tinytext"_s, u"text"_s,
                                     u"mediumtext"_s, u"longtext"_s, u"enum"_s,     u"set"_s};
    return types.contains(type.trimmed().toLower());
}

bool isDateTimeType(const QString &type)
{
    const QString lower = type.trimmed().toLower();
    return lower == "datetime"_L1 || lower == "timestamp"_L1;
}

bool isSpatialType(const QString &type)
{
    static const QSet<QString> types{
        u"geometry"_s,   u"point"_s,           u"linestring"_s,   u"polygon"_s,
        u"multipoint"_s, u"multilinestring"_s, u"multipolygon"_s, u"geometrycollection"_s};
    return types.contains(type.trimmed().toLower());
}

bool takesScale(const QString &type)
{
    static const QSet<QString> types{
        u"decimal"_s, u"numeric"_s,          u"dec"_s, u"fixed"_s, u"float"_s,
        u"double"_s,  u"double precision"_s, u"real"_s};
    // simplified collapses inner blanks, so double   precision still matches.
    return types.contains(type.simplified().toLower());
}

QString defaultSqlFromText(const QString &text)
{
    if (text.isEmpty())
        return QString();
    if (text.compare("NULL"_L1, Qt::CaseInsensitive) == 0 ||
        text.compare("CURRENT_TIMESTAMP"_L1, Qt::CaseInsensitive) == 0) {
        // The two keywords come back in upper case whatever case they were typed in: null gives
        // NULL.
        return text.toUpper();
    }
    if (text == "''"_L1 || isCurrentTimeFunction(text))
        return text;
    // Everything else becomes a quoted string, even text that looks like a number or an
    // expression: 5 gives '5'.
    return textLiteral(text);
}

QString columnDefinitionSql(const ColumnDefinition &column)
{
    QString sql = quoteName(column.name) + u' ' + column.type;
    if (!column.length.isEmpty()) {
        // The decimals are written only inside the length's parentheses: a length of 12 with
        // decimals " 2 " gives (12,2).
        const QString decimals = column.decimals.trimmed();
        sql += u'(' + column.length + (decimals.isEmpty() ? QString() : u',' + decimals) + u')';
    }
    if (column.isUnsigned)
        sql += " UNSIGNED"_L1;
    if (column.zerofill)
        sql += " ZEROFILL"_L1;
    // The SRID is written only for a spatial type, so an srid left on a column whose type changed
    // is ignored.
    if (!column.srid.isEmpty() && isSpatialType(column.type))
        sql += " REF_SYSTEM_ID="_L1 + column.srid;
    if (!column.characterSet.isEmpty())
        sql += " CHARACTER SET "_L1 + column.characterSet;
    if (!column.collation.isEmpty())
        sql += " COLLATE "_L1 + column.collation;
    // A generated column gets no nullability, default, ON UPDATE or AUTO_INCREMENT, and its
    // INVISIBLE follows the generation clause.
    if (!column.generationExpression.isEmpty()) {
        sql += " GENERATED ALWAYS AS ("_L1 + column.generationExpression +
               (column.storedGenerated ? ") STORED"_L1 : ") VIRTUAL"_L1);
        if (column.invisible)
            sql += " INVISIBLE"_L1;
    } else {
        // Nullability is always stated, and NULL is written whenever notNull is false.
        sql += column.notNull ? " NOT NULL"_L1 : " NULL"_L1;
        if (column.invisible)
            sql += " INVISIBLE"_L1;
        if (!column.defaultSql.isEmpty())
            sql += " DEFAULT "_L1 + column.defaultSql;
        if (!column.onUpdate.isEmpty())
            sql += " ON UPDATE "_L1 + column.onUpdate;
        if (column.autoIncrement)
            sql += " AUTO_INCREMENT"_L1;
    }
    if (!column.comment.isEmpty())
        sql += " COMMENT "_L1 + commentLiteral(column.comment);
    if (!column.columnCheck.isEmpty())
        sql += " CHECK ("_L1 + column.columnCheck + u')';
    return sql;
}

QString columnsQuery(const QString &database, const QString &table)
{
    // The aliases fix the labels that readColumnDefinitions looks up, and VERSION() puts the
    // server version on every row.
    return u"SELECT COLUMN_NAME AS COLUMN_NAME, COLUMN_TYPE AS COLUMN_TYPE, "
           "IS_NULLABLE AS IS_NULLABLE, COLUMN_KEY AS COLUMN_KEY, "
           "COLUMN_DEFAULT AS COLUMN_DEFAULT, EXTRA AS EXTRA, COLUMN_COMMENT AS COLUMN_COMMENT, "
           "CHARACTER_SET_NAME AS CHARACTER_SET_NAME, COLLATION_NAME AS COLLATION_NAME, "
           "GENERATION_EXPRESSION AS GENERATION_EXPRESSION, VERSION() AS SERVER_VERSION "
           "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = %2 "
           "ORDER BY ORDINAL_POSITION"_s.arg(textLiteral(database), textLiteral(table));
}

QString columnChecksQuery(const QString &database, const QString &table)
{
    // LEVEL = 'Column' keeps table checks out. readColumnDefinitions matches CONSTRAINT_NAME
    // against each column's server name.
    return u"SELECT CONSTRAINT_NAME, CHECK_CLAUSE FROM information_schema.CHECK_CONSTRAINTS "
           "WHERE CONSTRAINT_SCHEMA = %1 AND TABLE_NAME = %2 AND LEVEL = 'Column'"_s.arg(
               textLiteral(database), textLiteral(table));
}

QString spatialColumnsQuery(const QString &database, const QString &table)
{
    return u"SELECT G_GEOMETRY_COLUMN, SRID FROM information_schema.GEOMETRY_COLUMNS "
           "WHERE G_TABLE_SCHEMA = %1 AND G_TABLE_NAME = %2"_s.arg(textLiteral(database),
                                                                   textLiteral(table));
}

bool serverHasColumnChecks(const QString &serverVersion)
{
    return isMariaDb(serverVersion);
}

ColumnsLoad readColumnDefinitions(const QueryResult &columns, const QueryResult &checks)
{
    QHash<QString, QString> columnChecks;
    // After a failed check query the map stays empty. Rows with fewer than two cells are skipped,
    // and a later duplicate name overwrites an earlier one.
    if (checks.error.isEmpty()) {
        for (const QList<QVariant> &row : checks.rows) {
            if (row.size() >= 2)
                columnChecks.insert(row.at(0).toString(), row.at(1).toString());
        }
    }
    return readColumnDefinitions(columns, columnChecks);
}

ColumnsLoad readColumnDefinitions(const QueryResult &columns,
                                  const QHash<QString, QString> &columnChecks)
{
    ColumnsLoad load;
    // A failed columns query gives no columns, only its error.
    if (!columns.error.isEmpty()) {
        load.error = columns.error;
        return load;
    }

    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < columns.columns.size(); ++i)
        index.insert(columns.columns.at(i).toUpper(), i);
    for (const QList<QVariant> &row : columns.rows) {
        const auto cell = [&](const char *name) {
            const qsizetype i = index.value(QLatin1StringView(name), -1);
            // A missing label or a short row gives an invalid QVariant, which reads as an empty
            // string or false.
            return i >= 0 && i < row.size() ? row.at(i) : QVariant();
        };
        const QString extra = cell("EXTRA").toString();
        const ColumnType type = splitColumnType(cell("COLUMN_TYPE").toString());

        ColumnDefinition column;
        // serverName starts out equal to name; the grid edits name, while serverName still finds
        // the column on the server.
        column.serverName = column.name = cell("COLUMN_NAME").toString();
        column.type = type.type;
        column.length = type.length;
        column.isUnsigned = type.isUnsigned;
        column.zerofill = type.zerofill;
        column.notNull = cell("IS_NULLABLE").toString() == "NO"_L1;
        column.isVirtual = extra.contains("VIRTUAL"_L1);
        // Each column of a composite primary key reads PRI, so each of them gets primaryKey.
        column.primaryKey = cell("COLUMN_KEY").toString() == "PRI"_L1;
        column.comment = cell("COLUMN_COMMENT").toString();
        column.autoIncrement = extra.contains("auto_increment"_L1, Qt::CaseInsensitive);
        column.characterSet = cell("CHARACTER_SET_NAME").toString();
        column.collation = cell("COLLATION_NAME").toString();
        column.onUpdate = onUpdateOf(extra);
        column.invisible = isInvisible(extra);
        column.generationExpression = cell("GENERATION_EXPRESSION").toString();
        // storedGenerated is set only for a generated column, and STORED and PERSISTENT count
        // alike.
        column.storedGenerated = !column.generationExpression.isEmpty() &&
                                 (extra.contains("STORED"_L1, Qt::CaseInsensitive) ||
                                  extra.contains("PERSISTENT"_L1, Qt::CaseInsensitive));
        // This must come before readDefault, which reads generationExpression and notNull.
        column.columnCheck = columnChecks.value(column.serverName);
        readDefault(column, cell("COLUMN_DEFAULT"), extra,
                    serverQuotesDefaults(cell("SERVER_VERSION").toString()));
        load.columns.append(column);
    }
    return load;
}

ColumnsLoad loadColumnDefinitions(BridgeSession &session, const QString &database,
                                  const QString &table)
{
    const QueryResult columns = session.query(columnsQuery(database, table));
    const QString version = serverVersionOf(columns);
    QueryResult checks;
    // No check query is sent when the columns query failed or the server is not MariaDB.
    if (columns.error.isEmpty() && serverHasColumnChecks(version))
        checks = session.query(columnChecksQuery(database, table));
    ColumnsLoad load = readColumnDefinitions(columns, checks);
    readSpatialReferences(session, database, table, version, load);
    return load;
}

ColumnsLoad loadColumnDefinitions(BridgeSession &session, const QString &database,
                                  const QString &table, const QHash<QString, QString> &columnChecks)
{
    const QueryResult columns = session.query(columnsQuery(database, table));
    // The version that decides the SRID query still comes from the columns result.
    ColumnsLoad load = readColumnDefinitions(columns, columnChecks);
    readSpatialReferences(session, database, table, serverVersionOf(columns), load);
    return load;
}
