// The road every user walks first, on a big server: a double-click on a saved connection until
// its 1,000 databases are in the tree, then a double-click on a database of 10,000 tables until
// its tables are in the tree and its page lists them, and the longest time the GUI thread went
// without serving its events meanwhile. bench/run.sh times the same statements through the
// mariadb client on the same server.
//   bench_tree_browse setup      <port> <user> <password> <databases> <tables>
//   bench_tree_browse statements <tree|page>    the statements of the road, for the client
//   bench_tree_browse browse     <port> <user> <password> <repeats>
// "browse" walks the road `repeats` times in one process, each time in a new window that
// connects anew, after one walk that is not counted (the process's first widgets pay once for
// fonts, styles and icons). It prints one line of medians and the milliseconds of the last walk
// as "times <databases listed> <tables in tree> <page filled>" for run.sh.
#include "AppPrompts.h"
#include "BenchSupport.h"
#include "ConnectionManager.h"
#include "ConnectionTreeItems.h"
#include "DatabaseBridge.h"
#include "DatabasePage.h"
#include "DatabaseTableList.h"
#include "MainWindow.h"
#include "SqlTextHelpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kBigDatabase = u"bench_tree_big"_s;
const QString kProfile = u"bench server"_s;

// Failures go to the terminal instead of a box nobody would close.
class PrintedPrompts final : public AppPrompts
{
public:
    void critical(QWidget *, const QString &title, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        QCoreApplication::exit(1);
    }
    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        critical(parent, title, text);
    }
};

ConnectionInfo profile(const QStringList &args)
{
    ConnectionInfo info;
    info.displayName = kProfile;
    info.host = u"127.0.0.1"_s;
    info.port = args.value(0).toInt();
    info.username = args.value(1);
    info.password = args.value(2);
    return info;
}

int setup(const QStringList &args)
{
    DatabaseBridge bridge;
    if (const ConnectResult connected = bridge.connectSync(profile(args)); !connected.ok()) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(connected.error));
        return 1;
    }
    const int databases = args.value(3).toInt();
    const int tables = args.value(4).toInt();
    // The tables share the system tablespace: ten thousand files of their own would cost the
    // machine a gigabyte for nothing the listing reads.
    QString script = u"SET GLOBAL innodb_file_per_table = OFF; DROP DATABASE IF EXISTS %1; "
                     "CREATE DATABASE %1; "_s.arg(kBigDatabase);
    for (int i = 1; i < databases; ++i)
        script +=
            u"CREATE DATABASE IF NOT EXISTS bench_tree_%1; "_s.arg(i, 4, 10, QLatin1Char('0'));
    for (int i = 0; i < tables; ++i) {
        script += u"CREATE TABLE %1.t%2 (id INT PRIMARY KEY, name VARCHAR(40), created DATETIME) "
                  "ENGINE=InnoDB COMMENT 'table %2'; "_s.arg(kBigDatabase)
                      .arg(i, 5, 10, QLatin1Char('0'));
    }
    if (!bridge.executeScriptSync(script, false)) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(bridge.lastError()));
        return 1;
    }
    return 0;
}

int printStatements(const QString &until)
{
    const QString showTables = u"SHOW TABLES FROM `%1`"_s.arg(sqlEscapeIdentifier(kBigDatabase));
    // The connection's list, then the database's tables for the tree; the page lists them
    // again with their metadata.
    QStringList statements{u"SHOW DATABASES"_s, showTables};
    if (until == u"page"_s)
        statements << showTables << tableListMetadataQuery(kBigDatabase);
    for (const QString &sql : std::as_const(statements))
        std::printf("%s;\n", qPrintable(sql));
    return 0;
}

struct Walk
{
    double databasesMs = 0; // connection double-click until the databases are in the tree
    double treeMs = 0;      // database double-click until its tables are in the tree
    double pageMs = 0;      // database double-click until its page lists them
    double longestStallMs = 0;
    double longestBusyMs = 0;
};

// Serves the event loop until `done` holds, checking after every event it handles.
template <typename Done> void waitUntil(Done done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(0);
    loop.exec();
}

Walk walk(int tables)
{
    MainWindow window(std::make_unique<PrintedPrompts>());
    window.resize(1280, 800);
    window.show();
    QCoreApplication::processEvents();
    auto *tree = window.findChild<QTreeWidget *>(u"connectionTree"_s);
    auto *tabs = window.findChild<QTabWidget *>(u"tabWidget"_s);
    QTreeWidgetItem *connection = tree->topLevelItem(0);

    QElapsedTimer clock;
    clock.start();
    GuiStallMeter stalls;

    Walk result;
    stalls.skipGap();
    emit tree->itemDoubleClicked(connection, 0);
    stalls.served(); // the double-click's own handler counts as a stall
    QTreeWidgetItem *big = nullptr;
    waitUntil([&] { return (big = findDatabaseItem(connection, kBigDatabase)) != nullptr; });
    tree->repaint();
    result.databasesMs = double(clock.nsecsElapsed()) / 1e6;

    const qint64 databaseClick = clock.nsecsElapsed();
    stalls.skipGap();
    emit tree->itemDoubleClicked(big, 0);
    stalls.served();
    auto *page = qobject_cast<DatabasePage *>(tabs->currentWidget());
    bool treeDone = false;
    bool pageDone = false;
    waitUntil([&] {
        if (!treeDone && big->childCount() == tables) {
            treeDone = true;
            tree->repaint();
            result.treeMs = double(clock.nsecsElapsed() - databaseClick) / 1e6;
        }
        QTableWidget *list = page->tableList();
        if (!pageDone && list->rowCount() == tables && list->item(tables - 1, 5)) {
            pageDone = true;
            page->repaint();
            result.pageMs = double(clock.nsecsElapsed() - databaseClick) / 1e6;
        }
        return treeDone && pageDone;
    });
    result.longestStallMs = stalls.longestMs();
    result.longestBusyMs = stalls.longestBusyMs();
    return result;
}

int browse(const QStringList &args)
{
    ConnectionManager manager;
    if (!manager.saveAllConnections({profile(args)})) {
        std::fprintf(stderr, "cannot store the profile: %s\n", qPrintable(manager.lastError()));
        return 1;
    }
    DatabaseBridge counter;
    if (!counter.connectSync(profile(args)).ok())
        return 1;
    const int tables =
        counter
            .executeScalar(u"SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = "
                           "'%1'"_s.arg(escapeSqlStringContents(kBigDatabase)))
            .toInt();
    const int repeats = args.value(3).toInt();
    QList<double> databases, tree, page, stalls, busy;
    Walk last;
    for (int i = -1; i < repeats; ++i) {
        last = walk(tables);
        if (i < 0)
            continue;
        databases.append(last.databasesMs);
        tree.append(last.treeMs);
        page.append(last.pageMs);
        stalls.append(last.longestStallMs);
        busy.append(last.longestBusyMs);
    }
    std::printf("in process, medians of %d: databases in tree %.1f ms; then %d tables in tree "
                "%.1f ms, page filled %.1f ms; longest GUI-thread stall %.1f ms (worst %.1f ms); "
                "of it busy %.1f ms (worst %.1f ms)\n",
                repeats, median(databases), tables, median(tree), median(page), median(stalls),
                maximum(stalls), median(busy), maximum(busy));
    std::printf("times %.1f %.1f %.1f\n", median(databases), median(tree), median(page));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Only the walk shows widgets; the other modes run without a display.
    std::unique_ptr<QCoreApplication> app;
    if (mode == u"browse"_s)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName(u"Vadrel"_s);
    QCoreApplication::setApplicationName(u"Vadrel"_s);
    const QStringList args = QCoreApplication::arguments().mid(2);
    if (mode == u"setup"_s && args.size() == 5)
        return setup(args);
    if (mode == u"statements"_s && args.size() == 1)
        return printStatements(args.first());
    if (mode == u"browse"_s && args.size() == 4)
        return browse(args);
    std::fprintf(stderr, "usage: see the head of bench_tree_browse.cpp\n");
    return 2;
}
