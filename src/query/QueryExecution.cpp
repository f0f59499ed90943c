#include "QueryExecution.h"

#include "ClosedTabStatements.h"
#include "QueryResultText.h"
#include "QueryStatement.h"
#include "QueryTextStatements.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "RandomSeeds.h"
#include "WhenFinished.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

// One statement of the tab on its way (the count is one too): stop() reads it on the GUI thread
// while the unit that sends the statement writes it on a pool thread.
struct QueryExecution::Ticket
{
    enum class Stage { Waiting, Running, Ended };

    Ticket(DatabaseBridge *connection, const QString &sql, quint64 requestNumber,
           std::shared_ptr<StatementGate> statementGate)
        : bridge(connection)
        , planned(sql)
        , request(requestNumber)
        , gate(std::move(statementGate))
    {}

    // Pool thread: the bridge's unit numbered `unit` takes the statement on.
    void begin(quint64 unit)
    {
        const std::lock_guard lock(m_mutex);
        m_unit = unit;
        m_stage = Stage::Running;
    }
    // Pool thread: the unit is done with the statement, sent or not.
    void end()
    {
        const std::lock_guard lock(m_mutex);
        m_stage = Stage::Ended;
    }
    // GUI thread: the statement is not to be sent any more, and when its unit runs, whatever it
    // sends is killed on the server. Says where the statement was: a unit that has not begun
    // will find the gate withdrawn and send nothing, and one that has begun sends nothing more.
    Stage stop();
    // GUI thread: the statement is not to be sent any more; one the server runs goes on.
    void withhold() { gate->withdraw(); }

    // The connection the statement goes to. Used only while its unit runs, which keeps the
    // bridge alive until the unit is done.
    DatabaseBridge *const bridge;
    // GUI thread only.
    const QString planned;
    QFuture<Sent> answer;   // once sent to the bridge
    const quint64 request;  // the statement request it answers; 0 for the count
    bool withdrawn = false; // reported as stopped before it was sent
    // What the unit's statements pass before they leave: held while the tab's work is, and
    // withdrawn by a stop.
    const std::shared_ptr<StatementGate> gate;

private:
    std::mutex m_mutex;
    Stage m_stage = Stage::Waiting; // guarded by m_mutex
    quint64 m_unit = 0;             // guarded by m_mutex
    bool m_killed = false;          // guarded by m_mutex
};

namespace {

QueryResult failed(const QString &error)
{
    QueryResult result;
    result.error = error;
    return result;
}

// What the tab says of a session of its earlier runs that is gone, which may have held the
// user's transaction.
QString sessionGone(const EndedUserTransaction &transaction)
{
    const QString gone = u"the temporary tables, user variables and settings (sql_mode, time "
                         "zone, …) of the old session are gone"_s;
    return (transaction.isEmpty() ? gone : gone + u", and "_s + transaction.rolledBack()) + u'.';
}

// The transaction of the user's that the session numbered `ended` held, if it held one.
EndedUserTransaction transactionEndedWith(const BridgeSession &session, quint64 ended)
{
    const EndedUserTransaction transaction = session.endedUserTransaction();
    return transaction.session == ended ? transaction : EndedUserTransaction();
}

// Why the text was not sent: the session `ended` is gone.
QString newSessionNotice(const BridgeSession &session, quint64 ended)
{
    return u"The connection was opened again since this tab last ran, so this is a new session: "_s +
           sessionGone(transactionEndedWith(session, ended)) +
           u" Nothing of the text was run; Run it again to run it in the new session."_s;
}

// What a statement that Stop withdrew while it waited for the connection reports; also when
// its unit had begun, but the text had not left yet.
const QString kWithdrawn =
    u"Stopped while it waited for the connection: it was not sent, and nothing of it ran."_s;

// Why the text was not sent when the connection could not be opened: `error` is the connect's.
QString unreachableNotice(const QString &error)
{
    return u"The server cannot be reached, so nothing of the text was run: "_s + error;
}

// What follows the error of a text that found the connection lost.
QString reopenedNote(const BridgeSession &session, quint64 ended)
{
    return u"The connection was opened again, so this is a new session: "_s +
           sessionGone(transactionEndedWith(session, ended));
}

// The tab's database and the work's statement, sent while the unit holds the connection.
// `planned` stands for what was to be sent when the unit ends before the work has run. Before
// the work the unit sends nothing unless the session must change its database, so the text
// reads of the statement before it what it would read in one session of the mariadb client.
// All pages of the connection share its session, so what one tab's text made there is there for
// every tab: when the newest session that a tab's text went to has ended since this tab last met
// the connection's session (`knownSession`), the text is not sent, and the tab is told instead.
// The check and the statements are one unit, so nobody can open the connection again in
// between. While the session holds text of any tab, the statements go only to it: a connection
// found lost is opened again for the next run, without the text. Otherwise the text goes on in
// whatever session the connection has.
QueryExecution::Sent runInDatabase(BridgeSession &session, const QString &database,
                                   const QString &planned, const QueryExecution::Work &work,
                                   QueryExecution::Ticket &ticket, quint64 knownSession)
{
    // The session the tab knows from now on: the one its text goes to, or the new one it was
    // told of; a run that sent nothing leaves it as it was.
    QueryExecution::Sent sent{planned, {}, {}, knownSession, false};
    // Whatever the unit sends, the program's own statements and the text, waits while the tab's
    // work is held, and is not sent once the statement was stopped.
    session.sendThrough(ticket.gate);
    // The unit is noted before the check: a stop that found no unit yet has withdrawn the
    // statement by then.
    ticket.begin(session.unit());
    const auto done = [&] {
        ticket.end();
        return sent;
    };
    // Stopped after its turn began, before its text left: nothing of it ran.
    const auto withdrawn = [&] {
        sent = {planned, failed(kWithdrawn), {}, knownSession, false};
        return done();
    };
    // Withdrawn before its unit began, nothing of it is sent. It reports so here, since a stop
    // that came while the unit was being taken on found it begun and left the report to it.
    if (ticket.gate->isWithdrawn())
        return withdrawn();
    const auto toldOfNewSession = [&] {
        sent.session = session.sessionNumber();
        sent.holds = false;
    };
    if (const quint64 ended = session.endedUserTextSession(); ended != 0 && ended >= knownSession) {
        sent.result = failed(newSessionNotice(session, ended));
        toldOfNewSession();
        return done();
    }
    const bool keptToSession = session.holdsUserText();
    if (keptToSession)
        session.keepToSession();
    const quint64 entered = session.sessionNumber();
    StatusResult ready = session.checkConnection();
    if (ready.ok() && !database.isEmpty())
        ready = session.useDatabase(database);
    if (ticket.gate->isWithdrawn() && (!ready.ok() || session.withdrawn()))
        return withdrawn();
    if (!ready.ok()) {
        sent.result = failed(ready.error);
        if (keptToSession && session.sessionNumber() != entered) {
            // The connection was found lost, and is open again.
            sent.result.error = newSessionNotice(session, entered);
            toldOfNewSession();
        } else if (session.connectionLost()) {
            sent.result.error = unreachableNotice(ready.error);
        }
        return done();
    }
    sent = work(session);
    sent.session = knownSession;
    if (session.withdrawn())
        return withdrawn();
    if (sent.sql.isEmpty()) // the work sent nothing of the text
        return done();
    if (const quint64 textSession = session.noteUserText(); textSession != 0) {
        sent.session = textSession;
        sent.holds = true;
        if (session.sessionNumber() != textSession) {
            // The connection was found lost on the way, and is open again.
            sent.result.error =
                joinSentences(sent.result.error, reopenedNote(session, textSession));
            toldOfNewSession();
        }
    }
    return done();
}

// How the session reads the quotes of `text`. Only a text with a backslash or a double quote
// can be read otherwise under another sql_mode; for any other the mode is not asked.
SqlQuoting sessionQuoting(BridgeSession &session, const QString &text)
{
    if (!SqlQuoting::mayDiffer(text))
        return {};
    const ScalarResult mode = session.scalar(u"SELECT @@SESSION.sql_mode"_s);
    // Unread, the default reading stands; what is built around the text still goes alone.
    return mode.ok() ? SqlQuoting::fromSqlMode(mode.value.toString()) : SqlQuoting();
}

QueryExecution::Sent sendAlone(BridgeSession &session, const QString &sql, SqlQuoting quoting = {})
{
    return {sql, session.queryAlone(sql), quoting};
}

} // namespace

// The kill is made while the unit cannot end, so the bridge is still there. It names the unit:
// if that has ended by the time the kill has connected, it reaches nothing, never the next unit
// on the connection (another tab's statement or a save). A statement is killed once, however
// often it is stopped.
QueryExecution::Ticket::Stage QueryExecution::Ticket::stop()
{
    withhold();
    std::function<bool()> kill;
    Stage stage = Stage::Waiting;
    {
        const std::lock_guard lock(m_mutex);
        stage = m_stage;
        if (stage == Stage::Running && !m_killed) {
            kill = bridge->statementKiller(m_unit);
            m_killed = true;
        }
    }
    // Whether the kill worked shows in the statement's own outcome.
    if (kill)
        static_cast<void>(QtConcurrent::run(DatabaseBridge::killerPool(), [kill] { kill(); }));
    return stage;
}

QueryExecution::QueryExecution(QObject *parent)
    : QObject(parent)
{}

// Nothing is reported any more: the tab is going. A statement whose unit had begun may have run
// before its stop reached it; one whose unit had not begun sends nothing.
QueryExecution::~QueryExecution()
{
    withhold();
    for (const auto &ticket : std::as_const(m_statements)) {
        if (ticket->stop() != Ticket::Stage::Waiting && m_heir)
            m_heir->adopt(m_tabName, ticket->answer);
    }
    if (m_count)
        m_count->stop();
}

// Before anything is killed: a kill frees the connection, where a statement still waiting
// would otherwise be sent.
void QueryExecution::withhold()
{
    m_gates.withdraw();
}

void QueryExecution::withholdForGood()
{
    m_gone = true;
    m_gates.withdrawForGood();
}

void QueryExecution::setHeir(ClosedTabStatements *heir)
{
    m_heir = heir;
}

void QueryExecution::setBridge(DatabaseBridge *bridge)
{
    m_bridge = bridge;
    // A tab that comes to a connection whose session holds other tabs' text meets that session:
    // it has lost nothing there unless that session ends. One that comes while no text went to
    // the session the connection holds (also one opened just after a loss) has met none, so an
    // ended session that held text is news to it.
    if (bridge && holdIndex(bridge) < 0)
        m_holds.append({bridge, bridge->sessionHoldingUserText(), false});
}

quint64 QueryExecution::heldSession() const
{
    const qsizetype at = holdIndex(m_bridge);
    return at >= 0 && m_holds[at].holds ? m_holds[at].session : 0;
}

quint64 QueryExecution::knownSession() const
{
    const qsizetype at = holdIndex(m_bridge);
    return at >= 0 ? m_holds[at].session : 0;
}

qsizetype QueryExecution::holdIndex(const DatabaseBridge *bridge) const
{
    if (!bridge)
        return -1;
    const auto found = std::find_if(m_holds.cbegin(), m_holds.cend(),
                                    [bridge](const Hold &hold) { return hold.bridge == bridge; });
    return found == m_holds.cend() ? -1 : found - m_holds.cbegin();
}

// Another connection opened at the address of one that was closed must not find its record, so
// the records of closed connections go first.
QueryExecution::Hold &QueryExecution::holdOn(DatabaseBridge *bridge)
{
    m_holds.removeIf([](const Hold &hold) { return hold.bridge.isNull(); });
    const qsizetype at = holdIndex(bridge);
    if (at >= 0)
        return m_holds[at];
    m_holds.append({bridge, 0, false});
    return m_holds.last();
}

// Statements come back in any order: a newer session outweighs an older one, and a tab holds a
// session once any of its texts went there.
void QueryExecution::noteSession(Hold &hold, const Sent &sent)
{
    if (sent.session > hold.session) {
        hold.session = sent.session;
        hold.holds = sent.holds;
    } else if (sent.session == hold.session) {
        hold.holds = hold.holds || sent.holds;
    }
}

bool QueryExecution::isBusy() const
{
    return !m_statements.isEmpty();
}

void QueryExecution::beginRun()
{
    m_runs.start();
    m_runSeeds = {};
    if (m_count) {
        m_count->stop();
        dropCount();
    }
}

void QueryExecution::runText(const QString &text, qint64 offset, int pageSize)
{
    request(text, [text, offset, pageSize](BridgeSession &session) -> Sent {
        // Nothing goes before a text that reads what the statement before it left, not even a
        // read of the session's sql_mode: it is read as the server's latest report shows the
        // session's quoting.
        const SqlQuoting reported = session.reportedQuoting();
        const bool readsPrevious = QueryStatement::readsPreviousStatement(text, reported);
        const SqlQuoting quoting = readsPrevious ? reported : sessionQuoting(session, text);
        const QueryStatement statement(text, quoting);
        // Read last before the text, so that nothing moves them on in between; only for a
        // query, whose rows the export reads again.
        RandomSeeds seeds;
        seeds.leftUnread = readsPrevious;
        if (!readsPrevious && statement.isQuery())
            seeds = readRandomSeeds(session);
        Sent sent = statement.isPaged()
                        ? sendAlone(session, statement.pageText(offset, pageSize), quoting)
                        : Sent{text, session.query(text), quoting};
        sent.seeds = seeds;
        return sent;
    });
}

void QueryExecution::runStatement(const QString &sql)
{
    request(sql, [sql](BridgeSession &session) { return sendAlone(session, sql); });
}

void QueryExecution::explain(const QString &text)
{
    const QString sql = u"EXPLAIN "_s + text;
    request(sql, [text, sql](BridgeSession &session) -> Sent {
        const SqlQuoting quoting = sessionQuoting(session, text);
        if (const qsizetype statements = queryTextStatements(text, quoting).size(); statements > 1)
            return {QString(), failed(explainRefusal(statements)), quoting};
        return sendAlone(session, sql, quoting);
    });
}

void QueryExecution::request(const QString &planned, const Work &work)
{
    const quint64 statement = m_statementRequests.start();
    if (!m_bridge) {
        QMetaObject::invokeMethod(
            this,
            [this, statement, planned] {
                if (m_statementRequests.isLatest(statement))
                    emit statementFinished(planned, failed(u"Not connected"_s), false, {});
            },
            Qt::QueuedConnection);
        return;
    }
    auto ticket = std::make_shared<Ticket>(m_bridge, planned, statement, m_gates.open(m_bridge));
    const bool wasBusy = isBusy();
    m_statements.append(ticket);
    send(work, ticket, [this, run = m_runs.latest(), ticket, bridge = m_bridge](const Sent &sent) {
        if (bridge)
            noteSession(holdOn(bridge), sent);
        if (ticket->withdrawn) // reported when it was withdrawn
            return;
        finishStatement(ticket);
        if (m_gone) { // nobody is left in the tab to see it
            if (m_heir)
                m_heir->answered(m_tabName, sent);
            return;
        }
        if (sent.seeds && m_runs.isLatest(run))
            m_runSeeds = *sent.seeds;
        if (m_statementRequests.isLatest(ticket->request))
            emit statementFinished(sent.sql, sent.result, ticket->gate->isWithdrawn(),
                                   sent.quoting);
    });
    if (!wasBusy)
        emit busyChanged(true);
}

void QueryExecution::finishStatement(const std::shared_ptr<Ticket> &ticket)
{
    m_statements.removeOne(ticket);
    if (!isBusy())
        emit busyChanged(false);
}

// A statement stopped before its unit began is never sent: it is reported now, not when the
// connection comes free for it, which may be long after.
void QueryExecution::withdraw(const std::shared_ptr<Ticket> &ticket)
{
    ticket->withdrawn = true;
    finishStatement(ticket);
    if (m_statementRequests.isLatest(ticket->request))
        emit statementFinished(ticket->planned, failed(kWithdrawn), true, {});
}

void QueryExecution::runCount(const QString &sql)
{
    if (!m_bridge)
        return;
    if (m_count) // one count at a time: the new one takes its place
        m_count->stop();
    const quint64 run = m_runs.latest();
    auto ticket = std::make_shared<Ticket>(m_bridge, sql, 0, m_gates.open(m_bridge));
    m_count = ticket;
    const auto count = [sql](BridgeSession &session) {
        return sendAlone(session, sql);
    };
    send(count, ticket, [this, run, ticket](const Sent &sent) {
        if (m_count != ticket)
            return; // stopped before it was sent, or replaced
        m_count.reset();
        const QueryResult &result = sent.result;
        bool ok = false;
        const qint64 rows =
            result.error.isEmpty() && !result.rows.isEmpty() && !result.rows.first().isEmpty()
                ? result.rows.first().first().toLongLong(&ok)
                : 0;
        if (ok && m_runs.isLatest(run))
            emit countFinished(rows);
        emit countingChanged(false);
    });
    emit countingChanged(true);
}

void QueryExecution::stop()
{
    withhold();
    const QList<std::shared_ptr<Ticket>> statements = m_statements;
    for (const auto &ticket : statements) {
        if (ticket->stop() == Ticket::Stage::Waiting)
            withdraw(ticket);
    }
    stopCount();
}

void QueryExecution::hold()
{
    m_gates.hold();
}

void QueryExecution::release()
{
    m_gates.release();
}

bool QueryExecution::isBusyOn(const DatabaseBridge *bridge) const
{
    return std::any_of(m_statements.cbegin(), m_statements.cend(),
                       [bridge](const auto &ticket) { return ticket->bridge == bridge; });
}

void QueryExecution::withholdOn(const DatabaseBridge *bridge)
{
    m_gates.withdrawOn(bridge);
}

void QueryExecution::stopOn(const DatabaseBridge *bridge)
{
    withholdOn(bridge);
    const QList<std::shared_ptr<Ticket>> statements = m_statements;
    for (const auto &ticket : statements) {
        if (ticket->bridge == bridge && ticket->stop() == Ticket::Stage::Waiting)
            withdraw(ticket);
    }
    if (m_count && m_count->bridge == bridge)
        stopCount();
}

// A count the server runs reports its end when it comes back; any other is done with now.
void QueryExecution::stopCount()
{
    if (m_count && m_count->stop() != Ticket::Stage::Running)
        dropCount();
}

void QueryExecution::dropCount()
{
    m_count.reset();
    emit countingChanged(false);
}

void QueryExecution::send(const Work &work, const std::shared_ptr<Ticket> &ticket,
                          const std::function<void(const Sent &)> &done)
{
    ticket->answer =
        m_bridge->runExclusive([database = m_database, tab = m_tabName, planned = ticket->planned,
                                work, ticket, known = knownSession()](BridgeSession &session) {
            session.sendForTab(tab);
            return runInDatabase(session, database, planned, work, *ticket, known);
        });
    whenFinished(this, ticket->answer, done);
}
