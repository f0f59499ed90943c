#pragma once

#include <QList>
#include <QString>

// The schema both ER diagram benchmarks work on: 60 tables with 120 foreign keys.
namespace ErDiagramSchema {

inline constexpr int tableCount = 60;
inline constexpr int foreignKeyCount = 120;

QString tableName(int index);
QList<QString> tableNames();
// The referenced tables of every table: each table after the first references one or two
// earlier ones, 120 references in all, so the layers run deep and wide.
QList<QList<int>> referencesOf();

} // namespace ErDiagramSchema
