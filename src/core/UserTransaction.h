#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

// A transaction of the user's that was open in a session when the session ended: the server rolled
// it back, and its uncommitted changes are undone. Empty when the session held none.
struct EndedUserTransaction
{
    quint64 session = 0; // the session it was open in (BridgeSession::sessionNumber)
    QList<QString> tabs; // the query tabs whose text went into it, in order

    bool isEmpty() const { return session == 0; }
    // What became of it: "the server rolled back the transaction that the query tab "Query 1"
    // had open there: its uncommitted changes are undone".
    QString rolledBack() const;
    // What a page whose work opened the connection again says: that the session had ended, and
    // rolledBack().
    QString notice() const;
};

// A transaction that the user's own text opened in a session the program's work shares: the
// query tabs of a connection run in its session, as do the grid's saves, the designer's and the
// table and database actions. While one is open, the user's COMMIT or ROLLBACK is to decide what
// becomes of its changes, and what a tab's next Run reads is what its last Run left: nothing the
// program sends on its own may commit it, roll it back, add changes to it or change autocommit.
// The program refuses such work instead of running it elsewhere: another session would not see
// the transaction's rows and could wait on its locks for as long as it stays open.
//
// Kept by the bridge for its session (see BridgeSession::sendForTab); not thread-safe.
class UserTransaction final
{
public:
    // A unit of work that sent the text of the query tab titled `tab` has ended, leaving the
    // session inside a transaction or not, as the server reported with the last result. With
    // autocommit off the session is inside one from the first statement that reads or writes a
    // table until the next COMMIT or ROLLBACK; outside one, the program's own transaction does
    // not touch the user's (and leaves autocommit as it found it).
    void noteTabText(const QString &tab, bool inTransaction);
    // The session has ended, and with it whatever was open in it.
    void forget();
    // forget(), for the session numbered `session` that ended: what was open there.
    EndedUserTransaction end(quint64 session);
    bool isOpen() const { return m_open; }
    // Why the program's own work is not sent, naming the tabs whose text went into the open
    // transaction and what lets the work go.
    QString refusal() const;

    // Whether a statement that is not a read may go while such a transaction is open: a SET of
    // session settings (sql_mode, foreign-key checks, time zone), which the program puts back
    // and which commits nothing, but not one of autocommit or of the transaction's own.
    static bool leavesTransactionAlone(QByteArrayView writeStatement);

private:
    bool m_open = false;
    QList<QString> m_tabs; // in the order their text first went into the transaction
};
