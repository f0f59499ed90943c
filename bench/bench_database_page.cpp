// The database page over a database of 10,000 tables: opening it until its list is filled and
// painted, how long the GUI thread is kept from its events meanwhile, and how long one keystroke
// in its filter box takes. bench/run.sh times the opening against the mariadb client sending
// the page's listing statements on the same server.
//   bench_database_page setup      <port> <user> <password> <database> <tables>
//   bench_database_page statements <database>      the statements of one refresh, for the client
//   bench_database_page open       <port> <user> <password> <database> <repeats>
//   bench_database_page filter     <port> <user> <password> <database>
// "open" opens the page `repeats` times on one connection (after one opening to warm up) and
// prints each time with the longest stall. "filter" opens it once and types into the filter
// box, one character at a time, then deletes them again.
#include "DatabasePage.h"
#include "DatabaseTableList.h"
#include "TableActionHost.h"

#include "BenchSupport.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTableWidget>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The window around the page: only the connection; the page's actions are not used here.
class BridgeOnlyHost final : public TableActionHost
{
public:
    explicit BridgeOnlyHost(DatabaseBridge *bridge)
        : m_bridge(bridge)
    {}
    QWidget *dialogParent() const override { return nullptr; }
    DatabaseBridge *bridge() const override { return m_bridge; }
    void *connectionKey() const override { return m_bridge; }
    void showStatus(const QString &) override {}
    void openTableData(const QString &, const QString &) override {}
    void openTableDesign(const QString &, const QString &,
                         std::function<void(const QString &)>) override
    {}
    std::optional<QList<TableTabPlace>> closeTableTabs(const QString &, const QString &) override
    {
        return std::nullopt;
    }
    void reopenTableTabs(const QString &, const QString &, const QString &,
                         const QList<TableTabPlace> &,
                         std::function<void(const QString &)>) override
    {}
    void dropTables(const QString &, const QList<QString> &, std::function<void()>) override {}
    void confirmTableDataChange(const QString &, const QList<QString> &,
                                const std::function<bool()> &, std::function<void()>) override
    {}
    void copyTables(const QString &, const QList<QString> &) override {}
    void pasteTables(const QString &, std::function<void()>) override {}
    bool hasTablesOnClipboard() const override { return false; }
    void tableDataChanged(const QString &, const QString &) override {}
    void runImportWizard(const QString &, const QString &, std::function<void(bool)>) override {}
    void runExportWizard(const QString &, const QString &, std::function<void(bool)>) override {}
    void dumpTables(const QString &, const QList<TableDumpTarget> &) override {}
    void executeSqlFile(const QString &, const QString &,
                        std::function<void(const QString &)>) override
    {}

private:
    DatabaseBridge *m_bridge;
};

// Tables of a few kinds: most InnoDB, some Aria with rows (row counts and dates), comments.
int setup(DatabaseBridge &bridge, const QString &database, int tables)
{
    const QString db = quoteName(database);
    if (!bridge.executeScriptSync(u"DROP DATABASE IF EXISTS %1; CREATE DATABASE %1"_s.arg(db),
                                  false)) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(bridge.lastError()));
        return 1;
    }
    constexpr int batch = 200;
    for (int first = 1; first <= tables; first += batch) {
        QString script;
        for (int i = first; i < first + batch && i <= tables; ++i) {
            if (i % 10 == 0) {
                script += u"CREATE TABLE %1.log_%2 (id INT PRIMARY KEY, note VARCHAR(40)) "
                          "ENGINE=Aria COMMENT 'log %2'; INSERT INTO %1.log_%2 SELECT seq, "
                          "'x' FROM %1.seq_1_to_%3;"_s.arg(db)
                              .arg(i)
                              .arg(i % 97 + 1);
            } else {
                script += u"CREATE TABLE %1.table_%2 (id INT PRIMARY KEY, name VARCHAR(40), "
                          "created DATETIME) ENGINE=InnoDB;"_s.arg(db)
                              .arg(i);
            }
        }
        if (!bridge.executeScriptSync(script, false)) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(bridge.lastError()));
            return 1;
        }
    }
    return 0;
}

int printStatements(const QString &database)
{
    std::printf("SHOW TABLES FROM `%s`;\n%s;\n", qPrintable(sqlEscapeIdentifier(database)),
                qPrintable(tableListMetadataQuery(database)));
    return 0;
}

struct Timed
{
    double ms = 0;
    double longestStallMs = 0;
    double longestBusyMs = 0;
    int rows = 0;
};

// Builds a page, refreshes it and waits until its list is filled, then paints it at once.
Timed openPage(const std::shared_ptr<TableActionHost> &host, const QString &database,
               std::unique_ptr<DatabasePage> *kept = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    GuiStallMeter stalls;
    auto page = std::make_unique<DatabasePage>(database, host);
    page->resize(1100, 700);
    page->show();
    QEventLoop loop;
    QObject::connect(page.get(), &DatabasePage::tablesListed, &loop, &QEventLoop::quit);
    page->refresh();
    loop.exec();
    page->repaint();
    Timed timed;
    timed.ms = clock.nsecsElapsed() / 1e6;
    timed.longestStallMs = stalls.longestMs();
    timed.longestBusyMs = stalls.longestBusyMs();
    timed.rows = page->tableList()->rowCount();
    if (kept)
        *kept = std::move(page);
    return timed;
}

int open(const std::shared_ptr<TableActionHost> &host, const QString &database, int repeats)
{
    openPage(host, database); // warms the server's table cache and our code paths
    QList<double> times;
    QList<double> stalls;
    QList<double> busy;
    int rows = 0;
    for (int i = 0; i < repeats; ++i) {
        const Timed timed = openPage(host, database);
        times.append(timed.ms);
        stalls.append(timed.longestStallMs);
        busy.append(timed.longestBusyMs);
        rows = timed.rows;
    }
    std::printf("page of %d tables filled and painted: %.1f ms median; longest GUI-thread stall "
                "%.1f ms median, %.1f ms worst; of it busy %.1f ms median, %.1f ms worst\n",
                rows, median(times), median(stalls), maximum(stalls), median(busy), maximum(busy));
    return 0;
}

int filter(const std::shared_ptr<TableActionHost> &host, const QString &database)
{
    std::unique_ptr<DatabasePage> page;
    openPage(host, database, &page);
    auto *search = page->findChild<QLineEdit *>(u"dbInfoSearch"_s);
    QList<double> keystrokes;
    const QString typed = u"table_12"_s;
    QElapsedTimer clock;
    const auto measure = [&](const QString &text) {
        clock.start();
        search->setText(text);
        page->repaint();
        keystrokes.append(clock.nsecsElapsed() / 1e6);
    };
    for (int length = 1; length <= typed.size(); ++length)
        measure(typed.left(length));
    for (int length = typed.size() - 1; length >= 0; --length)
        measure(typed.left(length));
    std::printf("filter keystroke (setText to repaint, %lld keystrokes over %d rows): %.1f ms "
                "median, %.1f ms worst\n",
                static_cast<long long>(keystrokes.size()), page->tableList()->rowCount(),
                median(keystrokes), maximum(keystrokes));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const QStringList rest = args.mid(2);
    if (mode == "statements"_L1 && rest.size() == 1)
        return printStatements(rest[0]);
    const bool known = (mode == "setup"_L1 && rest.size() == 5) ||
                       (mode == "open"_L1 && rest.size() == 5) ||
                       (mode == "filter"_L1 && rest.size() == 4);
    if (!known) {
        std::fprintf(stderr, "usage: bench_database_page setup PORT USER PASSWORD DATABASE TABLES\n"
                             "       bench_database_page statements DATABASE\n"
                             "       bench_database_page open PORT USER PASSWORD DATABASE REPEATS\n"
                             "       bench_database_page filter PORT USER PASSWORD DATABASE\n");
        return 2;
    }
    DatabaseBridge bridge;
    if (!connectBridge(bridge, rest))
        return 1;
    if (mode == "setup"_L1)
        return setup(bridge, rest[3], rest[4].toInt());
    const auto host = std::make_shared<BridgeOnlyHost>(&bridge);
    if (mode == "open"_L1)
        return open(host, rest[3], rest[4].toInt());
    return filter(host, rest[3]);
}
