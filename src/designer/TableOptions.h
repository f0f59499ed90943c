#pragma once

#include <QHash>
#include <QList>
#include <QString>

class BridgeSession;
struct QueryResult;

// The table options the Options page edits, as loaded or as the page holds them.
struct TableOptions
{
    QString engine;
    QString charset;
    QString collation;
    QString autoIncrement; // the next AUTO_INCREMENT value; empty when the server reports none

    bool operator==(const TableOptions &other) const = default;
};

// The character sets the page always offers, and the built-in default collation of one (used
// where the server's own list is not known).
QList<QString> commonTableCharsets();
QString defaultCollationForCharset(const QString &charset);
// utf8mb3 is shown, and compared, under its older name utf8.
QString displayedCharset(const QString &charset);

// The collations the server has, per character set.
class CollationCatalog
{
public:
    void add(const QString &charset, const QString &collation, bool isDefault);
    bool isEmpty() const { return m_collations.isEmpty(); }
    // The collations of `charset` (utf8 also lists those of utf8mb3) in ascending order, none
    // for a character set the server lacks. While the server's list is not known: the built-in
    // default collation and a few common ones that MariaDB and MySQL both have.
    QList<QString> collationsOf(const QString &charset) const;
    // The server's default collation of `charset`, else the built-in one.
    QString defaultCollationOf(const QString &charset) const;

private:
    QHash<QString, QList<QString>> m_collations; // by character set, lower case
    QHash<QString, QString> m_defaults;
};

QString tableOptionsQuery(const QString &database, const QString &table);

// The options of a table and the server's collations, or why the options could not be read.
struct [[nodiscard]] OptionsLoad
{
    TableOptions options;
    CollationCatalog collations;
    QString error; // empty when the options were read

    bool ok() const { return error.isEmpty(); }
};
OptionsLoad readTableOptions(const QueryResult &options);
// Reads the options and the collations on a held connection (see DatabaseBridge::runExclusive).
// A failed collation list leaves the catalog empty and is no error.
OptionsLoad loadTableOptions(BridgeSession &session, const QString &database, const QString &table);

// The ALTER TABLE clauses that turn `loaded` into `edited`: ENGINE, AUTO_INCREMENT and a change
// of character set or collation; none for an unchanged option.
QList<QString> optionClauses(const TableOptions &loaded, const TableOptions &edited);
