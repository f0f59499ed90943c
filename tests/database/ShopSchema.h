#pragma once

#include <QList>
#include <QString>

class ScratchDatabase;

// A small shop: thirteen InnoDB tables joined by foreign keys, with a self-reference (category
// tree), composite keys that are also foreign keys, and a table without relations.
namespace ShopSchema {

QList<QString> tableNames(); // in server order (by name)
int foreignKeyColumnPairs();
bool create(const ScratchDatabase &database);

} // namespace ShopSchema
