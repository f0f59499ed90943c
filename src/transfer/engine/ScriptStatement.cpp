#include "ScriptStatement.h"

#include "LocalInfileName.h"
#include "SetAssignments.h"
#include "SqlLexer.h"
#include "SqlTextHelpers.h"

#include <QList>
#include <QString>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Lexer = BasicSqlLexer<char>;

template <bool DoubleBytes> bool holdsSemicolonReading(const Lexer &lexer)
{
    qsizetype pos = 0;
    while (pos < lexer.size()) {
        const char c = lexer.at(pos);
        if (c == ';')
            return true;
        if (c == '\'' || c == '"' || c == '`')
            pos = lexer.endOfQuoted(pos);
        else if ((c == '-' || c == '#') && lexer.startsLineComment(pos))
            pos = lexer.endOfLine(pos);
        else if (c == '/' && lexer.startsPlainBlockComment(pos))
            pos = lexer.endOfBlockComment(pos + 2);
        else if constexpr (DoubleBytes)
            pos = lexer.characterEnd(pos);
        else
            ++pos;
    }
    return false;
}

// Whether the server may read more than one statement in the text: it holds a ";" outside
// strings, quoted names and comments (the text of an executable comment counts, since the
// server runs it).
bool holdsSemicolon(QByteArrayView statement, SqlQuoting quoting)
{
    if (!statement.contains(';'))
        return false;
    const Lexer lexer(statement, quoting);
    // Text without double-byte characters is read byte by byte, as fast as can be.
    return lexer.readsDoubleBytes() ? holdsSemicolonReading<true>(lexer)
                                    : holdsSemicolonReading<false>(lexer);
}

// Whether every server the program works with runs an executable comment that starts at
// `pos` ("/*!" or "/*M!", `prefix` characters long): one without a version, or with a version of
// five digits below 50700. MariaDB takes the five-digit versions from 50700 on for MySQL's and
// runs none of them; a six-digit version, or a MariaDB-only comment with a version, depends on
// the server's own.
bool surelyRuns(const Lexer &lexer, qsizetype pos, int prefix)
{
    qsizetype end = pos + prefix;
    while (end < lexer.size() && lexer.at(end) >= '0' && lexer.at(end) <= '9')
        ++end;
    const qsizetype digits = end - pos - prefix;
    if (digits < 5)
        return true; // no version: the digits, if any, are the comment's text
    if (prefix != 3 || digits != 5)
        return false;
    const QByteArrayView version(lexer.data() + pos + prefix, 5);
    return version.toInt() < 50700;
}

// What the executable comments of a statement are: whether it holds any that the server may not
// run, and whether it holds anything else that the server runs.
struct ExecutableComments
{
    bool mayNotRun = false;
    bool onlyComments = true; // nothing but blanks and comments, executable ones included
    bool anySurelyRuns = false;
};

// With `untilText`, the reading stops at the first text that is not in a comment.
ExecutableComments readExecutableComments(QByteArrayView statement, SqlQuoting quoting,
                                          bool untilText)
{
    ExecutableComments found;
    const Lexer lexer(statement, quoting);
    qsizetype pos = 0;
    while (pos < lexer.size() && (found.onlyComments || !untilText)) {
        const char c = lexer.at(pos);
        if (Lexer::isBlank(c)) {
            ++pos;
        } else if (c == '\'' || c == '"' || c == '`') {
            found.onlyComments = false;
            pos = lexer.endOfQuoted(pos);
        } else if ((c == '-' || c == '#') && lexer.startsLineComment(pos)) {
            pos = lexer.endOfLine(pos);
        } else if (const int prefix = lexer.executableCommentPrefix(pos); prefix > 0) {
            const bool runs = surelyRuns(lexer, pos, prefix);
            found.mayNotRun = found.mayNotRun || !runs;
            found.anySurelyRuns = found.anySurelyRuns || runs;
            pos = lexer.endOfExecutableComment(pos + prefix);
        } else if (c == '/' && lexer.startsPlainBlockComment(pos)) {
            pos = lexer.endOfBlockComment(pos + 2);
        } else {
            found.onlyComments = false;
            pos = lexer.characterEnd(pos);
        }
    }
    return found;
}

// SAVEPOINT name, ROLLBACK [WORK] TO [SAVEPOINT] name, RELEASE SAVEPOINT name.
void noteSavepoint(const QList<QString> &words, ScriptStatement &traits)
{
    using Savepoint = ScriptStatement::Savepoint;
    const QString first = words.value(0);
    qsizetype name = -1;
    if (first == "SAVEPOINT"_L1) {
        traits.savepointAction = Savepoint::Set;
        name = 1;
    } else if (first == "RELEASE"_L1 && words.value(1) == "SAVEPOINT"_L1) {
        traits.savepointAction = Savepoint::Release;
        name = 2;
    } else if (first == "ROLLBACK"_L1 && words.contains(u"TO"_s)) {
        traits.savepointAction = Savepoint::RollBackTo;
        name = words.indexOf(u"TO"_s) + 1;
        // SAVEPOINT is optional before the name (a savepoint of that name reads as unknown).
        if (words.value(name) == "SAVEPOINT"_L1)
            ++name;
    }
    traits.savepoint = words.value(name);
}

} // namespace

ScriptStatement ScriptStatement::classify(QByteArrayView statement, SqlQuoting quoting)
{
    // Read however far into the statement they stand: blanks and comments may come first.
    const QList<QString> words = databaseSwitchWords(statement);
    const QString first = words.value(0);
    ScriptStatement traits;
    // What the server reads after the first ";" is unknown here: it may commit, too.
    const bool several = holdsSemicolon(statement, quoting);
    traits.severalStatements = several;
    // Only a LOAD, or a text of several statements, may hold one: a file's long INSERT
    // statements are not read once more for it.
    traits.loadsLocalFile =
        (first == "LOAD"_L1 || several) && !localInfileNames(statement, quoting).isEmpty();
    traits.travelsAlone = several || traits.loadsLocalFile;
    traits.isSet = first == "SET"_L1;
    // Executable comments matter where the statement is one, or starts with one: the server may
    // find nothing to run in it, and a SET in one may not happen. A SET is short: the whole of
    // it is read.
    if (traits.isSet || statement.startsWith("/*")) {
        const ExecutableComments comments =
            readExecutableComments(statement, quoting, !traits.isSet);
        traits.mayBeForNewerServers = comments.mayNotRun;
        traits.mayBeNothingToRun = comments.onlyComments && !comments.anySurelyRuns;
        traits.travelsAlone = traits.travelsAlone || traits.mayBeNothingToRun;
    }
    if (traits.isSet) {
        // SET STATEMENT ... FOR runs the statement after its FOR, which may be a CALL.
        const bool forOneStatement = words.value(1) == "STATEMENT"_L1;
        traits.travelsAlone = traits.travelsAlone || forOneStatement;
        traits.runsHiddenStatements = several || forOneStatement;
        traits.mayMisreportMode = several || forOneStatement;
        // Only a SET of autocommit ends the transaction.
        const QString text = QString::fromUtf8(statement);
        if (isSkippableDumpTuningStatement(text))
            traits.skip = Skip::TuningSetting;
        traits.commitsImplicitly = several || text.contains("autocommit"_L1, Qt::CaseInsensitive);
        if (text.contains("sql_mode"_L1, Qt::CaseInsensitive)) {
            const QList<SetAssignment> assignments = setAssignments(statement, quoting);
            const auto any = [&assignments](SetAssignment::Target target) {
                return std::any_of(assignments.cbegin(), assignments.cend(),
                                   [target](const SetAssignment &a) { return a.target == target; });
            };
            traits.setsSqlMode = any(SetAssignment::Target::SessionSqlMode);
            traits.mayMisreportMode = traits.mayMisreportMode || traits.mayBeForNewerServers ||
                                      any(SetAssignment::Target::Unknown);
        }
        return traits;
    }
    traits.commitsImplicitly = several || !leadingWordsStayInTransaction(words);
    if (leadingWordsActOnDatabase(words))
        traits.skip = leadingWordsDropDatabase(words) ? Skip::DatabaseDrop : Skip::DatabaseSwitch;
    traits.rollsBack = first == "ROLLBACK"_L1 && !words.contains(u"TO"_s);
    if (!several)
        noteSavepoint(words, traits);
    traits.startsTransaction = (first == "START"_L1 && words.value(1) == "TRANSACTION"_L1) ||
                               (first == "BEGIN"_L1 && words.value(1) != "NOT"_L1 && !several);
    traits.commits = first == "COMMIT"_L1 && !several;
    const bool runsStoredCode = first == "CALL"_L1 || first == "EXECUTE"_L1 ||
                                (first == "BEGIN"_L1 && words.value(1) == "NOT"_L1);
    // A stored program's body is stored, not run.
    traits.runsHiddenStatements =
        runsStoredCode || (several && first != "CREATE"_L1 && first != "ALTER"_L1);
    traits.travelsAlone = traits.travelsAlone || runsStoredCode;
    traits.mayMisreportMode = several || runsStoredCode;
    traits.writesRows = !several && (first == "INSERT"_L1 || first == "REPLACE"_L1);
    return traits;
}
