#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

// How the designer finds and rewrites the columns that constraints name when columns are
// dropped or renamed. Plain text functions: no widget, no server.
//
// A field list is the text form of the columns of an index or a foreign key, entries separated
// by ",": «`customer_id`, `title`(20) DESC». A quoted entry names the column between its first
// and last backtick (a doubled backtick inside stands for one) and keeps what follows as its
// tail; an unquoted entry («id DESC», as a user may type it) names the text before its first
// blank. A check expression mentions a column only in its quoted form «`price`».
//
// Dropped columns and name changes (server name to new name) come from the Fields page.

// The entries of a field list, trimmed, empty ones left out. A comma between backticks belongs
// to the name.
QList<QString> splitFieldList(const QString &fields);
QList<QString> parseFieldColumns(const QString &fields);
// True when an entry of the list names one of `columns` (exact, case-sensitive).
bool fieldsReferenceAny(const QString &fields, const QSet<QString> &columns);
// The list with every name quoted and renamed, entries joined by ", "; empty when an entry
// names a dropped column (the whole constraint goes). A list that names no renamed column
// comes back as the pages load it, so an untouched constraint compares equal.
QString rewriteConstraintFields(const QString &fields, const QMap<QString, QString> &nameChanges,
                                const QSet<QString> &droppedColumns);

// The expression without one outer pair of parentheses, as the Checks page shows it.
QString displayCheckExpression(const QString &expression);
// The expression in parentheses, as an ADD CONSTRAINT ... CHECK clause needs it.
QString formatCheckExpression(const QString &expression);
// True when the expression mentions one of `columns` in backticks (letter case ignored, as
// the server ignores it for column names).
bool expressionReferencesAny(const QString &expression, const QSet<QString> &columns);
// The expression with every quoted old name replaced by its new name, each occurrence once
// (so swapping two names works); empty when it mentions a dropped column.
QString rewriteCheckExpression(const QString &expression, const QMap<QString, QString> &nameChanges,
                               const QSet<QString> &droppedColumns);
