/*
 * Produces the CREATE TABLE text for one table of a dump. resolveCreateTableDdl first asks the
 * server with SHOW CREATE TABLE, and when that yields no text it falls back to SchemaDdlBuilder,
 * which reads information_schema. The builder queries in a fixed order: table options, then
 * columns, then indexes, with generation expressions fetched lazily while columns are written.
 * Column lines and then index lines collect in one list that statement() joins inside the
 * parentheses, and each thing left out becomes a note appended to the warning. Views are caught on
 * both paths and reported as an error with isView set.
 */
#include "DumpDdlBuilder.h"

#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// All rows of information_schema.STATISTICS that share one INDEX_NAME, gathered into one index
// line; columns holds names already quoted, each with any prefix length appended.
struct IndexGroup
{
    QString name;
    bool nonUnique = false;
    bool primary = false;
    QString indexType;
    QList<QString> columns;
    bool onExpression = false; // a part without a column name (an index on an expression)
};

// What EXTRA says beyond what a column definition can carry as written.
struct ColumnExtra
{
    QString clauses;       // auto_increment, ON UPDATE ..., INVISIBLE: written as they are
    QString generatedKind; // VIRTUAL or STORED for a generated column
    // Set by DEFAULT_GENERATED, so formatDefaultClause wraps a bare default in parentheses as an
    // expression.
    bool expressionDefault = false;
};

// For a COMMENT, which takes a plain quoted string only. The statement is dump text, read under
// the sql_mode that the dump's preamble sets.
QString quotedComment(const QString &text)
{
    return u'\'' + escapeSqlStringContents(text) + u'\'';
}

QString viewError(const QString &database, const QString &table)
{
    return u"%1 is a view, not a table: it has no CREATE TABLE statement."_s.arg(
        quoteTable(database, table));
}

QString cellText(const QList<QVariant> &row, int index)
{
    // A missing cell reads as an empty string rather than failing, so a short row behaves like one
    // with empty values.
    return index < row.size() ? row[index].toString() : QString();
}

bool isStringColumnType(const QString &columnType)
{
    // Lowercased once so the checks match any case; contains catches tinytext, mediumtext,
    // longtext and text alike.
    const QString type = columnType.toLower();
    return type.startsWith("varchar"_L1) || type.startsWith("char"_L1) ||
           type.contains("text"_L1) || type.startsWith("enum"_L1) || type.startsWith("set"_L1);
}

bool isNumericColumnType(const QString &columnType)
{
    // Matched as prefixes, so "int(11) unsigned" and "decimal(10,2)" both count as numeric.
    static const QLatin1StringView numericTypes[] = {"tinyint"_L1, "smallint"_L1, "mediumint"_L1,
                                                     "int"_L1,     "bigint"_L1,   "decimal"_L1,
                                                     "float"_L1,   "double"_L1,   "bit"_L1};
    for (const QLatin1StringView prefix : numericTypes) {
        if (columnType.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A complete single-quoted SQL literal, as MariaDB reports literal defaults: such a text is
// written unchanged, since unquoting and quoting it again could change its value.
bool isQuotedLiteral(QStringView text)
{
    // Needs at least an opening and a closing quote: a lone "'" gives last 0 and fails.
    const qsizetype last = text.size() - 1;
    if (last < 1 || text[0] != u'\'' || text[last] != u'\'')
        return false;
    qsizetype i = 1;
    while (i < last) {
        if (text[i] == u'\\') {
            // A backslash escape takes two characters, so an escaped quote is not read as the end;
            // if it escapes the closing quote, i lands past last and the final check fails.
            i += 2;
        } else if (text[i] == u'\'') {
            // A doubled quote is one literal quote; a lone quote before the end means the text is
            // more than one literal, as in 'a','b'.
            if (i + 1 < last && text[i + 1] == u'\'')
                i += 2;
            else
                return false;
        } else {
            ++i;
        }
    }
    return i == last;
}

// Cases are tried in order and the first match wins. 'abc' as reported stays DEFAULT 'abc'; NULL
// on a NOT NULL column gives no clause; 0 on an int column gives DEFAULT 0; uuid() with
// DEFAULT_GENERATED gives DEFAULT (uuid()); abc on a varchar gives DEFAULT with abc quoted by
// toSqlLiteral.
QString formatDefaultClause(const QVariant &columnDefault, const QString &columnType, bool nullable,
                            bool expressionDefault)
{
    // A NULL COLUMN_DEFAULT means the column has no default at all, so nothing is written.
    if (!columnDefault.isValid() || columnDefault.isNull())
        return QString();
    const QString value = columnDefault.toString().trimmed();
    if (isQuotedLiteral(value))
        return " DEFAULT "_L1 + value;
    // An empty value that is not a quoted literal is written as an empty string default.
    if (value.isEmpty())
        return u" DEFAULT ''"_s;
    if (value.compare("NULL"_L1, Qt::CaseInsensitive) == 0)
        return nullable ? u" DEFAULT NULL"_s : QString();
    // CURRENT_TIMESTAMP, with or without precision, and expressions already in parentheses are
    // written as the server reported them.
    if (value.startsWith("CURRENT_TIMESTAMP"_L1, Qt::CaseInsensitive) || value.startsWith(u'('))
        return " DEFAULT "_L1 + value;
    if (expressionDefault)
        return " DEFAULT ("_L1 + value + u')';
    if (isNumericColumnType(columnType))
        return " DEFAULT "_L1 + value;
    return " DEFAULT "_L1 + toSqlLiteral(value);
}

// Splits EXTRA into words: VIRTUAL, STORED or PERSISTENT followed by GENERATED sets the generated
// kind, PERSISTENT written as STORED, and both words are consumed; DEFAULT_GENERATED only sets the
// flag; every other word is kept in order in clauses. "DEFAULT_GENERATED on update
// CURRENT_TIMESTAMP" gives expressionDefault true and clauses "on update CURRENT_TIMESTAMP".
ColumnExtra parseColumnExtra(const QString &extra)
{
    ColumnExtra parsed;
    const QList<QString> words = extra.simplified().split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        const bool generated =
            i + 1 < words.size() && words[i + 1].compare("GENERATED"_L1, Qt::CaseInsensitive) == 0;
        if (generated && (word.compare("VIRTUAL"_L1, Qt::CaseInsensitive) == 0 ||
                          word.compare("STORED"_L1, Qt::CaseInsensitive) == 0 ||
                          word.compare("PERSISTENT"_L1, Qt::CaseInsensitive) == 0)) {
            parsed.generatedKind =
                word.compare("VIRTUAL"_L1, Qt::CaseInsensitive) == 0 ? u"VIRTUAL"_s : u"STORED"_s;
            // Skips the GENERATED word so it is not copied into clauses.
            ++i;
        } else if (word.compare("DEFAULT_GENERATED"_L1, Qt::CaseInsensitive) == 0) {
            parsed.expressionDefault = true;
        } else {
            if (!parsed.clauses.isEmpty())
                parsed.clauses.append(u' ');
            parsed.clauses.append(word);
        }
    }
    return parsed;
}

// A primary key carries no name; FULLTEXT and SPATIAL take their keyword and no USING; any other
// index is INDEX or UNIQUE INDEX, with USING only for BTREE or HASH. A unique BTREE index u on a
// and b gives "  UNIQUE INDEX u(a,b) USING BTREE", the names quoted by quoteName.
QString buildIndexLine(const IndexGroup &group)
{
    const QString columns = group.columns.join(u',');
    if (group.primary)
        return "  PRIMARY KEY ("_L1 + columns + u')';
    const QString type = group.indexType.toUpper();
    if (type == "FULLTEXT"_L1 || type == "SPATIAL"_L1)
        return "  "_L1 + type + " INDEX "_L1 + quoteName(group.name) + u'(' + columns + u')';
    QString line = (group.nonUnique ? "  INDEX "_L1 : "  UNIQUE INDEX "_L1) +
                   quoteName(group.name) + u'(' + columns + u')';
    if (type == "BTREE"_L1 || type == "HASH"_L1)
        line += " USING "_L1 + type;
    return line;
}

// Each object serves one build(): the database and table literals are made once in the
// constructor, and every query substitutes them for %1 and %2.
class SchemaDdlBuilder
{
public:
    SchemaDdlBuilder(DatabaseBridge *bridge, const QString &database, const QString &table)
        : m_bridge(bridge)
        , m_database(database)
        , m_table(table)
        , m_databaseLiteral(toSqlLiteral(database))
        , m_tableLiteral(toSqlLiteral(table))
    {}

    CreateTableDdl build()
    {
        CreateTableDdl result;
        // A null bridge fails here before any query; resolveCreateTableDdl relies on this message
        // for its own null case.
        if (!m_bridge) {
            result.error = u"No connection to read the table definition from."_s;
            return result;
        }
        StatusResult read = readTable();
        // Columns are read only after the table row is found, so a view or a missing table stops
        // before its columns are asked for.
        if (read.ok())
            read = readColumns();
        if (!read.ok()) {
            result.error = read.error;
            // isView is true only when readTable saw TABLE_TYPE VIEW.
            result.isView = m_isView;
            return result;
        }
        // Index failures only add notes, so from here on the result always has a statement.
        readIndexes();
        result.statement = statement();
        result.warning = warning();
        return result;
    }

private:
    QueryResult query(const QString &sql) const
    {
        // Both literals fill the %1 and %2 placeholders of the query text in one arg call.
        return m_bridge->executeNativeQuerySync(sql.arg(m_databaseLiteral, m_tableLiteral));
    }

    QString tableLabel() const { return quoteTable(m_database, m_table); }

    StatusResult readTable()
    {
        const QueryResult result = query(
            u"SELECT t.ENGINE, t.AUTO_INCREMENT, t.TABLE_COLLATION, t.ROW_FORMAT, "
            "ccsa.CHARACTER_SET_NAME, t.TABLE_TYPE FROM information_schema.TABLES t LEFT JOIN "
            "information_schema.COLLATION_CHARACTER_SET_APPLICABILITY ccsa   ON "
            "t.TABLE_COLLATION = ccsa.COLLATION_NAME WHERE t.TABLE_SCHEMA = %1 AND "
            "t.TABLE_NAME = %2"_s);
        if (!result.error.isEmpty())
            return {u"Could not read the table %1 from information_schema: %2"_s.arg(tableLabel(),
                                                                                     result.error)};
        if (result.rows.isEmpty())
            return {u"The table %1 was not found in information_schema."_s.arg(tableLabel())};
        const QList<QVariant> &row = result.rows.first();
        // Column 5 is TABLE_TYPE; a view is also listed in information_schema.TABLES, so it is
        // caught here rather than read as a table.
        if (cellText(row, 5) == "VIEW"_L1) {
            m_isView = true;
            return {viewError(m_database, m_table)};
        }
        m_engine = cellText(row, 0);
        // Kept as a QVariant so statement() can tell a NULL AUTO_INCREMENT from a number.
        m_autoIncrement = row.value(1);
        m_tableCollation = cellText(row, 2);
        m_rowFormat = cellText(row, 3);
        // The table charset comes from the LEFT JOIN on its collation, so it is empty when no
        // matching collation row exists.
        m_tableCharset = cellText(row, 4);
        return {};
    }

    StatusResult readColumns()
    {
        const QueryResult result = query(
            u"SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, EXTRA, "
            "CHARACTER_SET_NAME, COLLATION_NAME, COLUMN_COMMENT FROM information_schema.COLUMNS "
            "WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = %2 ORDER BY ORDINAL_POSITION"_s);
        if (!result.error.isEmpty())
            return {u"Could not read the columns of %1 from information_schema: %2"_s.arg(
                tableLabel(), result.error)};
        if (result.rows.isEmpty())
            return {u"No columns of %1 were found in information_schema."_s.arg(tableLabel())};
        // Rows arrive in ORDINAL_POSITION order, which keeps the columns in table order in the
        // statement.
        for (const QList<QVariant> &row : result.rows)
            m_lines.append(columnLine(row));
        return {};
    }

    QString columnLine(const QList<QVariant> &row)
    {
        const QString name = cellText(row, 0);
        const QString type = cellText(row, 1);
        const bool nullable = cellText(row, 2).compare("YES"_L1, Qt::CaseInsensitive) == 0;
        const ColumnExtra extra = parseColumnExtra(cellText(row, 4));
        QString charset = cellText(row, 5);
        QString collation = cellText(row, 6);
        const QString comment = cellText(row, 7);
        // A string column that reports no charset of its own takes the table's charset and
        // collation.
        if (charset.isEmpty() && isStringColumnType(type) && !m_tableCharset.isEmpty()) {
            charset = m_tableCharset;
            collation = m_tableCollation;
        }

        // Clause order: name and type, charset and collation, generation, nullability, default,
        // other EXTRA words, comment.
        QString line = "  "_L1 + quoteName(name) + u' ' + type;
        if (!charset.isEmpty()) {
            line += " CHARACTER SET "_L1 + charset;
            if (!collation.isEmpty())
                line += " COLLATE "_L1 + collation;
        }
        const QString generation = generationClause(name, extra.generatedKind);
        line += generation;
        if (!nullable)
            line += " NOT NULL"_L1;
        else if (type.startsWith("timestamp"_L1, Qt::CaseInsensitive))
            line += " NULL"_L1; // else a server with old timestamp defaults makes it NOT NULL
        // A generated column gets no DEFAULT; if its expression could not be read, generation is
        // empty and the default is written as for a plain column.
        if (generation.isEmpty())
            line += formatDefaultClause(row.value(3), type, nullable, extra.expressionDefault);
        // Remaining EXTRA words such as auto_increment or ON UPDATE go after the default
        // unchanged.
        if (!extra.clauses.isEmpty())
            line += u' ' + extra.clauses;
        if (!comment.isEmpty())
            line += " COMMENT "_L1 + quotedComment(comment);
        return line;
    }

    QString generationClause(const QString &column, const QString &kind)
    {
        if (kind.isEmpty())
            return QString();
        // Expressions are fetched at the first generated column, once for the whole table.
        if (!m_generationRead)
            readGenerationExpressions();
        const QString expression = m_generationExpressions.value(column);
        // An empty or absent expression leaves a plain column plus a note in the warning.
        if (expression.isEmpty()) {
            m_notes.append(u"The generated column %1 is written as a plain column because its "
                           "expression could not be read."_s.arg(quoteName(column)));
            return QString();
        }
        // For kind STORED and expression a+b this gives " GENERATED ALWAYS AS (a+b) STORED".
        return " GENERATED ALWAYS AS ("_L1 + expression + ") "_L1 + kind;
    }

    // Asked only when a generated column is present: servers that have none may lack the column.
    void readGenerationExpressions()
    {
        // Set before the query so a failing query is not repeated for each later generated column;
        // its rows are then empty and each such column gets a note.
        m_generationRead = true;
        const QueryResult result =
            query(u"SELECT COLUMN_NAME, GENERATION_EXPRESSION FROM information_schema.COLUMNS "
                  "WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = %2"_s);
        for (const QList<QVariant> &row : result.rows)
            m_generationExpressions.insert(cellText(row, 0), cellText(row, 1));
    }

    // A failing index query leaves the statement without indexes, as an empty one would.
    void readIndexes()
    {
        const QueryResult result =
            query(u"SELECT INDEX_NAME, NON_UNIQUE, SEQ_IN_INDEX, COLUMN_NAME, SUB_PART, INDEX_TYPE "
                  "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = "
                  "%2 ORDER BY INDEX_NAME, SEQ_IN_INDEX"_s);
        // An error still lets the loop below run over whatever rows came back.
        if (!result.error.isEmpty())
            m_notes.append(u"Its indexes could not be read: %1"_s.arg(result.error));
        // groups holds the parts of each index, while order keeps names in first-seen sequence,
        // which the query sorts by INDEX_NAME.
        QHash<QString, IndexGroup> groups;
        QList<QString> order;
        for (const QList<QVariant> &row : result.rows) {
            const QString name = cellText(row, 0);
            auto group = groups.find(name);
            if (group == groups.end()) {
                IndexGroup created;
                created.name = name;
                // Uniqueness, the primary flag and the type come from each index's first row;
                // later rows only add columns.
                created.nonUnique = row.value(1).toInt() != 0;
                created.primary = name.compare("PRIMARY"_L1, Qt::CaseInsensitive) == 0;
                created.indexType = cellText(row, 5);
                if (created.indexType.isEmpty())
                    created.indexType = u"BTREE"_s;
                group = groups.insert(name, created);
                order.append(name);
            }
            // Within an index rows are sorted by SEQ_IN_INDEX, so columns are added in key order.
            addIndexColumn(*group, row.value(3), row.value(4));
        }
        // Writes, in name order, the indexes a predicate picks; called three times so the primary
        // key comes first, then unique indexes, then the rest.
        const auto appendClass = [&](auto belongs) {
            for (const QString &name : std::as_const(order)) {
                const IndexGroup &group = groups[name];
                if (!belongs(group) || group.columns.isEmpty())
                    continue;
                // An index mixing columns and expressions is left out whole and named in the
                // warning.
                if (group.onExpression) {
                    m_notes.append(
                        u"The index %1 on an expression is left out."_s.arg(quoteName(group.name)));
                    continue;
                }
                m_lines.append(buildIndexLine(group));
            }
        };
        appendClass([](const IndexGroup &g) { return g.primary; });
        appendClass([](const IndexGroup &g) { return !g.primary && !g.nonUnique; });
        appendClass([](const IndexGroup &g) { return !g.primary && g.nonUnique; });
    }

    static void addIndexColumn(IndexGroup &group, const QVariant &column, const QVariant &subPart)
    {
        // A NULL COLUMN_NAME marks a part on an expression.
        if (column.isNull()) {
            group.onExpression = true;
            return;
        }
        QString text = quoteName(column.toString());
        // A spatial index reports a sub-part that its definition must not carry.
        const qlonglong prefix = subPart.isNull() ? 0 : subPart.toLongLong();
        if (prefix > 0 && group.indexType.compare("SPATIAL"_L1, Qt::CaseInsensitive) != 0)
            text += u'(' + QString::number(prefix) + u')';
        group.columns.append(text);
    }

    QString statement() const
    {
        // Column and index lines go one per line, comma separated, inside the parentheses; the
        // table name is written without its database.
        QString ddl =
            "CREATE TABLE "_L1 + quoteName(m_table) + " (\n"_L1 + m_lines.join(",\n"_L1) + "\n)"_L1;
        if (!m_engine.isEmpty())
            ddl += " ENGINE="_L1 + m_engine;
        bool autoIncrementValid = false;
        const qulonglong autoIncrement = m_autoIncrement.toULongLong(&autoIncrementValid);
        // Only a positive numeric counter is written; NULL, an unreadable value or 0 adds no
        // AUTO_INCREMENT option.
        if (!m_autoIncrement.isNull() && autoIncrementValid && autoIncrement > 0)
            ddl += " AUTO_INCREMENT = "_L1 + QString::number(autoIncrement);
        if (!m_tableCharset.isEmpty()) {
            ddl += " DEFAULT CHARSET="_L1 + m_tableCharset;
            if (!m_tableCollation.isEmpty())
                ddl += " COLLATE="_L1 + m_tableCollation;
        }
        // A ROW_FORMAT of Default is left out; any other value is written in upper case, Dynamic
        // as DYNAMIC.
        if (!m_rowFormat.isEmpty() && m_rowFormat.compare("Default"_L1, Qt::CaseInsensitive) != 0)
            ddl += " ROW_FORMAT="_L1 + m_rowFormat.toUpper();
        return ddl;
    }

    QString warning() const
    {
        QString text = u"The CREATE TABLE statement of %1 was rebuilt from information_schema; it "
                       "leaves out any foreign keys, CHECK constraints, table comment and "
                       "partitioning."_s.arg(tableLabel());
        // Notes from generated columns and indexes follow the fixed text, separated by spaces.
        for (const QString &note : m_notes)
            text += u' ' + note;
        return text;
    }

    DatabaseBridge *m_bridge;
    QString m_database;
    QString m_table;
    QString m_databaseLiteral;
    QString m_tableLiteral;
    QString m_engine;
    QVariant m_autoIncrement;
    QString m_tableCollation;
    QString m_rowFormat;
    QString m_tableCharset;
    QList<QString> m_lines; // column lines, then index lines
    QList<QString> m_notes; // what else the rebuilt statement could not carry
    bool m_generationRead = false;
    bool m_isView = false;
    QHash<QString, QString> m_generationExpressions;
};

} // namespace

// Tries SHOW CREATE TABLE first, takes an answer whose first column is named View as a view, and
// otherwise falls back to the rebuild, prefixing its warning or error with the reason SHOW CREATE
// TABLE gave no statement.
CreateTableDdl resolveCreateTableDdl(DatabaseBridge *bridge, const QString &database,
                                     const QString &table)
{
    if (!bridge)
        return buildCreateTableFromSchema(bridge, database, table);
    const QueryResult shown =
        bridge->executeNativeQuerySync(u"SHOW CREATE TABLE "_s + quoteTable(database, table));
    // For a view the server answers with its CREATE VIEW statement, under a column named "View".
    if (shown.error.isEmpty() && shown.columns.value(0) == "View"_L1) {
        CreateTableDdl view;
        view.error = viewError(database, table);
        view.isView = true;
        return view;
    }
    if (shown.error.isEmpty() && !shown.rows.isEmpty()) {
        // Column 1 of SHOW CREATE TABLE holds the statement text; column 0 holds the name.
        const QString text = cellText(shown.rows.first(), 1);
        // Non-empty text is returned as it stands, with no error or warning and isView false.
        if (!text.isEmpty())
            return {text, {}, {}, false};
    }
    // The reason names the server error, or says the query succeeded with nothing usable.
    const QString reason = shown.error.isEmpty() ? u"the server returned no text"_s : shown.error;
    CreateTableDdl built = buildCreateTableFromSchema(bridge, database, table);
    // On success the rebuild's own warning follows the reason; on failure both causes are joined
    // in the error.
    if (built.isValid())
        built.warning =
            u"SHOW CREATE TABLE gave no statement (%1). %2"_s.arg(reason, built.warning);
    else
        built.error =
            u"SHOW CREATE TABLE failed (%1), and so did rebuilding the statement: %2"_s.arg(
                reason, built.error);
    return built;
}

CreateTableDdl buildCreateTableFromSchema(DatabaseBridge *bridge, const QString &database,
                                          const QString &table)
{
    return SchemaDdlBuilder(bridge, database, table).build();
}
