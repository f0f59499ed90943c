#pragma once

#include <QList>
#include <QString>

// What one page of the designer contributes to saving the design: clauses of the statement
// ALTER TABLE `database`.`table` that the save builds from every page, taken from comparing the
// page's rows with what was last loaded. A page the user did not touch gives no clause.
//
// The save runs, in order:
//   1. when not empty, ALTER TABLE ... separateDrops (one statement of their own);
//   2. ALTER TABLE ... with the drops of the Foreign Keys, Indexes and Checks pages, then the
//      column clauses, then the adds of the Indexes, Foreign Keys and Checks pages;
//   3. when the statement of step 2 fails after step 1 succeeded, ALTER TABLE ... restores,
//      which puts back what step 1 removed, as it was loaded.
struct DesignClauses
{
    // Drops that the server does not accept in the same statement as an add of the same name
    // (MariaDB refuses to drop and add a foreign key of one name in one ALTER TABLE).
    QList<QString> separateDrops;
    // Adds that re-create, as loaded, what separateDrops removes.
    QList<QString> restores;
    // Clauses of the main statement: drops go before the column clauses, adds after them.
    QList<QString> drops;
    QList<QString> adds;
    // What each of restores puts back, named for the user: "the foreign key `fk`".
    QList<QString> restored;

    bool isEmpty() const
    {
        return separateDrops.isEmpty() && restores.isEmpty() && drops.isEmpty() && adds.isEmpty();
    }
    bool operator==(const DesignClauses &other) const = default;
};
