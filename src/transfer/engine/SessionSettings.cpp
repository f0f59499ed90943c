#include "SessionSettings.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// sql_select_limit that cuts nothing: its largest value.
const QString kNoSelectLimit = u"18446744073709551615"_s;

// One variable as a listing gives it: both values (an invalid variant for NULL), and whether
// its values are numbers.
struct ListedVariable
{
    QString name;
    QVariant sessionValue;
    QVariant globalValue;
    bool numeric = false;
};

struct [[nodiscard]] ListingResult : ResultError
{
    QList<ListedVariable> variables;
};

// Variables a session may hold apart from the global values that the export's connection keeps
// as its own:
// - the character sets the program's connections send their text in and read their rows in,
//   which each connection sets up itself when it connects;
// - what follows the current database, which the export's connection opens itself;
// - the variables a session cannot set (they are read-only there): they differ only when the
//   global value changed after the session began, or by the account's own limits;
// - the row limit of a statement that names none: the query tab pages such a statement with a
//   LIMIT of its own, which overrides it, and the export covers all its rows, as its pages do
//   (readResultSettings takes it for a statement that the tab sends as written);
// - how the session's own writes are logged and replicated, which engine new tables must use
//   and where a table's rebuild keeps its files: nothing a query reads, and setting them takes
//   privileges the account may lack.
// Left out here too: sql_mode and time_zone, which go along separately, ahead of all others.
bool staysWithTheConnection(const QString &name)
{
    static const QStringList names = {
        u"sql_mode"_s,
        u"time_zone"_s,
        u"character_set_client"_s,
        u"character_set_results"_s,
        u"character_set_database"_s,
        u"collation_database"_s,
        u"max_allowed_packet"_s,
        u"max_user_connections"_s,
        u"net_buffer_length"_s,
        u"sql_select_limit"_s,
        u"server_id"_s,
        u"gtid_domain_id"_s,
        u"sql_log_bin"_s,
        u"sql_log_off"_s,
        u"log_disabled_statements"_s,
        u"wsrep_on"_s,
        u"enforce_storage_engine"_s,
        u"innodb_tmpdir"_s,
    };
    return name.startsWith(u"binlog_"_s) || names.contains(name);
}

bool looksNumeric(const QString &text)
{
    static const QRegularExpression number(
        QRegularExpression::anchoredPattern(u"-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?"_s));
    return number.match(text).hasMatch();
}

bool isNumericType(const QString &type)
{
    return type == u"INT"_s || type == u"INT UNSIGNED"_s || type == u"BIGINT"_s ||
           type == u"BIGINT UNSIGNED"_s || type == u"DOUBLE"_s;
}

ListingResult listSystemVariables(BridgeSession &session)
{
    // The explicit LIMIT, because the session's own sql_select_limit would cut the list.
    const QueryResult listed = session.query(
        u"SELECT LOWER(VARIABLE_NAME), SESSION_VALUE, GLOBAL_VALUE, VARIABLE_TYPE "
        "FROM information_schema.SYSTEM_VARIABLES "
        "WHERE VARIABLE_SCOPE = 'SESSION' AND READ_ONLY = 'NO' LIMIT 18446744073709551615"_s);
    ListingResult result;
    result.error = listed.error;
    for (const QList<QVariant> &row : listed.rows) {
        if (row.size() >= 4)
            result.variables.append(
                {row[0].toString(), row[1], row[2], isNumericType(row[3].toString().toUpper())});
    }
    return result;
}

// A variable that has no global value (the session's own: its thread, clock, last insert id)
// is missing from the global listing. SHOW lists its rows as a SELECT does, so the session's
// own sql_select_limit would cut them: it is lifted for the two listings and put back.
ListingResult listShownVariables(BridgeSession &session)
{
    const ScalarResult limit = session.scalar(u"SELECT @@SESSION.sql_select_limit"_s);
    if (!limit.ok())
        return {{limit.error}, {}};
    const QString ownLimit = limit.value.toString();
    if (!looksNumeric(ownLimit))
        return {{u"The server gave \"%1\" for sql_select_limit."_s.arg(ownLimit)}, {}};
    if (const QueryResult lifted =
            session.query(u"SET SESSION sql_select_limit = "_s + kNoSelectLimit);
        !lifted.ok())
        return {{lifted.error}, {}};
    const QueryResult global = session.query(u"SHOW GLOBAL VARIABLES"_s);
    const QueryResult own = session.query(u"SHOW SESSION VARIABLES"_s);
    const QueryResult putBack = session.query(u"SET SESSION sql_select_limit = "_s + ownLimit);
    for (const QueryResult *step : {&global, &own, &putBack}) {
        if (!step->ok())
            return {{step->error}, {}};
    }
    QHash<QString, QVariant> globalValues;
    for (const QList<QVariant> &row : global.rows) {
        if (row.size() >= 2)
            globalValues.insert(row[0].toString().toLower(), row[1]);
    }
    ListingResult result;
    for (const QList<QVariant> &row : own.rows) {
        if (row.size() < 2)
            continue;
        const QString name = row[0].toString().toLower();
        const auto found = globalValues.constFind(name);
        if (found != globalValues.cend())
            result.variables.append({name, row[1], *found, looksNumeric(row[1].toString())});
    }
    return result;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && a.toString() == b.toString();
}

// Empty when a number is not one. A text goes as the hexadecimal of its UTF-8 bytes: no quote
// or backslash to read, and no '' that EMPTY_STRING_IS_NULL would turn into NULL.
QString settingLiteral(const ListedVariable &variable)
{
    if (variable.sessionValue.isNull())
        return u"NULL"_s;
    const QString value = variable.sessionValue.toString();
    if (variable.numeric)
        return looksNumeric(value) ? value : QString();
    QString literal = u"_utf8mb4 "_s;
    appendSqlHexLiteral(literal, value.toUtf8());
    return literal;
}

} // namespace

SessionSettingsResult readChangedSessionSettings(BridgeSession &session,
                                                 SessionSettingsListing listing)
{
    const ListingResult listed = listing == SessionSettingsListing::SystemVariables
                                     ? listSystemVariables(session)
                                     : listShownVariables(session);
    SessionSettingsResult read;
    if (!listed.ok()) {
        read.error = listed.error;
        return read;
    }
    for (const ListedVariable &variable : listed.variables) {
        if (staysWithTheConnection(variable.name) ||
            sameValue(variable.sessionValue, variable.globalValue))
            continue;
        const QString literal = settingLiteral(variable);
        if (literal.isEmpty()) {
            read.error = u"The value of %1 cannot be carried over: \"%2\" is no number."_s.arg(
                variable.name, variable.sessionValue.toString());
            return read;
        }
        read.settings.append({variable.name, literal});
    }
    // Setting one variable may set another (character_set_connection sets
    // collation_connection, max_join_size sql_big_selects): by name, the one that follows
    // comes later.
    std::sort(read.settings.begin(), read.settings.end(),
              [](const SessionSetting &a, const SessionSetting &b) { return a.name < b.name; });
    return read;
}

// Two reads of a clock that runs give two times, for time passes between two statements; a
// clock the session has set gives the same time to both.
SessionSettingsResult readResultSettings(BridgeSession &session, bool rowLimit)
{
    const QString clock = u"CAST(@@SESSION.timestamp AS DECIMAL(20,6))"_s;
    const QueryResult values =
        session.query(u"SELECT %1, @@SESSION.last_insert_id, @@SESSION.insert_id, "
                      "@@SESSION.sql_select_limit LIMIT 1"_s.arg(clock));
    const QueryResult later = session.query(u"SELECT %1 LIMIT 1"_s.arg(clock));
    SessionSettingsResult read;
    for (const QueryResult *step : {&values, &later}) {
        if (!step->ok()) {
            read.error = step->error;
            return read;
        }
    }
    const QList<QVariant> cells = values.rows.value(0);
    const QVariant laterTime = later.rows.value(0).value(0);
    if (cells.size() < 4 || !laterTime.isValid()) {
        read.error = u"The server gave no values."_s;
        return read;
    }
    QList<std::pair<QString, QVariant>> carried;
    const auto carry = [&](const QString &name, int cell) {
        carried.append({name, cells[cell]});
    };
    if (cells[0].toString() == laterTime.toString())
        carry(u"timestamp"_s, 0);
    if (cells[1].toString() != u"0"_s)
        carry(u"last_insert_id"_s, 1);
    if (cells[2].toString() != u"0"_s)
        carry(u"insert_id"_s, 2);
    if (rowLimit)
        carry(u"sql_select_limit"_s, 3);
    else
        carried.append({u"sql_select_limit"_s, kNoSelectLimit});
    for (const auto &[name, value] : std::as_const(carried)) {
        const QString text = value.toString();
        if (!looksNumeric(text)) {
            read.error =
                u"The value of %1 cannot be carried over: \"%2\" is no number."_s.arg(name, text);
            return read;
        }
        read.settings.append({name, text});
    }
    return read;
}

StatusResult applySessionSetting(DatabaseBridge &server, const SessionSetting &setting)
{
    StatusResult applied;
    const QueryResult set = server.executeNativeQuerySync(
        u"SET SESSION %1 = %2"_s.arg(quoteName(setting.name), setting.literal));
    if (!set.ok())
        applied.error = u"The query tab's setting %1 cannot be carried over to the export's "
                        "connection: %2"_s.arg(setting.name, set.error);
    return applied;
}
