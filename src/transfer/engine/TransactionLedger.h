#pragma once

#include "BridgeResults.h"
#include "ScriptRunJob.h"

#include <QList>
#include <QString>

#include <utility>

struct ScriptStatement;

// What the server keeps of the statements a script run sends, told by its reports of the session
// after each of them (whether a transaction is open, autocommit) and by what the statements are:
// the statements whose work it had committed go to `kept`; what a ROLLBACK (or a ROLLBACK TO a
// savepoint) of the file undid goes nowhere, and neither does what is still open, which the end
// of the run commits or rolls back. A statement that runs statements the run does not read (a
// CALL, a chunk, a prepared or immediate one) may end the transaction inside, committed or
// rolled back; when the server shows that a transaction ended in it, what was open until then
// goes to `unclear`: the run cannot tell what those statements left.
//
// Places count the statements the run sent, from 1.
class TransactionLedger final
{
public:
    // `inTransaction`: the session before the first statement. Both lists outlive the ledger.
    TransactionLedger(QList<StatementSpan> &kept, QList<StatementSpan> &unclear,
                      bool inTransaction);

    // The file's statement at `place` ran; `after` is the session as each of its results left it,
    // in order, the last one as the statement left it (never empty).
    void ran(qint64 place, const ScriptStatement &traits, const QList<SessionState> &after);
    // One of the run's own statements ran after the file's statement at `place`.
    void ownRan(qint64 place, const SessionState &after);
    // The file's statement at `place` failed, after it may have committed (DDL commits before it
    // runs) or ended the transaction inside; `partial`: the session after each result it gave
    // before it failed (the statements of a chunk that ran); `inTransaction`: the session after
    // it.
    void failed(qint64 place, const ScriptStatement &traits, const QList<SessionState> &partial,
                bool inTransaction);
    // The statements through `last` ran, but the server gave results that could not be matched
    // with them; `after` as for ran().
    void ranUnmatched(qint64 last, const QList<SessionState> &after);

    // As the server reported the session last.
    bool inTransaction() const { return m_inTransaction; }

private:
    // What the statements from the last end of the transaction through `place` did went into
    // `to`, less what a ROLLBACK TO undid.
    void settle(qint64 place, QList<StatementSpan> &to);
    void keep(qint64 place) { settle(place, m_kept); }
    // What a SAVEPOINT, ROLLBACK TO or RELEASE SAVEPOINT at `place` did to the open transaction.
    void noteSavepoint(const ScriptStatement &traits, qint64 place);
    void forgetSavepoints();

    QList<StatementSpan> &m_kept;
    QList<StatementSpan> &m_unclear;
    bool m_inTransaction;
    qint64 m_openSince = 1; // the place of the first statement whose work is not settled
    // Of the open transaction: its savepoints with the places they were set at, and the places
    // whose work a ROLLBACK TO undid.
    QList<std::pair<QString, qint64>> m_savepoints;
    QList<StatementSpan> m_undone;
};
