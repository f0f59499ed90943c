#include "StoredKeys.h"

#include "BridgeSession.h"
#include "SqlTextHelpers.h"

#include <QStringList>

namespace {

// In the table's database, where the user may create tables; a temporary table of the user's
// own of this name makes the CREATE fail, and then the keys are not read.
const QString kSentKeys = QStringLiteral("vadrel_sent_keys");

// The copy's columns: `n` numbers the rows sent, `k1`, `k2`, ... hold the key columns.
QString copyColumn(qsizetype keyColumn)
{
    return quoteName(QStringLiteral("k%1").arg(keyColumn + 1));
}

QString createCopy(const QString &copy, const QString &table, const QList<QString> &keyColumns)
{
    QStringList items{QStringLiteral("0 AS `n`")};
    for (qsizetype i = 0; i < keyColumns.size(); ++i)
        items.append(quoteName(keyColumns[i]) + QStringLiteral(" AS ") + copyColumn(i));
    // The columns of the select list keep their types, character sets and collations.
    return QStringLiteral("CREATE TEMPORARY TABLE %1 SELECT %2 FROM %3 LIMIT 0")
        .arg(copy, items.join(QStringLiteral(", ")), table);
}

QString readBack(const QString &copy, const QString &table, const QList<QString> &keyColumns)
{
    QStringList stored{QStringLiteral("`sent`.`n`")};
    QStringList same;
    for (qsizetype i = 0; i < keyColumns.size(); ++i) {
        const QString column = QStringLiteral("`kept`.") + quoteName(keyColumns[i]);
        stored.append(column);
        same.append(column + QStringLiteral(" = `sent`.") + copyColumn(i));
    }
    return QStringLiteral("SELECT %1 FROM %2 AS `sent` JOIN %3 AS `kept` ON %4")
        .arg(stored.join(QStringLiteral(", ")), copy, table, same.join(QStringLiteral(" AND ")));
}

} // namespace

QMap<int, QList<QVariant>> readStoredKeys(BridgeSession &session, const QString &database,
                                          const QString &table, const QMap<int, RowKey> &sentKeys)
{
    QMap<int, QList<QVariant>> stored;
    if (sentKeys.isEmpty())
        return stored;
    QList<QString> keyColumns;
    for (const auto &[column, value] : sentKeys.first())
        keyColumns.append(column);
    const QString copy = quoteTable(database, kSentKeys);
    const QString target = quoteTable(database, table);
    if (!session.update(createCopy(copy, target, keyColumns)).ok())
        return stored;
    const QString tuple =
        QStringLiteral("(?%1)").arg(QStringLiteral(", ?").repeated(keyColumns.size()));
    QStringList tuples;
    QList<QVariant> values;
    for (auto row = sentKeys.constBegin(); row != sentKeys.constEnd(); ++row) {
        values.append(row.key());
        for (const auto &[column, value] : *row)
            values.append(value);
        tuples.append(tuple);
    }
    const StatusResult inserted = session.update(
        QStringLiteral("INSERT INTO %1 VALUES %2").arg(copy, tuples.join(QStringLiteral(", "))),
        values);
    if (inserted.ok()) {
        const QueryResult read = session.query(readBack(copy, target, keyColumns));
        for (const QList<QVariant> &row : read.rows)
            stored.insert(row.value(0).toInt(), row.mid(1));
    }
    (void)session.update(QStringLiteral("DROP TEMPORARY TABLE ") + copy);
    return stored;
}
