/*
 * Fills a flat completion model. setTables rebuilds it from scratch with the fixed words and table
 * names, while addColumns only appends, so columns added earlier are dropped at the next
 * setTables. Both lookups go through every row, so their cost is linear in the model's size.
 */
#include "QueryCompletion.h"

#include <QStandardItemModel>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace QueryCompletion {

const QList<QString> &fixedWords()
{
    static const QList<QString> words = {
        u"SELECT"_s, u"FROM"_s,   u"WHERE"_s,    u"INSERT"_s,   u"UPDATE"_s, u"DELETE"_s,
        u"DROP"_s,   u"CREATE"_s, u"TABLE"_s,    u"DATABASE"_s, u"INDEX"_s,  u"ALTER"_s,
        u"JOIN"_s,   u"LEFT"_s,   u"RIGHT"_s,    u"INNER"_s,    u"OUTER"_s,  u"ON"_s,
        u"AND"_s,    u"OR"_s,     u"NOT"_s,      u"NULL"_s,     u"ORDER"_s,  u"BY"_s,
        u"GROUP"_s,  u"LIMIT"_s,  u"HAVING"_s,   u"UNION"_s,    u"VALUES"_s, u"SET"_s,
        u"INTO"_s,   u"AS"_s,     u"DISTINCT"_s, u"LIKE"_s,     u"COUNT"_s,  u"SUM"_s,
        u"AVG"_s,    u"MIN"_s,    u"MAX"_s,      u"CONCAT"_s,   u"IFNULL"_s, u"COALESCE"_s,
        u"NOW"_s,    u"DATE"_s};
    return words;
}

void setTables(QStandardItemModel *model, const QList<QString> &tables)
{
    QList<QString> words = fixedWords() + tables;
    // stable_sort keeps words that are equal apart from case in input order, so a table named
    // "select" stays after the fixed word SELECT; duplicates are kept.
    std::stable_sort(words.begin(), words.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    model->clear();
    for (const QString &word : std::as_const(words))
        model->appendRow(new QStandardItem(word));
}

bool hasEntry(const QStandardItemModel *model, const QString &text)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row)->text().compare(text, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void addColumns(QStandardItemModel *model, const QList<QString> &columns)
{
    for (const QString &column : columns) {
        // This match is exact and case-sensitive, unlike hasEntry: a column "Date" is still added
        // next to the fixed word DATE.
        if (!model->findItems(column, Qt::MatchFixedString | Qt::MatchCaseSensitive).isEmpty())
            continue;
        auto *item = new QStandardItem(column);
        item->setData(u"column"_s, Qt::UserRole);
        model->appendRow(item);
    }
}

} // namespace QueryCompletion
