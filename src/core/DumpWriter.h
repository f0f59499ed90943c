#pragma once

#include "BridgeResults.h"
#include "ResultError.h"

#include <QList>
#include <QString>

#include <functional>

class DatabaseBridge;
class DumpFile;
class JobContext;
class QTextStream;

// The one writer of the program's dump files, for every dump: the database and table dumps,
// the backups and the data tab's single-table dump. A file holds, in this order: a comment
// header (writeDumpHeader or writeBackupHeader, or none), the preamble, a section per table
// (DROP TABLE IF EXISTS, the CREATE TABLE statement, the rows as multi-row INSERT statements
// with a column list that leaves out generated columns, then the table's triggers, so that
// replaying the rows fires none), a section per view after all tables (DROP VIEW IF EXISTS and
// CREATE VIEW, no rows), and the epilogue. Names are escaped everywhere. The rows are read so
// that they insert back unchanged (StoredColumns.h): TIMESTAMPs in UTC, which the file sets for
// its session between begin() and end(), and FLOATs with all their digits.
//
// Runs its queries blocking on the job's own connection, whose current database must be the
// dumped one (a view's statement then names its tables without their database, so the file can
// be replayed in another one), and whose sql_mode must be the program's (ProgramSqlMode::use):
// under the server's, SHOW CREATE may leave options out and quote names as strings.
class DumpWriter final
{
public:
    struct Style
    {
        // "-- Table structure for <name>" between rule lines before each section.
        bool sectionComments = true;
        // Ends the lines the writer makes itself; the shared helpers' lines end in LF, and the
        // server's statements keep their own line breaks, which may sit inside string literals.
        QString lineEnd = QStringLiteral("\r\n");
        // Rows between two progress reports.
        qint64 progressRows = 500;
    };

    // A view left out of the file (writeView), with what the server said of it.
    struct BrokenView
    {
        QString name;
        QString problem; // the server's text, as SHOW WARNINGS gives it
    };

    // Called with the rows written so far (over all tables), every Style::progressRows rows
    // and after each table.
    using RowProgress = std::function<void(qint64 rows)>;

    // Writes into `file`, which is open; once a write to it failed, rows are no longer read.
    DumpWriter(JobContext &job, DatabaseBridge &server, DumpFile &file, const QString &database,
               const Style &style);

    void setRowProgress(RowProgress progress) { m_progress = std::move(progress); }
    qint64 rowsWritten() const { return m_rows; }
    // The views left out so far, in the order written.
    const QList<BrokenView> &brokenViews() const { return m_brokenViews; }

    // "/*", " Dump SQL File", the host, the database and the date, "*/" and an empty line.
    void writeDumpHeader(const QString &host, const QString &date);
    // "-- Vadrel Backup", the server it was made from, the database, the date, and an empty
    // line. Each on a line of its own, whatever line breaks `server` holds; the database as
    // oneLineName writes it, so that the header names it exactly.
    void writeBackupHeader(const QString &server, const QString &date);
    // Sets the connection's session to read rows as they are stored (TIMESTAMPs in UTC), then
    // writes the preamble and the lines that make the file's session take them in UTC.
    StatusResult begin();
    // The lines that give the file's session its time zone back, and the epilogue.
    void end();

    // A cancel stops the rows early with a result that is ok() (the caller asks the job). A
    // failed write to the file stops the rows with what the system said (a full disk). A
    // table's structure that the server could only rebuild from information_schema is written
    // with a warning in the job's log. writeTable writes a view as writeView does.
    StatusResult writeTable(const QString &table);
    // A view that the server reports broken (it reads a table or a column that is gone) is left
    // out, neither dropped nor made, with a comment line that says so, and listed in
    // brokenViews(): a replay would drop the database's own view and then stop at making it
    // again, and the views after it would never be made.
    StatusResult writeView(const QString &view);
    // writeTable, or writeView for a view the server listed as one, counted in the job's counts:
    // an item written, or a failure for a view left out.
    StatusResult writeCounted(const QString &name, bool isView);

private:
    void writeSectionHeading(const QString &kind, const QString &name);
    StatusResult writeRows(const QString &table);

    JobContext &m_job;
    DatabaseBridge &m_server;
    DumpFile &m_file;
    QTextStream &m_out;
    QString m_database;
    Style m_style;
    RowProgress m_progress;
    qint64 m_rows = 0;
    QList<BrokenView> m_brokenViews;
};

// The tables and views of a database as the server lists them, each in the server's order.
struct [[nodiscard]] DumpObjects : ResultError
{
    QList<QString> tables;
    QList<QString> views; // ordered so that a view comes after the views it reads
};
DumpObjects listDumpObjects(DatabaseBridge &server, const QString &database);
