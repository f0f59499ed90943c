#pragma once

#include "ImportTuple.h"

#include <QList>
#include <QString>

struct QueryResult;

// A column of the import's target table, as DESCRIBE lists it.
struct ImportTargetColumn
{
    QString name;
    QString type;           // "int(11)", "varbinary(16)", ...
    bool generated = false; // computed by the server, which refuses a value for it

    ImportColumnKind kind() const { return importColumnKindForType(type); }
};

// "DESCRIBE `db`.`table`", both names escaped.
QString describeTableStatement(const QString &database, const QString &table);
// The columns of a DESCRIBE result in table order: every row with at least 6 cells. None for
// a failed or empty result.
QList<ImportTargetColumn> targetColumnsFromDescribe(const QueryResult &result);

// The target column the mapping step chooses for a source column by itself: the first that is
// not generated and whose name equals the source's, or equals it with its blanks simplified and
// each blank made an underscore, both ignoring letter case ("Order Date" finds order_date). -1
// when none does.
int matchTargetColumn(const QString &source, const QList<ImportTargetColumn> &targets);
// The target column a typed text names (ignoring letter case), as the target list writes it;
// empty when none does.
QString targetColumnForTypedText(const QString &typed, const QList<QString> &targets);
// The target column a mapping box names, whose entries are `targets`: the current entry
// (`entry`, -1 for none) while the box shows that entry's text, else what its text names
// (targetColumnForTypedText). A combo box keeps its entry while its text is edited, so the text
// decides: a box the user emptied names no column.
QString targetColumnForBox(int entry, const QString &text, const QList<QString> &targets);
