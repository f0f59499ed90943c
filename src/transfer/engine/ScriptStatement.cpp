#include "ScriptStatement.h"

#include "SqlTextHelpers.h"

#include <QList>
#include <QString>

using namespace Qt::StringLiterals;

namespace {

// Enough of a statement to read its first words, even behind a long executable comment opening.
constexpr qsizetype kHeadBytes = 256;

QList<QString> firstWords(const QString &text, int count)
{
    QList<QString> words;
    for (const SqlToken &token : tokenizeSql(text)) {
        if (token.kind != SqlToken::Kind::Word)
            break;
        words.append(text.mid(token.start, token.length).toUpper());
        if (words.size() == count)
            break;
    }
    return words;
}

// Statements that read or change rows, or only the session, inside the transaction: the server
// commits before every other statement.
bool runsInsideTransaction(const QList<QString> &words, const QString &text)
{
    static const QList<QString> plain = {
        u"INSERT"_s,  u"UPDATE"_s,  u"DELETE"_s,    u"REPLACE"_s, u"SELECT"_s,   u"DO"_s,
        u"WITH"_s,    u"VALUES"_s,  u"TABLE"_s,     u"SHOW"_s,    u"DESCRIBE"_s, u"DESC"_s,
        u"EXPLAIN"_s, u"HANDLER"_s, u"SAVEPOINT"_s, u"RELEASE"_s, u"PREPARE"_s,  u"DEALLOCATE"_s};
    const QString first = words.value(0);
    if (plain.contains(first))
        return true;
    if (first == "SET"_L1)
        return !text.contains("autocommit"_L1, Qt::CaseInsensitive);
    if (first == "LOAD"_L1)
        return words.value(1) == "DATA"_L1 || words.value(1) == "XML"_L1;
    if (first == "CREATE"_L1 || first == "DROP"_L1)
        return words.value(1) == "TEMPORARY"_L1;
    return false;
}

} // namespace

ScriptStatement ScriptStatement::classify(QByteArrayView statement)
{
    const QString head = QString::fromUtf8(statement.first(qMin(statement.size(), kHeadBytes)));
    const QList<QString> words = firstWords(head, 2);
    const QString first = words.value(0);
    ScriptStatement traits;
    if (first == "SET"_L1) {
        // A SET is short: the whole of it is read for the variable it sets.
        const QString text = QString::fromUtf8(statement);
        if (isSkippableDumpTuningStatement(text))
            traits.skip = Skip::TuningSetting;
        traits.commitsImplicitly = !runsInsideTransaction(words, text);
        return traits;
    }
    if (isSkippableDumpDatabaseSwitchStatement(head))
        traits.skip = isDatabaseDropStatement(head) ? Skip::DatabaseDrop : Skip::DatabaseSwitch;
    traits.travelsAlone = first == "CALL"_L1 || first == "EXECUTE"_L1 ||
                          (first == "BEGIN"_L1 && words.value(1) == "NOT"_L1);
    traits.commitsImplicitly = !runsInsideTransaction(words, head);
    return traits;
}
