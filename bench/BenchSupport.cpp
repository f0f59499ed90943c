/*
 * Collects the helpers the benchmark programs share: a loopback connection profile built from
 * command-line arguments, statement runs that print failures to stderr, median and maximum
 * summaries, the generated mixed-type test table, and GuiStallMeter. GuiStallMeter runs a 1 ms
 * precise timer on the calling thread. Each firing records the wall-clock and thread-CPU gap since
 * the previous firing, and the longest of each is kept.
 */
#include "BenchSupport.h"

#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

ConnectionInfo benchProfile(const QStringList &args)
{
    ConnectionInfo info;
    info.host = u"127.0.0.1"_s;
    // A missing or non-numeric port argument becomes 0, because toInt returns 0 on failure.
    info.port = args.value(0).toInt();
    info.username = args.value(1);
    info.password = args.value(2);
    return info;
}

bool connectBridge(DatabaseBridge &bridge, const QStringList &args)
{
    const ConnectResult connected = bridge.connectSync(benchProfile(args));
    if (connected.ok())
        return true;
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(connected.error));
    return false;
}

bool run(DatabaseBridge &bridge, const QString &sql)
{
    if (bridge.executeScriptSync(sql, false))
        return true;
    // Only the first 200 characters of the statement are printed, so a long generated script does
    // not flood stderr.
    std::fprintf(stderr, "%s\nfailed: %s\n", qPrintable(sql.left(200)),
                 qPrintable(bridge.lastError()));
    return false;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // There is no averaging: for an even count the upper middle value is taken, so {1, 2, 3, 4}
    // gives index 2, which is 3.
    return values.at(values.size() / 2);
}

double maximum(const QList<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

bool createMixedRowsTable(DatabaseBridge &bridge, const QString &database, const QString &table,
                          qint64 rows)
{
    const QString db = quoteName(database);
    const QString target = db + u'.' + quoteName(table);
    // The && chain stops at the first statement that fails, so the later statements never run
    // against a missing database or table.
    return run(bridge, u"CREATE DATABASE IF NOT EXISTS "_s + db) &&
           run(bridge, u"DROP TABLE IF EXISTS "_s + target) &&
           run(bridge, u"CREATE TABLE "_s + target + uR"( (
  id BIGINT NOT NULL PRIMARY KEY, name VARCHAR(64) NOT NULL, note TEXT, amount DECIMAL(12,2),
  ratio DOUBLE, qty INT, flag TINYINT, created DATETIME, day DATE, payload VARBINARY(32))
  ENGINE=InnoDB)"_s) &&
           run(bridge, u"INSERT INTO "_s + target + uR"( SELECT seq,
  CONCAT('customer ', seq, IF(seq % 3 = 0, ' O''Brien', ' Müller')),
  IF(seq % 5 = 0, NULL, CONCAT('note for ', seq, ': say "hi" \\ path C:\\temp; ', REPEAT('x', seq % 40))),
  (seq % 100000) / 100, seq / 7e0, seq % 1000000, seq % 2,
  TIMESTAMP '2020-01-01 00:00:00' + INTERVAL seq SECOND, DATE '2000-01-01' + INTERVAL seq % 9000 DAY,
  IF(seq % 4 = 0, NULL, UNHEX(MD5(seq)))
  FROM )"_s + db + u".seq_1_to_"_s +
                           QString::number(rows));
}

namespace {

// CPU time of the calling thread.
qint64 threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // For example, tv_sec 2 and tv_nsec 500 give 2000000500 ns.
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

GuiStallMeter::GuiStallMeter()
{
    m_clock.start();
    m_lastBusy = threadCpuNanoseconds();
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(1);
    // The timer itself is the context object, so the connection ends when the meter is destroyed.
    QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this] { served(); });
    m_ticker.start();
}

void GuiStallMeter::served()
{
    const qint64 now = m_clock.nsecsElapsed();
    // At a 1 ms interval, a gap well above 1 ms means the thread was kept from its event loop for
    // that long.
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
    const qint64 busy = threadCpuNanoseconds();
    m_longestBusy = std::max(m_longestBusy, busy - m_lastBusy);
    m_lastBusy = busy;
}

void GuiStallMeter::skipGap()
{
    m_last = m_clock.nsecsElapsed();
    m_lastBusy = threadCpuNanoseconds();
}

double GuiStallMeter::longestMs() const
{
    // The gap since the last firing is included, so a stall still running when this is read is
    // counted.
    return double(std::max(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6;
}

double GuiStallMeter::longestBusyMs() const
{
    return double(std::max(m_longestBusy, threadCpuNanoseconds() - m_lastBusy)) / 1e6;
}
