/*
 * Keeps and words what is known of a user's transaction in a session. noteTabText records, in
 * order, the query tabs whose text went into an open transaction and clears that record when a
 * result reports none; end() hands what was open to the caller and then clears it. refusal() and
 * rolledBack() name those tabs through tabsNamed and quotedList. leavesTransactionAlone decides
 * from a statement's own text whether it may be sent while one is open.
 */
#include "UserTransaction.h"

#include "SqlTextHelpers.h"

using namespace Qt::StringLiterals;

namespace {

// "Query 1", "Query 1" and "Query 2", or "Query 1", "Query 2" and "Query 3".
QString quotedList(const QList<QString> &names)
{
    QList<QString> quoted;
    for (const QString &name : names)
        quoted.append(u'"' + name + u'"');
    // Callers pass at least one name, since tabsNamed handles the empty list itself. For ["A",
    // "B", "C"], last is "C" in quotes and the other two are joined with a comma before " and ",
    // giving "A", "B" and "C", each in quotes.
    const QString last = quoted.takeLast();
    return quoted.isEmpty() ? last : quoted.join(u", "_s) + u" and "_s + last;
}

// "the query tab "Query 1" has" or "the query tabs "Query 1" and "Query 2" have", without the
// verb when `verb` is false.
QString tabsNamed(const QList<QString> &tabs, bool verb)
{
    // No tab was recorded, as when the text came from a tab with an empty title.
    if (tabs.isEmpty())
        return verb ? u"a query tab has"_s : u"a query tab"_s;
    if (tabs.size() == 1)
        return u"the query tab %1%2"_s.arg(quotedList(tabs), verb ? u" has"_s : QString());
    return u"the query tabs %1%2"_s.arg(quotedList(tabs), verb ? u" have"_s : QString());
}

} // namespace

QString EndedUserTransaction::rolledBack() const
{
    return u"the server rolled back the transaction that %1 had open there: its uncommitted "
           "changes are undone"_s.arg(tabsNamed(tabs, false));
}

QString EndedUserTransaction::notice() const
{
    return u"The connection was opened again, as its session had ended; "_s + rolledBack() + u'.';
}

void UserTransaction::noteTabText(const QString &tab, bool inTransaction)
{
    if (!inTransaction) {
        // A report of no transaction ends whatever was recorded, so the next transaction starts
        // with a fresh tab list.
        forget();
        return;
    }
    m_open = true;
    // Untitled tabs are not listed, and a tab that runs again stays at the place it first took.
    if (!tab.isEmpty() && !m_tabs.contains(tab))
        m_tabs.append(tab);
}

void UserTransaction::forget()
{
    m_open = false;
    m_tabs.clear();
}

EndedUserTransaction UserTransaction::end(quint64 session)
{
    EndedUserTransaction ended;
    // Only an open transaction gives a non-empty result; otherwise session stays 0, which
    // isEmpty() reads as none.
    if (m_open)
        ended = {session, m_tabs};
    forget();
    return ended;
}

QString UserTransaction::refusal() const
{
    const QString who = tabsNamed(m_tabs, true);
    return u"Not sent: %1 a transaction open on this connection, which this would commit, roll "
           "back or add to. Commit it or roll it back (COMMIT or ROLLBACK in a query tab of this "
           "connection), then try again."_s.arg(who);
}

bool UserTransaction::leavesTransactionAlone(QByteArrayView writeStatement)
{
    const QList<QString> words = databaseSwitchWords(writeStatement);
    // Only a statement whose first word is SET, and whose second is not STATEMENT, may qualify at
    // all.
    if (words.value(0) != "SET"_L1 || words.value(1) == "STATEMENT"_L1)
        return false;
    const QString text = QString::fromUtf8(writeStatement);
    for (const QLatin1StringView setting :
         {"autocommit"_L1, "transaction"_L1, "completion_type"_L1}) {
        // A case-insensitive substring test: these words anywhere in the text, even inside a
        // value, refuse the statement.
        if (text.contains(setting, Qt::CaseInsensitive))
            return false;
    }
    // Text holding more than one statement is refused, so a SET cannot carry another statement
    // with it.
    return splitSqlStatements(text).size() == 1;
}
