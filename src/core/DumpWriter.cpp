#include "DumpWriter.h"

#include "BackgroundInsertBatcher.h"
#include "DatabaseBridge.h"
#include "DumpDdlBuilder.h"
#include "DumpFile.h"
#include "JobContext.h"
#include "OneLineNames.h"
#include "SqlTextHelpers.h"
#include "StoredColumns.h"
#include "TableTriggerDump.h"

#include <QHash>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRowsPerInsert = 200;
constexpr auto kRule = "-- ----------------------------";
// The server's ER_VIEW_INVALID: a view reads a table, a column or a function that is gone (or
// that its definer may not read). SHOW CREATE VIEW still gives its statement, with this
// warning; making the view again from that statement fails.
constexpr int kViewInvalid = 1356;

// The server's text of the warning that the view it listed is broken; empty when there is none.
// SHOW WARNINGS lists Level, Code, Message.
QString viewInvalidWarning(const QueryResult &warnings)
{
    for (const QList<QVariant> &row : warnings.rows) {
        if (row.value(1).toInt() == kViewInvalid)
            return row.value(2).toString();
    }
    return {};
}

} // namespace

DumpWriter::DumpWriter(JobContext &job, DatabaseBridge &server, DumpFile &file,
                       const QString &database, const Style &style)
    : m_job(job)
    , m_server(server)
    , m_file(file)
    , m_out(file.stream())
    , m_database(database)
    , m_style(style)
{}

void DumpWriter::writeDumpHeader(const QString &host, const QString &date)
{
    const QString &end = m_style.lineEnd;
    m_out << "/*" << end << " Dump SQL File" << end << " Host: " << sqlCommentText(host) << end
          << " Database: " << sqlCommentText(m_database) << end << " Date: " << date << end << "*/"
          << end << end;
}

void DumpWriter::writeBackupHeader(const QString &server, const QString &date)
{
    const QString &end = m_style.lineEnd;
    m_out << "-- Vadrel Backup" << end << "-- Server: " << sqlCommentText(server) << end
          << "-- Database: " << oneLineName(m_database) << end << "-- Date: " << date << end << end;
}

StatusResult DumpWriter::begin()
{
    if (StatusResult set = m_server.executeUpdateResultSync(rowReadingSessionStatement(), {});
        !set.ok())
        return set;
    // The file is UTF-8 whatever the database's character set: the tables' own statements name
    // theirs, and the text of every value is read and written as UTF-8.
    writeDumpPreamble(m_out, u"utf8mb4"_s);
    writeDumpTimeZoneUtc(m_out);
    return {};
}

void DumpWriter::end()
{
    writeDumpTimeZoneRestore(m_out);
    writeDumpEpilogue(m_out);
}

void DumpWriter::writeSectionHeading(const QString &kind, const QString &name)
{
    if (!m_style.sectionComments)
        return;
    const QString &end = m_style.lineEnd;
    m_out << kRule << end << "-- " << kind << " structure for " << sqlCommentText(name) << end
          << kRule << end;
}

StatusResult DumpWriter::writeTable(const QString &table)
{
    const CreateTableDdl ddl = resolveCreateTableDdl(&m_server, m_database, table);
    if (ddl.isView)
        return writeView(table);
    if (!ddl.isValid())
        return {ddl.error};
    if (!ddl.warning.isEmpty())
        m_job.log(ddl.warning);
    const QString &end = m_style.lineEnd;
    writeSectionHeading(u"Table"_s, table);
    m_out << "DROP TABLE IF EXISTS " << quoteName(table) << ';' << end << ddl.statement << ';'
          << end << end;
    if (StatusResult rows = writeRows(table); !rows.ok() || m_job.isCancelled())
        return rows;
    // After the rows, so that replaying them fires no trigger.
    return writeTableTriggers(m_server, m_database, table, m_out, end);
}

StatusResult DumpWriter::writeRows(const QString &table)
{
    const QueryResult columnRows =
        m_server.executeNativeQuerySync(storedColumnsQuery(m_database, table));
    if (!columnRows.ok())
        return {columnRows.error};
    const QList<StoredColumn> columns = storedColumns(columnRows);
    if (columns.isEmpty())
        return {u"The server lists no column of %1."_s.arg(quoteName(table))};

    RowCountResult read;
    {
        // The statements are made on a thread of their own while the rows come in.
        BackgroundInsertBatcher batcher(
            m_out, quoteName(table) + u" ("_s + storedColumnList(columns) + u')', kRowsPerInsert);
        read = m_server.executeRawStreamQueryResult(
            exactRowsSelect(m_database, table, columns), {},
            [&](int columnCount, const char *const *values, const unsigned long *lengths,
                const DatabaseBridge::RawFieldKind *kinds) {
                batcher.appendRawRow(columnCount, values, lengths, kinds);
                if (++m_rows % m_style.progressRows == 0 && m_progress)
                    m_progress(m_rows);
                return !m_job.isCancelled() && !m_file.hasFailed();
            });
        // The blank line comes before the last statement, as in every dump of ours.
        batcher.finish(m_style.lineEnd);
    }
    if (m_progress)
        m_progress(m_rows);
    // A failed write stopped the rows: the disk's reason is the one to tell.
    if (m_file.hasFailed())
        return {m_file.errorString()};
    return {read.error};
}

StatusResult DumpWriter::writeView(const QString &view)
{
    const QueryResult created =
        m_server.executeNativeQuerySync(u"SHOW CREATE VIEW "_s + quoteName(view));
    if (!created.ok())
        return {created.error};
    const QString statement = created.rows.value(0).value(1).toString();
    if (statement.isEmpty())
        return {u"The server gave no statement for the view %1."_s.arg(quoteName(view))};
    const QString &end = m_style.lineEnd;
    const QueryResult warnings = m_server.executeNativeQuerySync(u"SHOW WARNINGS"_s);
    if (!warnings.ok())
        return {warnings.error};
    if (const QString problem = viewInvalidWarning(warnings); !problem.isEmpty()) {
        m_brokenViews.append({view, problem});
        m_out << "-- View " << quotedOneLineName(view)
              << " left out: the server reports it broken: " << sqlCommentText(problem) << end
              << end;
        return {};
    }
    writeSectionHeading(u"View"_s, view);
    // The server's text as it is: its line ends may sit inside string literals.
    m_out << "DROP VIEW IF EXISTS " << quoteName(view) << ';' << end << statement << ';' << end
          << end;
    return {};
}

StatusResult DumpWriter::writeCounted(const QString &name, bool isView)
{
    const qsizetype brokenBefore = m_brokenViews.size();
    StatusResult written = isView ? writeView(name) : writeTable(name);
    if (!written.ok() || m_job.isCancelled() || m_file.hasFailed())
        return written;
    if (m_brokenViews.size() > brokenBefore)
        ++m_job.counts.failures;
    else
        ++m_job.counts.items;
    return written;
}

DumpObjects listDumpObjects(DatabaseBridge &server, const QString &database)
{
    DumpObjects objects;
    const QueryResult listed =
        server.executeNativeQuerySync(u"SHOW FULL TABLES FROM "_s + quoteName(database));
    if (!listed.error.isEmpty()) {
        objects.error = listed.error;
        return objects;
    }
    QList<QString> views;
    for (const QList<QVariant> &row : listed.rows) {
        const QString name = row.value(0).toString();
        if (row.value(1).toString() == "VIEW"_L1)
            views.append(name);
        else
            objects.tables.append(name);
    }
    if (views.isEmpty())
        return objects;
    // A view that reads another must come after it: its definition names the other view in
    // backticks.
    const QueryResult definitions = server.executeNativeQuerySync(
        u"SELECT TABLE_NAME, VIEW_DEFINITION FROM information_schema.VIEWS WHERE TABLE_SCHEMA = "
        "%1"_s.arg(toSqlLiteral(database)));
    if (!definitions.error.isEmpty()) {
        objects.error = definitions.error;
        return objects;
    }
    QHash<QString, QString> definitionOf;
    for (const QList<QVariant> &row : definitions.rows)
        definitionOf.insert(row.value(0).toString(), row.value(1).toString());
    while (!views.isEmpty()) {
        qsizetype next = 0;
        for (qsizetype i = 0; i < views.size(); ++i) {
            const QString &definition = definitionOf.value(views[i]);
            const bool readsAnother =
                std::any_of(views.cbegin(), views.cend(), [&](const QString &other) {
                    return other != views[i] && definition.contains(quoteName(other));
                });
            if (!readsAnother) {
                next = i;
                break;
            }
        }
        objects.views.append(views.takeAt(next));
    }
    return objects;
}
