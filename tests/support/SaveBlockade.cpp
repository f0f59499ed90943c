/*
 * Sets up one of three holds on the program's save path and undoes it at most once. A connect
 * failure leaves m_valid false, and release() then does nothing.
 */
#include "SaveBlockade.h"

#include "BridgeSession.h"
#include "TestDatabase.h"

SaveBlockade::SaveBlockade(Holds holds, DatabaseBridge &program, const QString &database,
                           const QString &locking)
    : m_holds(holds)
{
    if (!TestDatabase::connect(m_other, database))
        return;
    if (holds == Holds::Lock) {
        // The transaction keeps the rows that `locking` locked held until rollback.
        m_valid = m_other.startTransaction() && m_other.executeScriptSync(locking, false);
        return;
    }
    if (holds == Holds::TableLock) {
        m_valid = m_other.executeScriptSync(locking, false);
        return;
    }
    // Handshake: the unit signals held once it owns the program's connection, then waits on
    // m_hold; the constructor returns only after that, so the connection is already taken.
    QSemaphore held;
    m_unit = program.runExclusive([this, &held](BridgeSession &) {
        held.release();
        m_hold.acquire();
    });
    held.acquire();
    m_valid = true;
}

SaveBlockade::~SaveBlockade()
{
    release();
}

void SaveBlockade::release()
{
    if (m_released || !m_valid)
        return;
    m_released = true;
    if (m_holds == Holds::Lock) {
        (void)m_other.rollback();
        return;
    }
    if (m_holds == Holds::TableLock) {
        (void)m_other.executeScriptSync(QStringLiteral("UNLOCK TABLES"), false);
        return;
    }
    m_hold.release();
    // Waits for the unit to end, so the connection is free again when release() returns.
    m_unit.waitForFinished();
}
