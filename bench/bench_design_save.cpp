// Saving a table design that changes one column's comment on a large table: the designer's own
// save (its page, its statements and its reload, run offscreen) against the same single-column
// ALTER TABLE through the mariadb client. bench/run.sh runs both sides.
//   bench_design_save setup <port> <user> <password> <database> <rows>
//   bench_design_save save  <port> <user> <password> <database> <saves> <tag>
// "setup" creates the table design_rows; "save" opens it in a designer and saves it <saves>
// times, each time with the comment of the column note set to "<tag> <n>", and prints the mean
// time of a save (Save pressed until its outcome is shown and the design can be edited again),
// the mean time until the SQL preview shows the new comment as well, and the longest time the
// GUI thread went without handling events during the saves and the reloads after them.
#include "BenchSupport.h"
#include "DatabaseBridge.h"
#include "FieldsGridRows.h"
#include "FieldsPage.h"
#include "SqlCodeEditor.h"
#include "SqlPreviewPage.h"
#include "SqlTextHelpers.h"
#include "TableDesigner.h"
#include "UserPrompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Shows nothing; remembers the last outcome of a save.
class BenchPrompts final : public UserPrompts
{
public:
    void warning(QWidget *, const QString &title, const QString &text) override
    {
        last = title + u'|' + text;
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    void critical(QWidget *parent, const QString &title, const QString &text) override
    {
        warning(parent, title, text);
    }
    void information(QWidget *, const QString &title, const QString &text) override
    {
        last = title + u'|' + text;
    }

    QString last;
};

// A table with the kinds of column a save must keep as they are: a key, ON UPDATE, a column in
// another character set, an empty-string default and a check.
int setup(DatabaseBridge &bridge, const QString &database, qint64 rows)
{
    const QString db = quoteName(database);
    const bool ok = run(bridge, u"CREATE DATABASE IF NOT EXISTS "_s + db) &&
                    run(bridge, u"DROP TABLE IF EXISTS "_s + db + u".design_rows"_s) &&
                    run(bridge, u"CREATE TABLE "_s + db + uR"(.design_rows (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  qty INT DEFAULT NULL CHECK (qty >= 0),
  note VARCHAR(100) DEFAULT NULL,
  code VARCHAR(20) CHARACTER SET latin1 COLLATE latin1_bin DEFAULT NULL,
  label VARCHAR(30) NOT NULL DEFAULT '',
  changed TIMESTAMP NOT NULL DEFAULT current_timestamp() ON UPDATE current_timestamp(),
  KEY idx_qty (qty)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4)"_s) &&
                    run(bridge, u"INSERT INTO "_s + db + uR"(.design_rows (qty, note, code, label)
  SELECT seq % 1000, CONCAT('note ', seq), CONCAT('c', seq % 97), IF(seq % 3 = 0, '', 'x')
  FROM )"_s + db + u".seq_1_to_"_s + QString::number(rows));
    return ok ? 0 : 1;
}

// Waits until no pool thread runs a task. Unlike QThreadPool::waitForDone, which ends the
// pool's threads, so that every save would start threads anew where the program reuses them.
void waitForIdlePool()
{
    while (QThreadPool::globalInstance()->activeThreadCount() > 0)
        QThread::msleep(1);
}

// Runs the event loop until `done` holds, looking after each turn.
template <typename Condition> void waitFor(Condition done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int save(DatabaseBridge &bridge, const QString &database, int saves, const QString &tag)
{
    BenchPrompts prompts;
    UserPrompts::install(&prompts);
    QTabWidget tabs;
    tabs.resize(1100, 600);
    auto *designer = new TableDesigner(database, u"design_rows"_s, &bridge, &tabs);
    tabs.addTab(designer, u"Design: design_rows"_s);
    tabs.show();
    QTableWidget *grid = designer->findChild<FieldsPage *>()->grid();
    SqlCodeEditor *preview = designer->findChild<SqlPreviewPage *>()->editor();
    waitFor([&] {
        return grid->rowCount() == 6 && preview->toPlainText().startsWith("CREATE TABLE"_L1);
    });
    int noteRow = 0;
    while (noteRow < grid->rowCount() &&
           FieldsGrid::cellText(grid, noteRow, FieldsGrid::Name) != "note"_L1)
        ++noteRow;

    QList<qint64> times;
    qint64 settled = 0;
    double longestStall = 0; // while a save runs, until its pages have reloaded
    double longestBusy = 0;  // of it, the GUI thread's own CPU time
    for (int n = 0; n < saves; ++n) {
        const QString comment = u"%1 %2"_s.arg(tag).arg(n);
        grid->item(noteRow, FieldsGrid::Comment)->setText(comment);
        QElapsedTimer timer;
        std::optional<GuiStallMeter> stalls(std::in_place);
        timer.start();
        bool finished = false;
        const QMetaObject::Connection done = QObject::connect(
            designer, &TableDesigner::saveFinished, designer, [&] { finished = true; });
        designer->saveChanges();
        waitFor([&] { return finished; });
        QObject::disconnect(done);
        times.append(timer.nsecsElapsed());
        if (prompts.last != "Success|Saved successfully."_L1 || !designer->isEnabled() ||
            designer->isDirty()) {
            std::fprintf(stderr, "save %d: %s\n", n, qPrintable(prompts.last));
            return 1;
        }
        // The pages reload after a save; the next save waits until they are done, as a user
        // would, so that it does not queue behind their statements.
        waitFor([&] { return preview->toPlainText().contains(u"COMMENT '%1'"_s.arg(comment)); });
        settled += timer.nsecsElapsed();
        longestStall = std::max(longestStall, stalls->longestMs());
        longestBusy = std::max(longestBusy, stalls->longestBusyMs());
        stalls.reset();
        waitForIdlePool();
        QCoreApplication::processEvents();
    }
    UserPrompts::install(nullptr);
    qint64 total = 0;
    for (const qint64 time : std::as_const(times))
        total += time;
    std::sort(times.begin(), times.end());
    std::printf("save_ms %.3f\nmedian_ms %.3f\nsettled_ms %.3f\nstall_ms %.1f\nbusy_ms %.1f\n",
                total / 1e6 / saves, times.at(times.size() / 2) / 1e6, settled / 1e6 / saves,
                longestStall, longestBusy);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: see the head of bench_design_save.cpp\n");
        return 2;
    }
    DatabaseBridge bridge;
    if (!connectBridge(bridge, args.mid(1)))
        return 1;
    const QString &command = args[0];
    if (command == "setup"_L1)
        return setup(bridge, args[4], args.value(5).toLongLong());
    if (command == "save"_L1 && args.size() >= 7)
        return save(bridge, args[4], args[5].toInt(), args[6]);
    std::fprintf(stderr, "unknown command\n");
    return 2;
}
