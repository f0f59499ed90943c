/*
 * Builds the fixed table names and foreign-key graph of the diagram schema, deterministically, so
 * that every run creates the same schema.
 */
#include "ErDiagramSchema.h"

using namespace Qt::StringLiterals;

namespace ErDiagramSchema {

QString tableName(int index)
{
    // Pads the index to two digits with zeros: 7 gives "erd_07".
    return u"erd_%1"_s.arg(index, 2, 10, QLatin1Char('0'));
}

QList<QString> tableNames()
{
    QList<QString> names;
    for (int i = 0; i < tableCount; ++i)
        names.append(tableName(i));
    return names;
}

QList<QList<int>> referencesOf()
{
    QList<QList<int>> references(tableCount);
    int count = 0;
    quint32 seed = 15;
    // Each table links to its predecessor, and sometimes also to an earlier table picked by a
    // linear congruential step from the fixed seed 15. The seed makes the picks the same on every
    // run.
    for (int i = 1; i < tableCount && count < foreignKeyCount; ++i) {
        references[i].append(i - 1);
        ++count;
        seed = seed * 1103515245u + 12345u;
        const int other = int((seed >> 8) % quint32(i));
        if (other != i - 1) {
            references[i].append(other);
            ++count;
        }
    }
    // Working backwards from the last table, this adds each table's first unreferenced earlier
    // table until the total reaches foreignKeyCount.
    for (int i = tableCount - 1; count < foreignKeyCount; --i) {
        for (int j = 0; j < i && count < foreignKeyCount; ++j) {
            if (!references[i].contains(j)) {
                references[i].append(j);
                ++count;
                break;
            }
        }
    }
    return references;
}

} // namespace ErDiagramSchema
