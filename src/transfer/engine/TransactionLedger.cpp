#include "TransactionLedger.h"

#include "ScriptStatement.h"

#include <algorithm>

namespace {

// Whether the server showed no open transaction after one of the results: in a statement that
// runs statements of its own, a transaction may have ended there, and nothing tells how.
bool transactionClosedIn(const QList<SessionState> &states)
{
    return std::any_of(states.cbegin(), states.cend(),
                       [](const SessionState &state) { return !state.inTransaction; });
}

} // namespace

TransactionLedger::TransactionLedger(QList<StatementSpan> &kept, QList<StatementSpan> &unclear,
                                     bool inTransaction)
    : m_kept(kept)
    , m_unclear(unclear)
    , m_inTransaction(inTransaction)
{}

void TransactionLedger::ran(qint64 place, const ScriptStatement &traits,
                            const QList<SessionState> &after)
{
    const SessionState &state = after.last();
    // A text of several statements gives a result for each.
    const bool hidesStatements = traits.runsHiddenStatements || after.size() > 1;
    if (hidesStatements && transactionClosedIn(after)) {
        settle(place, m_unclear);
        m_inTransaction = state.inTransaction;
        return;
    }
    if (traits.rollsBack) {
        // The file's own ROLLBACK: what was open is undone, not kept.
        m_openSince = place + 1;
        forgetSavepoints();
        m_inTransaction = state.inTransaction;
        return;
    }
    if (state.inTransaction)
        noteSavepoint(traits, place);
    // START TRANSACTION commits what was open before it.
    if (traits.startsTransaction && m_inTransaction)
        keep(place - 1);
    // Without an open transaction after it, the statement committed what was open before it,
    // or itself (autocommit, DDL), or it and the ones before it did nothing to commit. A COMMIT
    // AND CHAIN opens the next transaction at once.
    if (traits.commits ||
        (!state.inTransaction && (m_inTransaction || state.autocommit || traits.commitsImplicitly)))
        keep(place);
    m_inTransaction = state.inTransaction;
}

void TransactionLedger::ownRan(qint64 place, const SessionState &after)
{
    if (!after.inTransaction && place > 0 && (m_inTransaction || after.autocommit))
        keep(place);
    m_inTransaction = after.inTransaction;
}

void TransactionLedger::failed(qint64 place, const ScriptStatement &traits,
                               const QList<SessionState> &partial, bool inTransaction)
{
    const bool hidesStatements = traits.runsHiddenStatements || !partial.isEmpty();
    // What the part of it that ran did, too, when it gave results.
    if (hidesStatements && (!inTransaction || transactionClosedIn(partial)))
        settle(partial.isEmpty() ? place - 1 : place, m_unclear);
    else if (!inTransaction)
        keep(place - 1);
    m_inTransaction = inTransaction;
}

void TransactionLedger::ranUnmatched(qint64 last, const QList<SessionState> &after)
{
    if (transactionClosedIn(after))
        settle(last, m_unclear);
    m_inTransaction = after.last().inTransaction;
}

void TransactionLedger::settle(qint64 place, QList<StatementSpan> &to)
{
    if (place < m_openSince)
        return;
    const auto append = [&to](qint64 first, qint64 last) {
        if (first > last)
            return;
        if (!to.isEmpty() && to.last().last + 1 == first)
            to.last().last = last;
        else
            to.append({first, last});
    };
    qint64 from = m_openSince;
    for (const StatementSpan &undone : std::as_const(m_undone)) {
        append(from, undone.first - 1);
        from = std::max(from, undone.last + 1);
    }
    append(from, place);
    m_openSince = place + 1;
    forgetSavepoints();
}

void TransactionLedger::noteSavepoint(const ScriptStatement &traits, qint64 place)
{
    using Savepoint = ScriptStatement::Savepoint;
    if (traits.savepointAction == Savepoint::None)
        return;
    // A name set again moves the savepoint.
    const auto found =
        std::find_if(m_savepoints.crbegin(), m_savepoints.crend(),
                     [&traits](const auto &set) { return set.first == traits.savepoint; });
    const qsizetype at = found == m_savepoints.crend() ? -1 : m_savepoints.crend() - found - 1;
    switch (traits.savepointAction) {
    case Savepoint::Set:
        if (at >= 0)
            m_savepoints.removeAt(at);
        m_savepoints.append({traits.savepoint, place});
        break;
    case Savepoint::Release:
        if (at >= 0)
            m_savepoints.removeAt(at);
        break;
    case Savepoint::RollBackTo: {
        // A name the run cannot read (a quoted one) stands for the earliest savepoint: what ran
        // after it is not named as kept.
        const qsizetype to =
            at >= 0 ? at : (traits.savepoint.isEmpty() && !m_savepoints.isEmpty() ? 0 : -1);
        if (to < 0)
            break;
        const qint64 set = m_savepoints.at(to).second;
        if (set + 1 <= place - 1) {
            // Spans undone before, inside this one, are this one's now.
            m_undone.removeIf([set](const StatementSpan &span) { return span.first > set; });
            m_undone.append({set + 1, place - 1});
        }
        // The savepoints set after it are gone; it stays.
        m_savepoints.resize(to + 1);
        break;
    }
    case Savepoint::None:
        break;
    }
}

void TransactionLedger::forgetSavepoints()
{
    m_savepoints.clear();
    m_undone.clear();
}
