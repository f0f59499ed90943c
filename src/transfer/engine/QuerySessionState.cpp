#include "QuerySessionState.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// COERCIBILITY() of a number; a user variable that holds a string has 2.
constexpr int kNumericCoercibility = 5;
// The cells read for each variable: see variablesQuery.
constexpr int kCellsPerVariable = 5;

QuerySessionStateResult failed(const QString &error)
{
    QuerySessionStateResult result;
    result.error = error;
    return result;
}

QStringView tokenText(QStringView text, const SqlToken &token)
{
    return text.mid(token.start, token.length);
}

bool isName(const SqlToken &token)
{
    return token.kind == SqlToken::Kind::Word || token.kind == SqlToken::Kind::QuotedName;
}

bool isSymbol(const QList<SqlToken> &tokens, qsizetype i, QStringView text, char16_t symbol)
{
    return i >= 0 && i < tokens.size() && tokens[i].kind == SqlToken::Kind::Symbol &&
           text.at(tokens[i].start) == symbol;
}

bool isWord(const QList<SqlToken> &tokens, qsizetype i, QStringView text, QStringView word)
{
    return i >= 0 && i < tokens.size() && tokens[i].kind == SqlToken::Kind::Word &&
           tokenText(text, tokens[i]).compare(word, Qt::CaseInsensitive) == 0;
}

// The names `query` may read tables by, as it spells them, each once: every name, with the name
// after it where a dot joins them (`db`.`t`). A table can stand in more places than after FROM
// or JOIN ({ OJ t }, behind a comment that the server skips), so no name is left out for where
// it stands; only a name after AS is an alias, and a name before a dot qualifies what follows
// (a table it names is read, and looked up, where it stands alone). A name that is no table (a
// keyword, a column, a function) costs one refused lookup.
QList<QString> tableNameSpellings(const QString &query, const QList<SqlToken> &tokens)
{
    QList<QString> spellings;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!isName(tokens[i]) || isSymbol(tokens, i - 1, query, u'.') ||
            isWord(tokens, i - 1, query, u"AS"))
            continue;
        qsizetype last = i;
        if (isSymbol(tokens, i + 1, query, u'.')) {
            if (i + 2 >= tokens.size() || !isName(tokens[i + 2]))
                continue; // t.*
            last = i + 2;
        }
        const qsizetype start = tokens[i].start;
        const QString spelling = query.mid(start, tokens[last].start + tokens[last].length - start);
        if (!spellings.contains(spelling))
            spellings.append(spelling);
    }
    return spellings;
}

// The user variables `query` names, as it spells them, each once: @name, and @ right before a
// quoted name ('a b', "a b" or `a b`). System variables (@@name) are the server's.
QList<QString> variableSpellings(const QString &query, const QList<SqlToken> &tokens)
{
    QList<QString> spellings;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken &token = tokens[i];
        if (token.kind != SqlToken::Kind::Variable)
            continue;
        const QStringView text = tokenText(query, token);
        QString spelling;
        if (text.size() > 1 && !text.sliced(1).contains(u'@')) {
            spelling = text.toString();
        } else if (text.size() == 1 && i + 1 < tokens.size() &&
                   tokens[i + 1].start == token.start + 1 &&
                   (tokens[i + 1].kind == SqlToken::Kind::String ||
                    tokens[i + 1].kind == SqlToken::Kind::QuotedName)) {
            spelling = query.mid(token.start, 1 + tokens[i + 1].length);
        }
        if (!spelling.isEmpty() && !spellings.contains(spelling))
            spellings.append(spelling);
    }
    return spellings;
}

// For each variable: its value, whether it is a number, and for a string its character set,
// collation and bytes.
QString variablesQuery(const QList<QString> &spellings)
{
    QStringList cells;
    for (const QString &variable : spellings)
        cells.append(u"%1, COERCIBILITY(%1), CHARSET(%1), COLLATION(%1), HEX(%1)"_s.arg(variable));
    return u"SELECT "_s + cells.join(u", "_s) + u" LIMIT 1"_s;
}

bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// A literal that gives a variable `value` with its type, read the same in every sql_mode: an
// integer stays an integer, a decimal a decimal, a double a double, and a string keeps its
// character set, collation and bytes. Empty for cells the server should never give.
QString variableLiteral(const QList<QVariant> &cells)
{
    const QVariant &value = cells[0];
    if (value.isNull())
        return u"NULL"_s;
    if (cells[1].toInt() == kNumericCoercibility) {
        switch (value.typeId()) {
        case QMetaType::LongLong:
            return toSqlLiteral(value);
        case QMetaType::ULongLong:
            return u"CAST(%1 AS UNSIGNED)"_s.arg(toSqlLiteral(value));
        case QMetaType::Double: {
            // Without an exponent the server reads a decimal.
            const QString digits = toSqlLiteral(value);
            return digits.contains(u'e') ? digits : digits + u"e0"_s;
        }
        default: {
            const QString decimal = value.toString();
            if (!matches(u"-?[0-9]+(\\.[0-9]*)?"_s, decimal))
                return QString();
            // A decimal without a fraction would read as an integer.
            return decimal.contains(u'.') ? decimal : decimal + u'.';
        }
        }
    }
    if (value.typeId() == QMetaType::QByteArray)
        return toSqlLiteral(value);
    const QString charset = cells[2].toString();
    const QString hex = cells[4].toString();
    if (!matches(u"[A-Za-z0-9_]+"_s, charset) || !matches(u"([0-9A-F]{2})*"_s, hex))
        return QString();
    return u"_%1 X'%2' COLLATE %3"_s.arg(charset, hex, quoteName(cells[3].toString()));
}

QString temporaryTableText(const QString &table)
{
    return u"%1 is a temporary table of the query tab's session; the export reads on a "
           "connection of its own, which cannot see it."_s.arg(quoteName(table));
}

QString unreadableSessionText(const QString &error)
{
    return u"Failed to read the query tab's session: "_s + error;
}

QString tabSessionMissingText()
{
    return u"The query has not run in the query tab in the connection's current session: run it "
           "in the tab first, then export its result."_s;
}

// The reads of a session that may be read, one unit kept to it. The reads that ask for one row
// say so: the session's own sql_select_limit may be 0.
QuerySessionStateResult readKeptSession(BridgeSession &session, const QString &database,
                                        const QString &query, const QueryTabRun &tab)
{
    if (!database.isEmpty()) {
        const QueryResult used = session.query(u"USE "_s + quoteName(database));
        if (!used.ok())
            return failed(unreadableSessionText(used.error));
    }
    const QueryResult modes =
        session.query(u"SELECT @@SESSION.sql_mode, @@SESSION.time_zone LIMIT 1"_s);
    if (!modes.ok())
        return failed(unreadableSessionText(modes.error));
    if (modes.rows.isEmpty() || modes.rows.first().size() < 2)
        return failed(unreadableSessionText(u"The server gave no values."_s));
    QuerySessionStateResult read;
    read.state.sqlMode = modes.rows.first().at(0).toString();
    read.state.timeZone = modes.rows.first().at(1).toString();

    const QList<SqlToken> tokens = tokenizeSql(query, SqlQuoting::fromSqlMode(read.state.sqlMode));
    for (const QString &table : tableNameSpellings(query, tokens)) {
        // A name that is no table (a column, an alias, a keyword) fails its lookup, which says
        // nothing.
        const QueryResult shown = session.queryAlone(u"SHOW CREATE TABLE "_s + table);
        if (!shown.ok() || shown.rows.isEmpty() || shown.rows.first().size() < 2)
            continue;
        if (shown.rows.first().at(1).toString().startsWith(u"CREATE TEMPORARY "_s))
            return failed(temporaryTableText(shown.rows.first().at(0).toString()));
    }

    SessionSettingsResult settings =
        readChangedSessionSettings(session, SessionSettingsListing::SystemVariables);
    if (!settings.ok()) // a server without that listing
        settings = readChangedSessionSettings(session, SessionSettingsListing::ShowVariables);
    if (!settings.ok())
        return failed(unreadableSessionText(settings.error));
    read.state.settings = settings.settings;
    const SessionSettingsResult own = readResultSettings(session, tab.sessionRowLimit);
    if (!own.ok())
        return failed(unreadableSessionText(own.error));
    read.state.settings.append(own.settings);
    read.state.randomSeeds = tab.seeds;

    const QList<QString> variables = variableSpellings(query, tokens);
    if (variables.isEmpty())
        return read;
    const QueryResult values = session.queryAlone(variablesQuery(variables));
    if (!values.ok())
        return failed(unreadableSessionText(values.error));
    const QList<QVariant> cells = values.rows.value(0);
    if (cells.size() != variables.size() * kCellsPerVariable)
        return failed(unreadableSessionText(u"The server gave no values."_s));
    for (qsizetype i = 0; i < variables.size(); ++i) {
        const QString literal = variableLiteral(cells.mid(i * kCellsPerVariable));
        if (literal.isEmpty())
            return failed(unreadableSessionText(
                u"The value of %1 cannot be carried over."_s.arg(variables[i])));
        read.state.variables.append({variables[i], literal});
    }
    return read;
}

} // namespace

bool tabSessionHasEnded(BridgeSession &session, const QueryTabRun &tab)
{
    return session.sessionNumber() != tab.session;
}

QString tabSessionEndedText()
{
    return u"The query tab's session has ended, and with it its temporary tables and settings: "
           "run the query again in the tab first, then export its result."_s;
}

StatusResult enterTabSession(BridgeSession &session, const QueryTabRun &tab)
{
    StatusResult entered;
    if (tab.session == 0)
        entered.error = tabSessionMissingText();
    else if (session.sessionNumber() != tab.session)
        entered.error = tabSessionEndedText();
    else
        session.keepToSession();
    return entered;
}

QuerySessionStateResult readQuerySessionState(BridgeSession &session, const QString &database,
                                              const QString &query, const QueryTabRun &tab)
{
    if (const StatusResult entered = enterTabSession(session, tab); !entered.ok())
        return failed(entered.error);
    QuerySessionStateResult read = readKeptSession(session, database, query, tab);
    if (!read.ok() && tabSessionHasEnded(session, tab))
        read.error = tabSessionEndedText();
    return read;
}

StatusResult applyQuerySessionState(DatabaseBridge &server, const QuerySessionState &state)
{
    StatusResult applied;
    // Hexadecimal: under EMPTY_STRING_IS_NULL, '' would be NULL, which sql_mode refuses.
    QString modes = u"SET SESSION sql_mode = "_s;
    appendSqlHexLiteral(modes, state.sqlMode.toUtf8());
    modes += u", SESSION time_zone = "_s + toSqlLiteral(state.timeZone);
    applied.error = server.executeNativeQuerySync(modes).error;
    if (!applied.ok())
        return applied;
    for (const SessionSetting &setting : state.settings) {
        if (applied = applySessionSetting(server, setting); !applied.ok())
            return applied;
    }
    if (state.variables.isEmpty())
        return applied;
    QStringList assignments;
    for (const QuerySessionState::Variable &variable : state.variables)
        assignments.append(variable.spelling + u" = "_s + variable.literal);
    applied.error = server.executeNativeQuerySync(u"SET "_s + assignments.join(u", "_s)).error;
    return applied;
}

QStringList tabSessionWarnings(const QuerySessionState &state, const QString &query)
{
    QStringList warnings;
    if (state.randomSeeds.leftUnread)
        warnings.append(u"[WARN] The query reads what the statement before it left (FOUND_ROWS(), "
                        "ROW_COUNT(), the warning and error counts or the session's status): the "
                        "file holds what the export's own connection gives for it, not what the "
                        "grid shows."_s);
    if (!state.randomSeeds.isKnown() &&
        drawsRandomValues(query, SqlQuoting::fromSqlMode(state.sqlMode)))
        warnings.append(u"[WARN] RAND() draws its values again for the file, so they differ from "
                        "those the grid shows: "_s +
                        (state.randomSeeds.leftUnread
                             ? u"the query tab sent nothing before such a query, not even a read "
                               "of where RAND() started from."_s
                             : u"the query tab's session did not show where RAND() started "
                               "from."_s));
    return warnings;
}

StatusResult applyRandomSeeds(DatabaseBridge &server, const QuerySessionState &state)
{
    if (!state.randomSeeds.isKnown())
        return {};
    const StatusResult first =
        applySessionSetting(server, {u"rand_seed1"_s, state.randomSeeds.seed1});
    if (!first.ok())
        return first;
    return applySessionSetting(server, {u"rand_seed2"_s, state.randomSeeds.seed2});
}
