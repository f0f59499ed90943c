// The data tab over a 1,000,000-row table of mixed types: opening it to the first page on
// screen, paging forward 100 pages, and how long the GUI thread is kept from its events
// meanwhile. bench/run.sh times the opening against the mariadb client sending the same
// statements on the same server.
//   bench_table_viewer setup      <port> <user> <password> <database> <rows>
//   bench_table_viewer statements <database>      the statements of one opening, for the client
//   bench_table_viewer open       <port> <user> <password> <database> <repeats>
//   bench_table_viewer pages      <port> <user> <password> <database> <pages>
//   bench_table_viewer login      <port> <user> <password> <database> 0
// "open" opens the tab `repeats` times on one connection, each time until its first page is
// painted and its rows are counted. "pages" opens it once and pages forward, reporting resident
// memory and stalls. "login" only starts and connects, so that the process's own start can be
// taken out of the figure as the client's is.
#include "DataTableViewer.h"
#include "TableDataLoad.h"
#include "TableLoadRunner.h"

#include "BenchSupport.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTableView>
#include <QToolButton>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"bench_view"_s;

int setup(DatabaseBridge &bridge, const QString &database, int rows)
{
    const QString db = quoteName(database);
    const QString script =
        u"DROP DATABASE IF EXISTS %1; CREATE DATABASE %1; USE %1;"
        "CREATE TABLE %2 (id BIGINT UNSIGNED AUTO_INCREMENT PRIMARY KEY, name VARCHAR(64), "
        "amount DECIMAL(12,2), ratio DOUBLE, created DATETIME, flag TINYINT, "
        "state ENUM('new','paid','sent'), note TEXT, tag VARBINARY(16)) ENGINE=InnoDB;"
        "INSERT INTO %2 (name, amount, ratio, created, flag, state, note, tag) "
        "SELECT CONCAT('customer ', seq), seq % 100000 / 100, IF(seq % 17 = 0, NULL, seq / 7e0), "
        "TIMESTAMP '2020-01-01 00:00:00' + INTERVAL seq SECOND, seq % 2, "
        "ELT(seq % 3 + 1, 'new', 'paid', 'sent'), IF(seq % 5 = 0, NULL, REPEAT('n', seq % 300)), "
        "UNHEX(MD5(seq)) FROM seq_1_to_%3;"
        "ANALYZE TABLE %2"_s.arg(db, kTable)
            .arg(rows);
    if (bridge.executeScriptSync(script, false))
        return 0;
    std::fprintf(stderr, "setup failed: %s\n", qPrintable(bridge.lastError()));
    return 1;
}

int printStatements(const QString &database)
{
    const TableLoadStatements statements = tableLoadStatements(database, kTable, TablePaging());
    for (const QString &sql : {statements.columns, statements.extras, statements.primaryKey,
                               statements.firstPage, statements.count})
        std::printf("%s;\n", qPrintable(sql));
    return 0;
}

double residentMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Runs `start`, which returns the tab it started a load in, and waits until the grid holds a new
// page, then paints the tab at once. Returns the time that took, and the longest stall of the GUI
// thread meanwhile.
struct Timed
{
    double ms = 0;
    double longestStallMs = 0;
    double longestBusyMs = 0;
};

template <typename Start> Timed untilPageShown(Start start)
{
    QElapsedTimer clock;
    clock.start();
    GuiStallMeter stalls;
    QEventLoop loop;
    DataTableViewer &viewer = start();
    QAbstractItemModel *model = viewer.findChild<QTableView *>()->model();
    QObject::connect(model, &QAbstractItemModel::modelReset, &loop, [&] {
        if (model->rowCount() > 0)
            loop.quit();
    });
    loop.exec();
    viewer.repaint();
    return {double(clock.nsecsElapsed()) / 1e6, stalls.longestMs(), stalls.longestBusyMs()};
}

// Waits for the row count a first load reads after its page; returns at once when none runs.
void waitForRowCount(DataTableViewer &viewer)
{
    auto *runner = viewer.findChild<TableLoadRunner *>();
    if (!runner->isCounting())
        return;
    QEventLoop loop;
    QObject::connect(runner, &TableLoadRunner::rowCountFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

int open(DatabaseBridge &bridge, const QString &database, int repeats)
{
    QList<double> times;
    QList<double> counted;
    QList<double> stalls;
    QList<double> busy;
    // One opening first, not counted: the process's first widgets pay once for loading fonts,
    // styles and icons, which the program has done long before its first table tab.
    for (int i = -1; i < repeats; ++i) {
        std::unique_ptr<DataTableViewer> viewer;
        QElapsedTimer clock;
        clock.start();
        // Building the tab is part of opening it.
        const Timed timed = untilPageShown([&]() -> DataTableViewer & {
            viewer = std::make_unique<DataTableViewer>(database, kTable, &bridge);
            viewer->resize(1280, 800);
            viewer->show();
            return *viewer;
        });
        // The opening has sent all its statements once the rows are counted too; the next one
        // would queue behind the count on the connection.
        waitForRowCount(*viewer);
        const double countedMs = double(clock.nsecsElapsed()) / 1e6;
        if (i < 0)
            continue;
        times.append(timed.ms);
        counted.append(countedMs);
        stalls.append(timed.longestStallMs);
        busy.append(timed.longestBusyMs);
    }
    if (times.isEmpty()) {
        std::printf("no opening measured\n");
        return 0;
    }
    std::printf("open to first page painted: %.1f ms median of %d (in process, connected), "
                "rows counted %.1f ms median; longest GUI-thread stall %.1f ms median, %.1f ms "
                "worst; of it busy %.1f ms median, %.1f ms worst\n",
                median(times), repeats, median(counted), median(stalls), maximum(stalls),
                median(busy), maximum(busy));
    return 0;
}

int pages(DatabaseBridge &bridge, const QString &database, int count)
{
    DataTableViewer viewer(database, kTable, &bridge);
    viewer.resize(1280, 800);
    untilPageShown([&]() -> DataTableViewer & {
        viewer.show();
        return viewer;
    });
    waitForRowCount(viewer); // the next page is there to go to once the rows are counted
    QToolButton *next = nullptr;
    for (QToolButton *button : viewer.findChildren<QToolButton *>()) {
        if (button->toolTip() == u"Next Page"_s)
            next = button;
    }
    if (count < 1) {
        std::printf("no page change measured\n");
        return 0;
    }
    const double startRss = residentMegabytes();
    QList<double> times;
    QList<double> stalls;
    QList<double> busy;
    QList<double> rss;
    for (int page = 1; page <= count; ++page) {
        const Timed timed = untilPageShown([&]() -> DataTableViewer & {
            next->click();
            return viewer;
        });
        times.append(timed.ms);
        stalls.append(timed.longestStallMs);
        busy.append(timed.longestBusyMs);
        rss.append(residentMegabytes());
    }
    std::printf("page change: %.1f ms median; longest GUI-thread stall %.1f ms median, %.1f ms "
                "worst; of it busy %.1f ms median, %.1f ms worst\n",
                median(times), median(stalls), maximum(stalls), median(busy), maximum(busy));
    std::printf("resident memory: %.1f MB on page 1, %.1f MB on page %d, %.1f MB on page %d, "
                "%.1f MB on page %d (peak %.1f MB)\n",
                startRss, rss.at(count / 10), count / 10 + 1, rss.at(count / 2), count / 2 + 1,
                rss.last(), count + 1, maximum(rss));
    return 0;
}

int runWithConnection(const QString &mode, const QStringList &args)
{
    DatabaseBridge bridge;
    if (args.size() < 5 || !connectBridge(bridge, args)) {
        std::fprintf(stderr, "usage: see the top of bench_table_viewer.cpp\n");
        return 2;
    }
    if (mode == u"login"_s)
        return 0;
    if (mode == u"setup"_s)
        return setup(bridge, args.at(3), args.at(4).toInt());
    if (mode == u"open"_s)
        return open(bridge, args.at(3), args.at(4).toInt());
    if (mode == u"pages"_s)
        return pages(bridge, args.at(3), args.at(4).toInt());
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QStringList args = app.arguments().mid(2);
    if (mode == u"statements"_s && args.size() == 1)
        return printStatements(args.at(0));
    return runWithConnection(mode, args);
}
