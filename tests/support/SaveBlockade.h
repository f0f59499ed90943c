#pragma once

#include "DatabaseBridge.h"

#include <QFuture>
#include <QSemaphore>
#include <QString>

// What keeps a save (or a deletion) of the program waiting, for tests of its Stop, until
// release() or the end: another session's transaction that has locked what the save must lock
// (rows, or the table for an ALTER TABLE), another session's table lock, or a unit of the test's
// own that holds the program's connection, so that the save waits for its turn behind it.
class SaveBlockade final
{
public:
    enum class Holds { Lock, TableLock, Connection };

    // Lock: the other session runs `locking` (a SELECT ... FOR UPDATE) in `database` inside its
    // transaction. TableLock: it runs `locking` (LOCK TABLES ... WRITE) in `database`, which
    // holds the tables until UNLOCK TABLES; a wait behind it lasts up to lock_wait_timeout, a day
    // by default. Connection: the unit holds `program`.
    SaveBlockade(Holds holds, DatabaseBridge &program, const QString &database,
                 const QString &locking);
    ~SaveBlockade();
    SaveBlockade(const SaveBlockade &) = delete;
    SaveBlockade &operator=(const SaveBlockade &) = delete;

    bool isValid() const { return m_valid; }
    // The other session, connected either way: it may look at the server's process list.
    DatabaseBridge &otherSession() { return m_other; }
    // The lock is rolled back or the tables unlocked, or the unit ends.
    void release();

private:
    Holds m_holds;
    DatabaseBridge m_other;
    QSemaphore m_hold;
    QFuture<void> m_unit;
    bool m_valid = false;
    bool m_released = false;
};
