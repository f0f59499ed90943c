#include "QuotingForecast.h"

#include "ScriptStatement.h"
#include "SetAssignments.h"

#include <QList>

#include <algorithm>

QuotingForecast::QuotingForecast(SqlQuoting reported)
    : m_quoting(reported)
{}

void QuotingForecast::reported(SqlQuoting quoting)
{
    // A report that differs from what the statements told: the variables are not to be trusted.
    if (quoting != m_quoting)
        m_savedModes.clear();
    m_quoting = quoting;
}

bool QuotingForecast::keepsQuoting(QByteArrayView statement, const ScriptStatement &traits)
{
    if (traits.travelsAlone) {
        // It may run anything, or nothing: a procedure, a prepared statement, a chunk.
        m_savedModes.clear();
        return false;
    }
    if (!traits.isSet) {
        // Only a SET changes the session's sql_mode; a statement that names a user variable may
        // give it a value (SELECT ... INTO @v).
        forgetNamed(statement);
        return true;
    }
    return keepsQuotingOfSet(statement, traits);
}

void QuotingForecast::forgetNamed(QByteArrayView statement)
{
    // A user variable is "@" and its name, bare or in quotes; "@" in a text (an e-mail address)
    // is passed over at its first letters. A longer name that starts with a saved one is
    // forgotten too: that costs no more than a batch that ends early.
    if (m_savedModes.isEmpty())
        return;
    for (qsizetype at = statement.indexOf('@'); at >= 0 && !m_savedModes.isEmpty();
         at = statement.indexOf('@', at + 1)) {
        QByteArrayView name = statement.sliced(at + 1);
        if (name.startsWith('`') || name.startsWith('\'') || name.startsWith('"'))
            name = name.sliced(1);
        for (auto it = m_savedModes.begin(); it != m_savedModes.end();) {
            const QByteArray &saved = it.key();
            if (name.size() >= saved.size() &&
                qstrnicmp(name.data(), saved.constData(), saved.size()) == 0)
                it = m_savedModes.erase(it);
            else
                ++it;
        }
    }
}

bool QuotingForecast::keepsQuotingOfSet(QByteArrayView statement, const ScriptStatement &traits)
{
    const bool namesMode =
        QLatin1StringView(statement).contains(QLatin1StringView("sql_mode"), Qt::CaseInsensitive);
    if (!namesMode && !statement.contains('@'))
        return true; // neither the mode nor a user variable
    if (traits.mayBeForNewerServers) {
        m_savedModes.clear();
        return !namesMode;
    }
    const QList<SetAssignment> assignments = setAssignments(statement, m_quoting);
    if (std::any_of(assignments.cbegin(), assignments.cend(), [](const SetAssignment &a) {
            return a.value == SetAssignment::Value::Expression;
        }))
        forgetNamed(statement);
    bool keeps = true;
    for (const SetAssignment &assignment : assignments) {
        switch (assignment.target) {
        case SetAssignment::Target::SessionSqlMode: {
            std::optional<SqlQuoting> next;
            if (assignment.value == SetAssignment::Value::Text)
                next = quotingOfModeText(assignment.text);
            else if (assignment.value == SetAssignment::Value::UserVariable &&
                     m_savedModes.contains(assignment.text))
                next = m_savedModes.value(assignment.text);
            keeps = keeps && next == m_quoting;
            break;
        }
        case SetAssignment::Target::UserVariable:
            // Saved after a change of the mode in the same SET, it may hold either.
            if (assignment.value == SetAssignment::Value::SessionSqlMode && keeps)
                m_savedModes.insert(assignment.variable, m_quoting);
            else
                m_savedModes.remove(assignment.variable);
            break;
        case SetAssignment::Target::Other:
            break;
        case SetAssignment::Target::Unknown:
            // A form not read here may set anything.
            m_savedModes.clear();
            keeps = keeps && !namesMode;
            break;
        }
    }
    return keeps;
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
