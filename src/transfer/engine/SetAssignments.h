#pragma once

#include "SqlQuoting.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// One assignment of a SET statement, as far as it bears on the session's sql_mode and on the
// user variables that may hold one.
struct SetAssignment
{
    enum class Target {
        SessionSqlMode, // sql_mode, @@sql_mode, @@SESSION.sql_mode, @@LOCAL.sql_mode
        UserVariable,   // @name
        Other,          // another variable, or the global sql_mode
        Unknown,        // a form not read here (a quoted name, for instance)
    };
    enum class Value {
        Text,           // one string literal
        SessionSqlMode, // @@sql_mode and its session forms
        UserVariable,   // @name
        Other,          // another single token: a number, a word such as DEFAULT
        Expression,     // more than one token, which may assign variables itself (@v := ...)
    };

    Target target = Target::Unknown;
    QByteArray variable; // Target::UserVariable: its name, without "@", in lower case
    Value value = Value::Other;
    // Value::Text: the string's contents, when they hold neither an escape nor a doubled quote
    // (Value::Other otherwise); Value::UserVariable: its name as `variable` gives names.
    QByteArray text;
};

// The assignments of a SET statement, in order, up to its first ";"; its strings and quoted names
// read under `quoting`. A SET STATEMENT ... FOR, whose values hold for that one statement only,
// and a statement that is not a SET give none.
QList<SetAssignment> setAssignments(QByteArrayView statement, SqlQuoting quoting);
