#pragma once

#include <QList>
#include <QString>

class QStandardItemModel;

// The words a query tab's editor completes: fixed SQL words, the tables of the tab's database
// and the columns of tables the user has just completed. One entry per row of column 0; a
// column's entry carries "column" under Qt::UserRole, which the editor inserts as a quoted
// name.
namespace QueryCompletion {

const QList<QString> &fixedWords();
// Replaces every entry by the fixed words and the tables, sorted without regard to case.
void setTables(QStandardItemModel *model, const QList<QString> &tables);
// Whether an entry (of any kind) has this text, ignoring case.
bool hasEntry(const QStandardItemModel *model, const QString &text);
// Appends the columns that have no entry of exactly their text yet.
void addColumns(QStandardItemModel *model, const QList<QString> &columns);

} // namespace QueryCompletion
