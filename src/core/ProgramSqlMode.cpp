/*
 * Trims a server's sql_mode down to the program's mode and applies it. A connection the program
 * owns gets it for good; a session shared with the user gets it only for a while. from() splits
 * the mode at commas, drops every flag in kReadingFlags and joins the rest back together. use()
 * and enter() both read @@SESSION.sql_mode and pass it through from(). enter() saves the session's
 * own mode only after the switch succeeds. leave(), or else the destructor, then sets that mode
 * back once.
 */
#include "ProgramSqlMode.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace {

// The flags that change how a text reads or what SHOW CREATE writes, and the combination modes
// that switch them on, which the server names beside the flags they stand for.
constexpr QLatin1StringView kReadingFlags[] = {
    "ANSI_QUOTES"_L1,
    "NO_BACKSLASH_ESCAPES"_L1,
    "PIPES_AS_CONCAT"_L1,
    "IGNORE_SPACE"_L1,
    "REAL_AS_FLOAT"_L1,
    "HIGH_NOT_PRECEDENCE"_L1,
    "EMPTY_STRING_IS_NULL"_L1,
    "SIMULTANEOUS_ASSIGNMENT"_L1,
    "PAD_CHAR_TO_FULL_LENGTH"_L1,
    "NO_TABLE_OPTIONS"_L1,
    "NO_KEY_OPTIONS"_L1,
    "NO_FIELD_OPTIONS"_L1,
    "ANSI"_L1,
    "ORACLE"_L1,
    "MSSQL"_L1,
    "DB2"_L1,
    "POSTGRESQL"_L1,
    "MAXDB"_L1,
    "MYSQL323"_L1,
    "MYSQL40"_L1,
};

// The comparison ignores case, so "ansi_quotes" also counts as a reading flag.
bool changesReading(QStringView flag)
{
    return std::any_of(
        std::begin(kReadingFlags), std::end(kReadingFlags),
        [flag](QLatin1StringView name) { return flag.compare(name, Qt::CaseInsensitive) == 0; });
}

QString setModeStatement(const QString &mode)
{
    return u"SET SESSION sql_mode = "_s + toSqlLiteral(mode);
}

} // namespace

QString ProgramSqlMode::from(QStringView sessionMode)
{
    QList<QStringView> kept;
    // For example, "STRICT_TRANS_TABLES, ANSI_QUOTES,,NO_ZERO_DATE" becomes
    // "STRICT_TRANS_TABLES,NO_ZERO_DATE": spaces are trimmed, and empty entries and reading flags
    // are dropped.
    for (const QStringView flag : sessionMode.split(u',')) {
        const QStringView name = flag.trimmed();
        if (!name.isEmpty() && !changesReading(name))
            kept.append(name);
    }
    QString mode;
    for (const QStringView name : kept) {
        if (!mode.isEmpty())
            mode += u',';
        mode += name;
    }
    return mode;
}

StatusResult ProgramSqlMode::use(DatabaseBridge &jobConnection, ZeroAutoValues zeroAutoValues)
{
    const ScalarResult current = jobConnection.executeScalarResult(u"SELECT @@SESSION.sql_mode"_s);
    if (!current.ok())
        return {{current.error}};
    QString mode = from(current.value.toString());
    // The comma goes in only when some flags are left.
    if (zeroAutoValues == ZeroAutoValues::Kept)
        mode += mode.isEmpty() ? u"NO_AUTO_VALUE_ON_ZERO"_s : u",NO_AUTO_VALUE_ON_ZERO"_s;
    // Both variables are set in one statement, so the mode and the quoting of names come in
    // together.
    return jobConnection.executeUpdateResultSync(
        setModeStatement(mode) + u", sql_quote_show_create = 1"_s, {});
}

ProgramSqlMode::ProgramSqlMode(BridgeSession &session)
    : m_session(session)
{}

ProgramSqlMode::~ProgramSqlMode()
{
    // The destructor cannot report a failure, so the result is dropped.
    if (m_sessionMode)
        (void)m_session.update(setModeStatement(*m_sessionMode));
}

StatusResult ProgramSqlMode::enter()
{
    const ScalarResult current = m_session.scalar(u"SELECT @@SESSION.sql_mode"_s);
    if (!current.ok())
        return {{current.error}};
    const QString sessionMode = current.value.toString();
    const QString programMode = from(sessionMode);
    // Nothing is sent when no flag needs dropping, and m_sessionMode stays empty, so leave() and
    // the destructor send nothing either.
    if (programMode == sessionMode)
        return {};
    StatusResult set = m_session.update(setModeStatement(programMode));
    // The mode is saved only after the switch succeeds, so a failed switch is never undone.
    if (set.ok())
        m_sessionMode = sessionMode;
    return set;
}

StatusResult ProgramSqlMode::leave()
{
    if (!m_sessionMode)
        return {};
    // The saved mode is cleared before the statement runs, so a failed restore is not tried again
    // by the destructor.
    const QString sessionMode = *std::exchange(m_sessionMode, std::nullopt);
    StatusResult set = m_session.update(setModeStatement(sessionMode));
    if (!set.ok()) {
        set.error = u"The connection's sql_mode could not be set back to '%1':\n%2"_s.arg(
            sessionMode, set.error);
    }
    return set;
}
