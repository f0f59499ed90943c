#include "ConnectionTest.h"

#include "DatabaseBridge.h"

#include <QCoreApplication>
#include <QFutureWatcher>

ConnectionTest *ConnectionTest::start(const ConnectionInfo &info)
{
    auto *test = new ConnectionTest;
    test->m_watcher->setFuture(test->m_bridge->connectAsyncResult(info));
    return test;
}

ConnectionTest::ConnectionTest()
    : QObject(QCoreApplication::instance())
    , m_bridge(new DatabaseBridge(this))
    , m_watcher(new QFutureWatcher<ConnectResult>(this))
{
    connect(m_watcher, &QFutureWatcherBase::finished, this, &ConnectionTest::onConnectEnded);
}

// The watcher goes first: the bridge's destructor waits for its pool tasks, and there is none
// left once the connect has ended. When the application quits during a test, that wait is what
// keeps the task from using a destroyed bridge.
ConnectionTest::~ConnectionTest()
{
    delete m_watcher;
    delete m_bridge;
}

void ConnectionTest::cancel()
{
    m_bridge->cancelConnect();
}

void ConnectionTest::onConnectEnded()
{
    ConnectResult outcome = m_watcher->result();
    outcome.cancelled = outcome.cancelled || m_bridge->connectWasCancelled();
    emit finished(outcome);
    deleteLater();
}
