#include "TablePasteJob.h"

#include "PastedTableDefinition.h"
#include "TableOperations.h"

#include "DatabaseBridge.h"
#include "JobContext.h"
#include "SqlTextHelpers.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRowsPerInsert = 100;
constexpr qsizetype kNameLength = 64; // the longest name the server takes
// A statement also ends once its tuples reach this size, so wide rows stay far below the
// server's max_allowed_packet.
constexpr qsizetype kInsertBytes = 1 << 20;

// The paste's own session: rows go in as a dump would load them (no strict conversions that
// reject stored zero dates, 0 kept in AUTO_INCREMENT columns, backslash escapes on, TIMESTAMPs
// in UTC as the copy read them), and tables may be created before the ones they reference.
const QString kPasteSessionSettings =
    u"SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO', time_zone = '+00:00', "
    "foreign_key_checks = 0"_s;

QString insertPrefix(const QString &database, const QString &table, const QList<QString> &columns)
{
    QString prefix = u"INSERT INTO "_s + quoteTable(database, table);
    if (!columns.isEmpty()) {
        QList<QString> names;
        names.reserve(columns.size());
        for (const QString &column : columns)
            names.append(quoteName(column));
        prefix += u" ("_s + names.join(u", "_s) + u')';
    }
    return prefix + u" VALUES "_s;
}

// One INSERT statement's worth of rows.
struct InsertBatch
{
    QByteArray statement; // the prefix and the tuples
    int tuples = 0;
    QString error; // a row that could not be read; the batch is not to be sent then
};

// Fills `buffer` (its space reused) with the prefix and the next rows, up to one statement's
// worth; no tuples once the rows are all read.
InsertBatch buildInsertBatch(ClipboardRowReader &rows, const QByteArray &prefix, QByteArray buffer)
{
    InsertBatch batch;
    batch.statement = std::move(buffer);
    batch.statement.truncate(0);
    batch.statement.reserve(prefix.size() + kInsertBytes + kInsertBytes / 4);
    batch.statement.append(prefix);
    for (;;) {
        const qsizetype before = batch.statement.size();
        if (batch.tuples > 0)
            batch.statement.append(", ", 2);
        if (!rows.appendNextTuple(batch.statement)) {
            batch.statement.truncate(before);
            batch.error = rows.error();
            return batch;
        }
        if (++batch.tuples == kRowsPerInsert ||
            batch.statement.size() - prefix.size() >= kInsertBytes)
            return batch;
    }
}

// One run of the paste: its connection and the tables it has created so far.
class PasteRun
{
public:
    PasteRun(JobContext &job, const TablePasteRequest &request, TablePasteReport &report)
        : m_job(job)
        , m_request(request)
        , m_report(report)
    {}

    JobOutcome run();

private:
    QString pasteTable(int index, const PastedTableDefinition &definition);
    QString insertRows(int index, const QString &target);
    QString chooseTargetNames();
    FreeNameResult freeTargetName(const QString &source, const QSet<QString> &chosen);
    QString freeForeignKeyNames(PastedTableDefinition &definition);
    JobOutcome endWith(const QString &error);
    void dropCreatedTables();

    JobContext &m_job;
    const TablePasteRequest &m_request;
    TablePasteReport &m_report;
    DatabaseBridge *m_server = nullptr;
    QList<QString> m_targets; // the target name of each table, in order
    // The source name of each table the paste holds and its target name (of the first table of
    // that name, should the document hold it twice): what the foreign keys between them follow.
    QHash<QString, QString> m_targetOfSource;
};

JobOutcome PasteRun::run()
{
    QList<PastedTableDefinition> definitions;
    for (const ClipboardTable &table : m_request.tables) {
        definitions.append(checkPastedCreateTable(table.createSql, table.name));
        if (!definitions.last().ok())
            return m_job.failed(definitions.last().error);
    }

    ConnectionInfo profile = m_request.profile;
    // Foreign keys to tables of the same database name them without a database, so the
    // session's own database is the target.
    profile.database = m_request.database;
    QString error;
    const JobConnectionResult connection = m_job.openConnection(profile);
    if (!connection.ok())
        return m_job.failed(connection.error);
    m_server = connection.bridge;
    if (const StatusResult single = m_server->setMultiStatementsEnabled(false); !single.ok())
        return m_job.failed(single.error);
    if (const StatusResult set = m_server->executeUpdateResultSync(kPasteSessionSettings, {});
        !set.ok())
        return m_job.failed(set.error);
    error = chooseTargetNames();
    if (!error.isEmpty())
        return endWith(error);

    for (int i = 0; i < m_request.tables.size(); ++i) {
        if (m_job.isCancelled())
            return endWith(QString());
        m_job.setProgress(i, m_request.tables.size());
        m_job.log(m_request.tables[i].name);
        error = pasteTable(i, definitions[i]);
        if (!error.isEmpty() || m_job.isCancelled())
            return endWith(error);
    }
    m_job.setProgress(m_request.tables.size(), m_request.tables.size());
    return m_job.done();
}

// Every table's target name is chosen before the first table is created, since a table's
// foreign keys may reference one that comes after it. The error of a failed look-up, else empty.
QString PasteRun::chooseTargetNames()
{
    if (m_request.tables.size() == 1) {
        m_targets = {m_request.singleTargetName};
    } else {
        QSet<QString> chosen; // compared exactly, as the server compares table names on Linux
        for (const ClipboardTable &table : m_request.tables) {
            const FreeNameResult free = freeTargetName(table.name, chosen);
            if (!free.ok())
                return u"Failed to create table %1: %2"_s.arg(table.name, free.error);
            chosen.insert(free.name);
            m_targets.append(free.name);
        }
    }
    for (qsizetype i = 0; i < m_request.tables.size(); ++i) {
        if (!m_targetOfSource.contains(m_request.tables[i].name))
            m_targetOfSource.insert(m_request.tables[i].name, m_targets[i]);
    }
    return QString();
}

// A name chosen for an earlier table of the paste counts as taken: that table will be there by
// the time this one is created.
FreeNameResult PasteRun::freeTargetName(const QString &source, const QSet<QString> &chosen)
{
    return findFreeTableName(source, [&](const QString &name) {
        if (chosen.contains(name))
            return ScalarResult{{}, 1};
        return m_server->executeScalarResult(tableNameTakenQuery(m_request.database, name));
    });
}

// A foreign key's name must be free in the whole database, not only in its table: a name taken
// there (a table pasted into its own database, or twice) becomes the first free one of
// name_copy, name_copy_1, ... The error of a failed look-up, else empty.
QString PasteRun::freeForeignKeyNames(PastedTableDefinition &definition)
{
    const QList<QString> names = foreignKeyNames(definition);
    QSet<QString> inTable; // the server compares these names ignoring case
    for (const QString &name : names)
        inTable.insert(name.toLower());
    QHash<QString, QString> newNames;
    for (const QString &name : names) {
        const auto taken = [&](const QString &candidate) {
            if (candidate != name && inTable.contains(candidate.toLower()))
                return ScalarResult{{}, 1};
            return m_server->executeScalarResult(
                foreignKeyNameTakenQuery(m_request.database, candidate));
        };
        const ScalarResult nameTaken = taken(name);
        if (!nameTaken.ok())
            return nameTaken.error;
        if (nameTaken.value.toLongLong() == 0)
            continue;
        // Room for the longest suffix within the server's 64 characters.
        const FreeNameResult free = findFreeTableName(name.left(kNameLength - 12), taken);
        if (!free.ok())
            return free.error;
        newNames.insert(name, free.name);
        inTable.insert(free.name.toLower());
    }
    definition = renameForeignKeys(definition, newNames);
    return QString();
}

QString PasteRun::pasteTable(int index, const PastedTableDefinition &checked)
{
    const ClipboardTable &table = m_request.tables[index];
    const QString &target = m_targets[index];
    // A table's references to itself follow its own target name, also where the document holds
    // its name twice.
    QHash<QString, QString> referenced = m_targetOfSource;
    referenced.insert(table.name, target);
    PastedTableDefinition definition = renameReferencedTables(checked, referenced);
    QString error = freeForeignKeyNames(definition);
    if (!error.isEmpty())
        return u"Failed to create table %1: %2"_s.arg(target, error);

    const StatusResult created = m_server->executeUpdateResultSync(
        pastedCreateTableStatement(m_request.database, target, definition), {});
    if (!created.ok())
        return u"Failed to create table %1: %2"_s.arg(target, created.error);
    m_report.created.append(target);

    error = insertRows(index, target);
    if (error.isEmpty() && !m_job.isCancelled()) {
        m_report.pasted.append(target);
        ++m_job.counts.items;
    }
    return error;
}

// The rows in one transaction, so that the table's rows are written once, at the commit. A
// failure or a cancel rolls back first: the open transaction would otherwise hold the table
// against the DROP that takes it back.
QString PasteRun::insertRows(int index, const QString &target)
{
    const ClipboardTable &table = m_request.tables[index];
    if (table.rowCount == 0)
        return QString();
    const auto rollBack = [&](const QString &reason) {
        // Its own failure is left unsaid on purpose: the user is told why the rows stopped, and
        // the DROP that takes the table back ends the transaction in any case.
        static_cast<void>(m_server->rollbackResult());
        return reason.isEmpty() ? QString() : u"Failed to insert into %1: %2"_s.arg(target, reason);
    };
    if (const StatusResult started = m_server->startTransactionResult(); !started.ok())
        return rollBack(started.error);

    const QByteArray prefix = insertPrefix(m_request.database, target, table.columns).toUtf8();
    ClipboardRowReader rows = m_request.file ? ClipboardRowReader(*m_request.file, table)
                                             : ClipboardRowReader(m_request.json, table);
    // The next statement is built on a thread of its own while the server inserts the last.
    // Declared after the rows it reads: going out of scope, it waits for the batch it builds.
    QThreadPool builder;
    builder.setMaxThreadCount(1);
    const auto buildNext = [&](QByteArray buffer) {
        return QtConcurrent::run(&builder, [&rows, &prefix, buffer = std::move(buffer)]() mutable {
            return buildInsertBatch(rows, prefix, std::move(buffer));
        });
    };
    QFuture<InsertBatch> next = buildNext(QByteArray());
    QByteArray spare; // the buffer of the statement sent last, for the one after next
    qint64 rowsSent = 0;
    for (;;) {
        InsertBatch batch = next.takeResult();
        if (!batch.error.isEmpty())
            return rollBack(batch.error);
        if (batch.tuples == 0)
            break;
        next = buildNext(std::move(spare));
        const StatusResult sent = m_server->executeUtf8UpdateSync(batch.statement);
        if (!sent.ok())
            return rollBack(sent.error);
        spare = std::move(batch.statement);
        rowsSent += batch.tuples;
        m_job.counts.rows += batch.tuples;
        if (m_request.afterBatch)
            m_request.afterBatch(index, rowsSent, m_server);
        if (m_job.isCancelled())
            return rollBack(QString());
    }
    if (const StatusResult committed = m_server->commitResult(); !committed.ok())
        return u"Failed to commit paste: "_s + committed.error;
    return QString();
}

// Ends a run that failed (`error`) or was cancelled (empty `error`): the tables it created go
// again.
JobOutcome PasteRun::endWith(const QString &error)
{
    dropCreatedTables();
    if (error.isEmpty() || m_job.isCancelled())
        return m_job.cancelled();
    return m_job.failed(error);
}

void PasteRun::dropCreatedTables()
{
    TableCleanupResult cleanup{m_report.created, QString()};
    if (!cleanup.ok() && !m_job.isCancelled())
        cleanup = dropTables(*m_server, m_request.database, cleanup.remaining);
    cleanup = dropTablesOnOwnConnection(m_request.profile, m_request.database, cleanup.remaining);
    m_report.remaining = cleanup.remaining;
    m_report.remainingError = cleanup.error;
}

} // namespace

QString describePasteLeftovers(const QString &database, const TablePasteReport &report)
{
    if (report.created.isEmpty())
        return u"No table was created in '%1'."_s.arg(database);
    if (report.remaining.isEmpty())
        return u"Nothing was left behind: the tables this paste had created in '%1' were "
               "dropped again."_s.arg(database);
    return u"These tables created by the paste could not be dropped and remain in '%1': %2 (%3)"_s
        .arg(database, report.remaining.join(u", "_s), report.remainingError);
}

StatusResult checkPasteTables(const QList<ClipboardTable> &tables)
{
    for (const ClipboardTable &table : tables) {
        const PastedTableDefinition definition =
            checkPastedCreateTable(table.createSql, table.name);
        if (!definition.ok())
            return {definition.error};
    }
    return {};
}

QString tableNameTakenQuery(const QString &database, const QString &name)
{
    return u"SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = '%1' AND "
           "TABLE_NAME = '%2'"_s.arg(escapeSqlStringContents(database),
                                     escapeSqlStringContents(name));
}

QString foreignKeyNameTakenQuery(const QString &database, const QString &name)
{
    return u"SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = "
           "%1 AND CONSTRAINT_NAME = %2 AND CONSTRAINT_TYPE = 'FOREIGN KEY'"_s.arg(
               toSqlLiteral(database), toSqlLiteral(name));
}

FreeNameResult findFreeTableName(const QString &source, const TableNameCheck &isTaken)
{
    QString candidate = source;
    for (int suffix = 0;; ++suffix) {
        const ScalarResult taken = isTaken(candidate);
        if (!taken.ok())
            return {QString(), taken.error};
        if (taken.value.toLongLong() == 0)
            return {candidate, QString()};
        candidate = suffix == 0 ? source + u"_copy"_s : source + u"_copy_%1"_s.arg(suffix);
    }
}

JobOutcome pasteTablesJob(JobContext &job, const TablePasteRequest &request)
{
    TablePasteReport report;
    return PasteRun(job, request, report).run().withReport(report);
}
