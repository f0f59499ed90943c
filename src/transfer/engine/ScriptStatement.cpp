#include "ScriptStatement.h"

#include "SqlTextHelpers.h"

#include <QList>
#include <QString>

using namespace Qt::StringLiterals;

namespace {

// Statements other than SET that read or change rows inside the transaction: the server commits
// before every other statement.
bool runsInsideTransaction(const QList<QString> &words)
{
    static const QList<QString> plain = {
        u"INSERT"_s,  u"UPDATE"_s,  u"DELETE"_s,    u"REPLACE"_s, u"SELECT"_s,   u"DO"_s,
        u"WITH"_s,    u"VALUES"_s,  u"TABLE"_s,     u"SHOW"_s,    u"DESCRIBE"_s, u"DESC"_s,
        u"EXPLAIN"_s, u"HANDLER"_s, u"SAVEPOINT"_s, u"RELEASE"_s, u"PREPARE"_s,  u"DEALLOCATE"_s};
    const QString first = words.value(0);
    if (plain.contains(first))
        return true;
    if (first == "LOAD"_L1)
        return words.value(1) == "DATA"_L1 || words.value(1) == "XML"_L1;
    if (first == "CREATE"_L1 || first == "DROP"_L1)
        return words.value(1) == "TEMPORARY"_L1;
    return false;
}

} // namespace

ScriptStatement ScriptStatement::classify(QByteArrayView statement)
{
    // Read however far into the statement they stand: blanks and comments may come first.
    const QList<QString> words = databaseSwitchWords(statement);
    const QString first = words.value(0);
    ScriptStatement traits;
    if (first == "SET"_L1) {
        // A SET is short: the whole of it is read for the variable it sets. Only a SET of
        // autocommit ends the transaction.
        const QString text = QString::fromUtf8(statement);
        if (isSkippableDumpTuningStatement(text))
            traits.skip = Skip::TuningSetting;
        traits.commitsImplicitly = text.contains("autocommit"_L1, Qt::CaseInsensitive);
        return traits;
    }
    traits.commitsImplicitly = !runsInsideTransaction(words);
    if (leadingWordsActOnDatabase(words))
        traits.skip = leadingWordsDropDatabase(words) ? Skip::DatabaseDrop : Skip::DatabaseSwitch;
    traits.travelsAlone = first == "CALL"_L1 || first == "EXECUTE"_L1 ||
                          (first == "BEGIN"_L1 && words.value(1) == "NOT"_L1);
    return traits;
}
