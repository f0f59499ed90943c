/*
 * Reads a table's engine, collation, next AUTO_INCREMENT value and character set from
 * information_schema, together with the server's collation list, and turns edits of those options
 * into ALTER TABLE clauses. loadTableOptions runs the options query first and asks for collations
 * only when that succeeded, trying the older COLLATIONS view when the newer query fails; a list
 * that still fails leaves the catalog empty. CollationCatalog files everything under a trimmed,
 * lower-cased key with utf8mb3 folded into utf8, and falls back to built-in lists while it holds
 * nothing. optionClauses compares loaded with edited options and yields clauses only for the ones
 * that changed.
 */
#include "TableOptions.h"

#include "BridgeSession.h"
#include "QueryResult.h"
#include "SqlTextHelpers.h"

#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Trims, lower-cases and maps utf8mb3 to utf8, so " UTF8MB3 " and "utf8" land under one catalog
// key.
QString charsetKey(const QString &charset)
{
    const QString key = charset.trimmed().toLower();
    return key == "utf8mb3"_L1 ? u"utf8"_s : key;
}

// A few collations besides the default that every server of the character set has.
QList<QString> builtInCollations(const QString &charset)
{
    // The default comes first; collationsOf passes an already folded key, so a utf8mb3 request
    // arrives here as utf8. removeDuplicates keeps the list free of repeats should the default
    // equal one of the appended names.
    QList<QString> collations{defaultCollationForCharset(charset)};
    if (charset == "utf8mb4"_L1)
        collations << u"utf8mb4_unicode_ci"_s << u"utf8mb4_bin"_s;
    else if (charset == "utf8"_L1)
        collations << u"utf8_unicode_ci"_s << u"utf8_bin"_s;
    collations.removeDuplicates();
    return collations;
}

// MariaDB 10.10 and later list each collation under its full name here (the short names of the
// shared UCA collations are not usable alone); older servers and MySQL do not have the column.
const auto collationsQuery = "SELECT CHARACTER_SET_NAME, FULL_COLLATION_NAME, IS_DEFAULT "
                             "FROM information_schema.COLLATION_CHARACTER_SET_APPLICABILITY"_L1;
const auto olderCollationsQuery =
    "SELECT CHARACTER_SET_NAME, COLLATION_NAME, IS_DEFAULT FROM information_schema.COLLATIONS"_L1;

CollationCatalog readCollations(const QueryResult &result)
{
    CollationCatalog catalog;
    for (const QList<QVariant> &row : result.rows) {
        // Rows with fewer than three columns or an empty character set are skipped; IS_DEFAULT
        // counts only when it reads "Yes" in any case.
        if (row.size() >= 3 && !row.at(0).toString().isEmpty())
            catalog.add(row.at(0).toString(), row.at(1).toString(),
                        row.at(2).toString().compare("Yes"_L1, Qt::CaseInsensitive) == 0);
    }
    return catalog;
}

} // namespace

QList<QString> commonTableCharsets()
{
    return {u"utf8mb4"_s, u"utf8"_s,    u"ascii"_s,  u"latin1"_s, u"binary"_s,
            u"utf16"_s,   u"utf16le"_s, u"utf32"_s,  u"gbk"_s,    u"big5"_s,
            u"ujis"_s,    u"euckr"_s,   u"cp850"_s,  u"cp852"_s,  u"cp1250"_s,
            u"cp1251"_s,  u"cp1252"_s,  u"cp1256"_s, u"cp1257"_s};
}

// Trims and lower-cases first; every name starting with utf16, utf16le included, gets
// utf16_general_ci. Any name not listed gets the name plus "_general_ci", for example cp1250 gives
// cp1250_general_ci.
QString defaultCollationForCharset(const QString &charset)
{
    const QString name = charset.trimmed().toLower();
    if (name == "utf8mb4"_L1)
        return u"utf8mb4_general_ci"_s;
    if (name == "utf8"_L1 || name == "utf8mb3"_L1)
        return u"utf8_general_ci"_s;
    if (name == "ascii"_L1)
        return u"ascii_general_ci"_s;
    if (name == "binary"_L1)
        return u"binary"_s;
    if (name == "latin1"_L1)
        return u"latin1_swedish_ci"_s;
    if (name.startsWith("utf16"_L1))
        return u"utf16_general_ci"_s;
    if (name == "utf32"_L1)
        return u"utf32_general_ci"_s;
    if (name == "gbk"_L1)
        return u"gbk_chinese_ci"_s;
    if (name == "big5"_L1)
        return u"big5_chinese_ci"_s;
    return name + "_general_ci"_L1;
}

QString displayedCharset(const QString &charset)
{
    // Unlike charsetKey this keeps the case of every other name and only trims it.
    const QString trimmed = charset.trimmed();
    return trimmed.compare("utf8mb3"_L1, Qt::CaseInsensitive) == 0 ? u"utf8"_s : trimmed;
}

void CollationCatalog::add(const QString &charset, const QString &collation, bool isDefault)
{
    const QString key = charsetKey(charset);
    QList<QString> &collations = m_collations[key];
    // Inserting at the lower bound keeps each list in ascending order, and a collation read twice
    // is stored once.
    if (!collations.contains(collation)) {
        collations.insert(std::lower_bound(collations.begin(), collations.end(), collation),
                          collation);
    }
    // The first default seen for a key wins, so when utf8 and utf8mb3 both report one, the one
    // read first stays.
    if (isDefault && !m_defaults.contains(key))
        m_defaults.insert(key, collation);
}

QList<QString> CollationCatalog::collationsOf(const QString &charset) const
{
    const QString key = charsetKey(charset);
    // An empty character set has no collations, even while the built-in fallback is in use.
    if (key.isEmpty())
        return {};
    // Only a catalog that holds nothing falls back to the built-ins; once anything was added, a
    // character set the server did not list gets an empty list.
    if (m_collations.isEmpty())
        return builtInCollations(key);
    return m_collations.value(key); // a character set the server lacks has none
}

QString CollationCatalog::defaultCollationOf(const QString &charset) const
{
    const QString key = charsetKey(charset);
    return m_defaults.value(key, defaultCollationForCharset(key));
}

QString tableOptionsQuery(const QString &database, const QString &table)
{
    // The LEFT JOIN still returns the table's row when its collation has no applicability row; the
    // character set then comes back empty.
    return u"SELECT t.ENGINE, t.TABLE_COLLATION, t.AUTO_INCREMENT, ccsa.CHARACTER_SET_NAME "
           "FROM information_schema.TABLES t "
           "LEFT JOIN information_schema.COLLATION_CHARACTER_SET_APPLICABILITY ccsa "
           "  ON t.TABLE_COLLATION = ccsa.COLLATION_NAME "
           "WHERE t.TABLE_SCHEMA = %1 AND t.TABLE_NAME = %2"_s.arg(toSqlLiteral(QVariant(database)),
                                                                   toSqlLiteral(QVariant(table)));
}

OptionsLoad readTableOptions(const QueryResult &options)
{
    OptionsLoad load;
    if (!options.error.isEmpty()) {
        load.error = options.error;
        return load;
    }
    // No row, or a row with fewer than four columns, is reported as a missing table.
    if (options.rows.isEmpty() || options.rows.first().size() < 4) {
        load.error = u"The table was not found."_s;
        return load;
    }
    const QList<QVariant> &row = options.rows.first();
    TableOptions &read = load.options;
    read.engine = row.at(0).toString();
    read.collation = row.at(1).toString();
    // An invalid value becomes an empty string, the form TableOptions uses for "no value".
    read.autoIncrement = row.at(2).isValid() ? row.at(2).toString() : QString();
    read.charset = row.at(3).toString();
    // When the join gave no character set, it is taken from the collation's prefix:
    // latin1_swedish_ci gives latin1. A collation with no underscore, or one at its start, leaves
    // it empty.
    const qsizetype underscore = read.collation.indexOf(u'_');
    if (read.charset.isEmpty() && underscore > 0)
        read.charset = read.collation.left(underscore);
    return load;
}

OptionsLoad loadTableOptions(BridgeSession &session, const QString &database, const QString &table)
{
    OptionsLoad load = readTableOptions(session.query(tableOptionsQuery(database, table)));
    if (!load.ok())
        return load;
    QueryResult collations = session.query(collationsQuery);
    if (!collations.error.isEmpty())
        collations = session.query(olderCollationsQuery);
    if (collations.error.isEmpty())
        load.collations = readCollations(collations);
    return load;
}

QList<QString> optionClauses(const TableOptions &loaded, const TableOptions &edited)
{
    QList<QString> clauses;
    const QString engine = edited.engine.trimmed();
    // Compared trimmed; an engine cleared on the page yields no clause.
    if (engine != loaded.engine.trimmed() && !engine.isEmpty())
        clauses.append("ENGINE = "_L1 + engine);

    // The page takes digits only; the value goes in as the number it reads as, never as text.
    const QString autoIncrement = edited.autoIncrement.trimmed();
    bool isNumber = false;
    const qulonglong next = autoIncrement.toULongLong(&isNumber);
    // A cleared field after "10" gives AUTO_INCREMENT = 0; "abc" is neither a number nor empty and
    // gives nothing; "0012" after "12" differs as text and gives AUTO_INCREMENT = 12.
    if (autoIncrement != loaded.autoIncrement.trimmed() && (isNumber || autoIncrement.isEmpty()))
        clauses.append("AUTO_INCREMENT = "_L1 + QString::number(isNumber ? next : 0));

    const QString charset = edited.charset.trimmed();
    const QString collation = edited.collation.trimmed();
    // The loaded set goes through displayedCharset, so a table read as utf8mb3 and shown as utf8
    // counts as unchanged; the comparison is case-sensitive.
    const bool charsetChanged = charset != displayedCharset(loaded.charset);
    if (charsetChanged || collation != loaded.collation.trimmed()) {
        // At most one clause: both values give a CONVERT TO, which names both; one alone gives the
        // matching DEFAULT clause; neither gives none.
        if (!charset.isEmpty() && !collation.isEmpty())
            clauses.append("CONVERT TO CHARACTER SET "_L1 + charset + " COLLATE "_L1 + collation);
        else if (!charset.isEmpty())
            clauses.append("DEFAULT CHARACTER SET = "_L1 + charset);
        else if (!collation.isEmpty())
            clauses.append("DEFAULT COLLATE = "_L1 + collation);
    }
    return clauses;
}
