/*
 * Test helpers for ColumnDefinition. toString lets QCOMPARE print a whole column record when a
 * comparison fails, and gridPart cuts a record down to the fields the grid keeps, so that grid
 * results compare only on those fields.
 */
#pragma once

#include "ColumnDefinition.h"

#include <QTest>

// Prints a column record in failure messages.
inline char *toString(const ColumnDefinition &c)
{
    // Returns the suffix when the flag is set and an empty view otherwise. An unsigned, not-null
    // column thus prints " unsigned not-null" in the %6 to %12 run.
    const auto flag = [](bool on, const char *name) {
        return on ? QLatin1StringView(name) : QLatin1StringView();
    };
    // QTest::toString returns a new[]-allocated copy, which QTest frees after printing the
    // failure.
    return QTest::toString(
        QStringLiteral("{server %1, name %2, %3(%4) dec %5%6%7%8%9%10%11%12, default [%13] sql "
                       "[%14], comment [%15], charset %16 %17, on update %18, generated [%19]%20, "
                       "check [%21], srid [%22]}")
            .arg(c.serverName, c.name, c.type, c.length, c.decimals,
                 flag(c.isUnsigned, " unsigned"), flag(c.zerofill, " zerofill"),
                 flag(c.notNull, " not-null"), flag(c.isVirtual, " virtual"),
                 flag(c.primaryKey, " key"), flag(c.autoIncrement, " ai"),
                 flag(c.invisible, " invisible"), c.defaultValue, c.defaultSql, c.comment,
                 c.characterSet, c.collation, c.onUpdate, c.generationExpression,
                 flag(c.storedGenerated, " stored"), c.columnCheck, c.srid));
}

// The part of a record the grid shows (what FieldsGrid::readRow gives back).
inline ColumnDefinition gridPart(ColumnDefinition c)
{
    // Each listed field is reset to a default-constructed record's value, and every other field is
    // kept as given.
    const ColumnDefinition blank;
    c.defaultSql = blank.defaultSql;
    c.characterSet = blank.characterSet;
    c.collation = blank.collation;
    c.onUpdate = blank.onUpdate;
    c.generationExpression = blank.generationExpression;
    c.storedGenerated = blank.storedGenerated;
    c.invisible = blank.invisible;
    c.columnCheck = blank.columnCheck;
    c.srid = blank.srid;
    return c;
}
