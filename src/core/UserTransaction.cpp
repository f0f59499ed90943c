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
    const QString last = quoted.takeLast();
    return quoted.isEmpty() ? last : quoted.join(u", "_s) + u" and "_s + last;
}

} // namespace

void UserTransaction::noteTabText(const QString &tab, bool inTransaction)
{
    if (!inTransaction) {
        forget();
        return;
    }
    m_open = true;
    if (!tab.isEmpty() && !m_tabs.contains(tab))
        m_tabs.append(tab);
}

void UserTransaction::forget()
{
    m_open = false;
    m_tabs.clear();
}

QString UserTransaction::refusal() const
{
    const QString who = m_tabs.isEmpty()     ? u"a query tab has"_s
                        : m_tabs.size() == 1 ? u"the query tab %1 has"_s.arg(quotedList(m_tabs))
                                             : u"the query tabs %1 have"_s.arg(quotedList(m_tabs));
    return u"Not sent: %1 a transaction open on this connection, which this would commit, roll "
           "back or add to. Commit it or roll it back (COMMIT or ROLLBACK in a query tab of this "
           "connection), then try again."_s.arg(who);
}

bool UserTransaction::leavesTransactionAlone(QByteArrayView writeStatement)
{
    const QList<QString> words = databaseSwitchWords(writeStatement);
    if (words.value(0) != "SET"_L1 || words.value(1) == "STATEMENT"_L1)
        return false;
    const QString text = QString::fromUtf8(writeStatement);
    for (const QLatin1StringView setting :
         {"autocommit"_L1, "transaction"_L1, "completion_type"_L1}) {
        if (text.contains(setting, Qt::CaseInsensitive))
            return false;
    }
    return splitSqlStatements(text).size() == 1;
}
