#pragma once

#include "SqlQuoting.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// One assignment of a SET statement, as far as it bears on how the session reads text: its
// sql_mode and its client character set.
struct SetAssignment
{
    enum class Target {
        SessionSqlMode, // sql_mode, @@sql_mode, @@SESSION.sql_mode, @@LOCAL.sql_mode
        // character_set_client (also as @@, @@SESSION. or @@LOCAL.), NAMES, CHARACTER SET, CHARSET
        ClientCharset,
        Other,   // a user variable, another variable, or a global one
        Unknown, // a form not read here (a quoted name, for instance)
    };
    enum class Value {
        // One string literal; for the client character set, also a name (NAMES sjis), which
        // COLLATE and a collation may follow.
        Text,
        Other, // anything else: a variable, a word such as DEFAULT, an expression
    };

    Target target = Target::Unknown;
    Value value = Value::Other;
    // Value::Text: the string's contents, when they hold neither an escape nor a doubled quote
    // (Value::Other otherwise), or the name.
    QByteArray text;
};

// The assignments of a SET statement, in order, up to its first ";"; its strings and quoted names
// read under `quoting`. A SET STATEMENT ... FOR, whose values hold for that one statement only,
// and a statement that is not a SET give none.
QList<SetAssignment> setAssignments(QByteArrayView statement, SqlQuoting quoting);
