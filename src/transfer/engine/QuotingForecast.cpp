#include "QuotingForecast.h"

#include "ScriptStatement.h"
#include "SetAssignments.h"

#include <QList>

#include <algorithm>

using namespace Qt::StringLiterals;

QuotingForecast::QuotingForecast(SqlQuoting reported)
    : m_quoting(reported)
    , m_reported(reported)
{}

bool QuotingForecast::keepsQuoting(QByteArrayView statement, const ScriptStatement &traits) const
{
    // A statement that travels alone may run anything, or nothing: a procedure, a prepared
    // statement, a chunk. Only a SET changes the session's sql_mode otherwise.
    if (traits.travelsAlone)
        return false;
    return !traits.isSet || keepsQuotingOfSet(statement, traits);
}

bool QuotingForecast::keepsQuotingOfSet(QByteArrayView statement,
                                        const ScriptStatement &traits) const
{
    // Every form of a SET of the sql_mode or of the client character set names one of these.
    const QLatin1StringView text(statement);
    if (!text.contains("sql_mode"_L1, Qt::CaseInsensitive) &&
        !text.contains("names"_L1, Qt::CaseInsensitive) &&
        !text.contains("char"_L1, Qt::CaseInsensitive))
        return true;
    if (traits.mayBeForNewerServers)
        return false;
    const QList<SetAssignment> assignments = setAssignments(statement, m_quoting);
    return std::all_of(assignments.cbegin(), assignments.cend(), [this](const SetAssignment &a) {
        switch (a.target) {
        case SetAssignment::Target::SessionSqlMode: {
            if (a.value != SetAssignment::Value::Text)
                return false;
            const std::optional<SqlQuoting> set = quotingOfModeText(a.text);
            return set && set->sameMode(m_quoting);
        }
        case SetAssignment::Target::ClientCharset:
            return a.value == SetAssignment::Value::Text &&
                   SqlQuoting::charsetNamed(a.text) == m_quoting.charset;
        case SetAssignment::Target::Other:
            return true;
        case SetAssignment::Target::Unknown:
            return false; // a form not read here may set anything
        }
        return false;
    });
}

void QuotingForecast::reported(const ScriptStatement *traits, SqlQuoting quoting)
{
    // The server reports every change of the client character set as it is.
    m_quoting.charset = quoting.charset;
    m_reported = quoting;
    if (!traits || (traits->setsSqlMode && !traits->mayMisreportMode)) {
        // A SET of the mode: the server's flags are the mode it set.
        m_quoting = quoting;
        m_flagsTrusted = true;
        m_needsSessionMode = false;
        return;
    }
    // Flags that change without a SET of the mode: a trigger or a stored function set it for the
    // statement that ran it, and the session has its own mode back.
    if (traits->mayMisreportMode || (m_flagsTrusted && !quoting.sameMode(m_quoting)))
        m_needsSessionMode = true;
}

void QuotingForecast::failed(const ScriptStatement &traits)
{
    if (traits.mayMisreportMode)
        m_needsSessionMode = true;
}

void QuotingForecast::sessionMode(QStringView sqlMode)
{
    const SqlQuoting session = SqlQuoting::fromSqlMode(sqlMode);
    m_quoting.backslashEscapes = session.backslashEscapes;
    m_quoting.doubleQuotedNames = session.doubleQuotedNames;
    m_flagsTrusted = session.sameMode(m_reported);
    m_needsSessionMode = false;
}

QString QuotingForecast::sessionModeQuery()
{
    // LIMIT: the file may have set sql_select_limit to 0.
    return u"SELECT @@SESSION.sql_mode LIMIT 1"_s;
}

std::optional<SqlQuoting> QuotingForecast::quotingOfModeText(QByteArrayView modes)
{
    SqlQuoting quoting;
    if (modes.trimmed().isEmpty())
        return quoting;
    const QList<QByteArray> flags = modes.toByteArray().split(',');
    for (const QByteArray &flag : flags) {
        const QByteArray name = flag.trimmed().toUpper();
        if (name.isEmpty())
            return std::nullopt;
        bool digitsOnly = true;
        for (const char c : name) {
            const bool digit = c >= '0' && c <= '9';
            if (!digit && !(c >= 'A' && c <= 'Z') && c != '_')
                return std::nullopt;
            digitsOnly = digitsOnly && digit;
        }
        if (digitsOnly)
            return std::nullopt; // a number of flags, read bit by bit
        if (name == "NO_BACKSLASH_ESCAPES")
            quoting.backslashEscapes = false;
        else if (name == "ANSI_QUOTES" || name == "ANSI" || name == "DB2" || name == "MAXDB" ||
                 name == "MSSQL" || name == "ORACLE" || name == "POSTGRESQL")
            quoting.doubleQuotedNames = true;
    }
    return quoting;
}
