#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The character sets a new database can be created with, each with the collations offered for
// it; the first collation is the one chosen with the character set. The lists are fixed: the
// server is not asked.
struct NewDatabaseCharset
{
    QString name;
    QStringList collations;
};

const QList<NewDatabaseCharset> &newDatabaseCharsets();
// The collations of `charset` (exact, case-sensitive name); none for any other text.
QStringList newDatabaseCollations(const QString &charset);
// Whether the statement may name this character set and collation: both from the fixed lists,
// the collation one of the character set's. An empty collation goes with an offered character
// set, and both empty say nothing about either.
bool isOfferedCharsetChoice(const QString &charset, const QString &collation);

enum class StatementLayout {
    Lines,  // one clause per line, closed by ";"
    OneLine // clauses joined by blanks, no terminator
};

// CREATE DATABASE for `name` as given (callers trim it), the name escaped between backticks,
// with a CHARACTER SET and a COLLATE clause for each part that is not empty. The character set
// and collation go into the text as they are: callers check them with isOfferedCharsetChoice.
QString newDatabaseStatement(const QString &name, const QString &charset, const QString &collation,
                             StatementLayout layout);
// The statement as the dialogs preview it: the typed name trimmed, "database_name" standing in
// for a blank one, in the Lines layout.
QString newDatabasePreview(const QString &typedName, const QString &charset,
                           const QString &collation);
