// The ER diagram: its layout and scene build for 60 tables with 120 foreign keys, and its
// metadata load. bench/run.sh times the load against the mariadb client sending the same
// statements on the same server.
//   bench_er_diagram setup      <port> <user> <password> <database>
//   bench_er_diagram statements <database>       the two statements of one load, for the client
//   bench_er_diagram load       <port> <user> <password> <database> <repeats>
//   bench_er_diagram gui        <port> <user> <password> <database>
// "load" runs the metadata load `repeats` times on one connection and builds the model each
// time. "gui" times the layout alone, the scene build, and whole loads through the view while
// a timer measures how long the GUI thread is kept from its events.
#include "BenchSupport.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"
#include "TableDiagramLayout.h"
#include "TableDiagramLoad.h"
#include "TableDiagramView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsScene>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTables = 60;
constexpr int kForeignKeys = 120;

QString tableName(int index)
{
    return u"erd_%1"_s.arg(index, 2, 10, QLatin1Char('0'));
}

// The referenced tables of every table: each table after the first references one or two
// earlier ones, 120 references in all, so the layers run deep and wide.
QList<QList<int>> referencesOf()
{
    QList<QList<int>> references(kTables);
    int count = 0;
    quint32 seed = 15;
    for (int i = 1; i < kTables && count < kForeignKeys; ++i) {
        references[i].append(i - 1);
        ++count;
        seed = seed * 1103515245u + 12345u;
        const int other = int((seed >> 8) % quint32(i));
        if (other != i - 1) {
            references[i].append(other);
            ++count;
        }
    }
    for (int i = kTables - 1; count < kForeignKeys; --i) {
        for (int j = 0; j < i && count < kForeignKeys; ++j) {
            if (!references[i].contains(j)) {
                references[i].append(j);
                ++count;
                break;
            }
        }
    }
    return references;
}

QList<QString> tableNames()
{
    QList<QString> names;
    for (int i = 0; i < kTables; ++i)
        names.append(tableName(i));
    return names;
}

TableDiagramLoad::LayoutModel syntheticModel()
{
    TableDiagramLoad::LayoutModel model;
    model.tables = tableNames();
    const QList<QList<int>> references = referencesOf();
    for (int i = 0; i < kTables; ++i) {
        QList<DiagramColumnInfo> &columns = model.columnsByTable[tableName(i)];
        columns = {{u"id"_s, u"int(11)"_s, true, false},
                   {u"name"_s, u"varchar(120)"_s, false, false},
                   {u"amount"_s, u"decimal(12,2)"_s, false, false},
                   {u"created_at"_s, u"datetime"_s, false, false},
                   {u"note"_s, u"text"_s, false, false}};
        for (const int parent : references.at(i)) {
            const QString column = tableName(parent) + u"_id"_s;
            columns.append({column, u"int(11)"_s, false, true});
            model.relations.append({tableName(i), column, tableName(parent), u"id"_s});
        }
    }
    return model;
}

int setup(DatabaseBridge &bridge, const QString &database)
{
    const QString db = quoted(database);
    QString script = u"DROP DATABASE IF EXISTS "_s + db + u"; CREATE DATABASE "_s + db +
                     u"; USE "_s + db + u";\n"_s;
    const QList<QList<int>> references = referencesOf();
    for (int i = 0; i < kTables; ++i) {
        script += u"CREATE TABLE "_s + tableName(i) +
                  u" (id INT PRIMARY KEY, name VARCHAR(120), amount DECIMAL(12,2), "
                  "created_at DATETIME, note TEXT"_s;
        for (const int parent : references.at(i)) {
            const QString column = tableName(parent) + u"_id"_s;
            script += u", "_s + column + u" INT, FOREIGN KEY ("_s + column + u") REFERENCES "_s +
                      tableName(parent) + u" (id)"_s;
        }
        script += u") ENGINE=InnoDB;\n"_s;
    }
    if (bridge.executeScriptSync(script, false))
        return 0;
    std::fprintf(stderr, "setup failed: %s\n", qPrintable(bridge.lastError()));
    return 1;
}

int printStatements(const QString &database)
{
    const QString inList = TableDiagramLoad::sqlInTableList(tableNames());
    std::printf("%s;\n%s;\n", qPrintable(TableDiagramLoad::columnsSql(database, inList)),
                qPrintable(TableDiagramLoad::foreignKeysSql(database, inList)));
    return 0;
}

bool modelIsComplete(const TableDiagramLoad::LayoutModel &model)
{
    return model.tables.size() == kTables && model.relations.size() == kForeignKeys &&
           model.columnsByTable.value(tableName(kTables - 1)).size() >= 6;
}

int load(DatabaseBridge &bridge, const QString &database, int repeats)
{
    const QList<QString> tables = TableDiagramLoad::cappedTableList(tableNames());
    TableDiagramLoad::LayoutModel model;
    for (int i = 0; i < repeats; ++i) {
        const TableDiagramLoad::QueryResultPair pair =
            TableDiagramLoad::fetchMetadata(&bridge, database, tables).result();
        if (!pair.columns.error.isEmpty() || !pair.foreignKeys.error.isEmpty()) {
            std::fprintf(stderr, "load failed: %s%s\n", qPrintable(pair.columns.error),
                         qPrintable(pair.foreignKeys.error));
            return 1;
        }
        model = TableDiagramLoad::buildLayoutModel(pair, tables);
    }
    if (!modelIsComplete(model)) {
        std::fprintf(stderr, "incomplete model: %d tables, %d relations\n",
                     int(model.tables.size()), int(model.relations.size()));
        return 1;
    }
    return 0;
}

template <typename Work> double medianMs(int runs, Work work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// The longest time the GUI thread went without serving a 1 ms timer while `work` ran.
template <typename Work> double longestStallMs(Work work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    work();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

int gui(DatabaseBridge &bridge, const QString &database)
{
    const TableDiagramLoad::LayoutModel model = syntheticModel();
    TableDiagramView view;
    view.resize(1280, 800);
    view.show();

    const double layoutMs = medianMs(200, [&] {
        TableDiagramLayout::computeLayout(model.tables, model.columnsByTable, model.relations,
                                          QSizeF(1280, 800));
    });
    const double sceneMs = medianMs(
        30, [&] { view.buildDiagram(model.tables, model.columnsByTable, model.relations); });
    std::printf("layout of %d tables and %d foreign keys: %.3f ms (median of 200)\n", kTables,
                kForeignKeys, layoutMs);
    std::printf("scene build (layout, %d boxes, %d arrows, fit): %.2f ms (median of 30)\n", kTables,
                kForeignKeys, sceneMs);

    view.setDatabase(database, &bridge);
    view.setTables(tableNames());
    QList<double> loads;
    QList<double> stalls;
    for (int i = 0; i < 10; ++i) {
        view.markStale();
        QElapsedTimer timer;
        timer.start();
        stalls.append(longestStallMs([&] {
            QEventLoop loop;
            QObject::connect(&view, &TableDiagramView::diagramBuilt, &loop, &QEventLoop::quit);
            view.activateView();
            loop.exec();
        }));
        loads.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("activation to drawn diagram: %.2f ms (median of 10); longest GUI-thread stall "
                "meanwhile: %.2f ms (median), %.2f ms (worst)\n",
                median(loads), median(stalls), *std::max_element(stalls.cbegin(), stalls.cend()));
    return view.diagramScene()->items().size() > kTables ? 0 : 1;
}

int runWithConnection(const QString &mode, const QStringList &args)
{
    DatabaseBridge bridge;
    if (args.size() < 4 || !connectBridge(bridge, args)) {
        std::fprintf(stderr, "usage: see the top of bench_er_diagram.cpp\n");
        return 2;
    }
    if (mode == u"setup"_s)
        return setup(bridge, args.at(3));
    if (mode == u"load"_s)
        return load(bridge, args.at(3), args.value(4).toInt());
    if (mode == u"gui"_s)
        return gui(bridge, args.at(3));
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == u"gui"_s) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return runWithConnection(mode, app.arguments().mid(2));
    }
    // The load is timed as a whole process: no widget machinery to start.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    if (mode == u"statements"_s && args.size() == 1)
        return printStatements(args.at(0));
    return runWithConnection(mode, args);
}
