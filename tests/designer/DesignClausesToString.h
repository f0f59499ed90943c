/*
 * Lets QCOMPARE print a DesignClauses on failure, showing each of its five lists in brackets
 * joined by " | ", as in [DROP PRIMARY KEY | DROP COLUMN `b`].
 */
#pragma once

#include "DesignClauses.h"

#include <QTest>

// Prints a page's clauses in failure messages.
inline char *toString(const DesignClauses &c)
{
    const auto list = [](const QList<QString> &clauses) {
        return u'[' + clauses.join(QLatin1String(" | ")) + u']';
    };
    return QTest::toString(QStringLiteral("{separate %1, restores %2 (%3), drops %4, adds %5}")
                               .arg(list(c.separateDrops), list(c.restores), list(c.restored),
                                    list(c.drops), list(c.adds)));
}
