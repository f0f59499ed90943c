// The ER diagram on screen (offscreen): its layout and scene build for 60 tables with 120
// foreign keys, and whole loads through the view while a timer measures how long the GUI thread
// is kept from its events. Works on the database bench_er_diagram's "setup" made.
//   bench_er_view <port> <user> <password> <database>
#include "BenchSupport.h"
#include "DatabaseBridge.h"
#include "ErDiagramSchema.h"
#include "TableDiagramLayout.h"
#include "TableDiagramLoad.h"
#include "TableDiagramView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsScene>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace ErDiagramSchema;

namespace {

// Builds the diagram model in memory, with no database: every table gets five fixed columns, plus
// one foreign-key column and one relation for each parent index that referencesOf() lists for it.
TableDiagramLoad::LayoutModel syntheticModel()
{
    TableDiagramLoad::LayoutModel model;
    model.tables = tableNames();
    const QList<QList<int>> references = referencesOf();
    for (int i = 0; i < tableCount; ++i) {
        // operator[] inserts an empty list for a new table name and returns a reference to it, so
        // the assignment and appends below fill the map in place.
        QList<DiagramColumnInfo> &columns = model.columnsByTable[tableName(i)];
        // The third field is true only for `id`, and the fourth only for the foreign-key columns
        // appended below.
        columns = {{u"id"_s, u"int(11)"_s, true, false},
                   {u"name"_s, u"varchar(120)"_s, false, false},
                   {u"amount"_s, u"decimal(12,2)"_s, false, false},
                   {u"created_at"_s, u"datetime"_s, false, false},
                   {u"note"_s, u"text"_s, false, false}};
        // A parent index of 3 adds the column tableName(3) + "_id" to table i, and a relation from
        // that column to `id` of table 3. references must hold an entry for each of the tableCount
        // tables.
        for (const int parent : references.at(i)) {
            const QString column = tableName(parent) + u"_id"_s;
            columns.append({column, u"int(11)"_s, false, true});
            model.relations.append({tableName(i), column, tableName(parent), u"id"_s});
        }
    }
    return model;
}

// Each run has its own timer, read in nanoseconds and turned into milliseconds; the result is the
// median of the runs, using BenchSupport's median.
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

// The longest stall of the GUI thread while `work` ran.
template <typename Work> double longestStallMs(Work work)
{
    // The meter is created just before `work` and read just after it, so its reading spans the
    // work.
    GuiStallMeter stalls;
    work();
    return stalls.longestMs();
}

// Returns 0 only when the database load left more items in the scene than there are tables,
// otherwise 1.
int gui(DatabaseBridge &bridge, const QString &database)
{
    // Built once and shared by the layout and scene timings, so neither of the first two figures
    // includes database time.
    const TableDiagramLoad::LayoutModel model = syntheticModel();
    TableDiagramView view;
    // The same size is passed to computeLayout below, so both timings lay out for one viewport.
    view.resize(1280, 800);
    view.show();

    const double layoutMs = medianMs(200, [&] {
        TableDiagramLayout::computeLayout(model.tables, model.columnsByTable, model.relations,
                                          QSizeF(1280, 800));
    });
    // Fewer runs than the layout because each one also creates the boxes and arrows; all runs
    // reuse the same view.
    const double sceneMs = medianMs(
        30, [&] { view.buildDiagram(model.tables, model.columnsByTable, model.relations); });
    std::printf("layout of %d tables and %d foreign keys: %.3f ms (median of 200)\n", tableCount,
                foreignKeyCount, layoutMs);
    std::printf("scene build (layout, %d boxes, %d arrows, fit): %.2f ms (median of 30)\n",
                tableCount, foreignKeyCount, sceneMs);

    // From here on the view loads its diagram through the bridge instead of from the synthetic
    // model.
    view.setDatabase(database, &bridge);
    view.setTables(tableNames());
    QList<double> loads;
    QList<double> stalls;
    for (int i = 0; i < 10; ++i) {
        // The view is marked stale before each of the 10 rounds; a round only ends once the view
        // emits diagramBuilt.
        view.markStale();
        QElapsedTimer timer;
        timer.start();
        // The load timer is started before the stall meter and read after it, so each load figure
        // covers the whole round.
        stalls.append(longestStallMs([&] {
            QEventLoop loop;
            // The event loop keeps serving events while the view loads, which gives the stall
            // meter something to measure; it quits on diagramBuilt.
            QObject::connect(&view, &TableDiagramView::diagramBuilt, &loop, &QEventLoop::quit);
            view.activateView();
            loop.exec();
        }));
        loads.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("activation to drawn diagram: %.2f ms (median of 10); longest GUI-thread stall "
                "meanwhile: %.2f ms (median), %.2f ms (worst)\n",
                median(loads), median(stalls), maximum(stalls));
    // With 60 tables, at least 61 items are needed, so a scene that holds only the boxes counts as
    // a failure.
    return view.diagramScene()->items().size() > tableCount ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is created, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // mid(1) drops the program name; connectBridge gets the port, user and password, and index 3
    // is the database.
    const QStringList args = app.arguments().mid(1);
    DatabaseBridge bridge;
    // Too few arguments and a failed connection both end with exit code 2.
    if (args.size() < 4 || !connectBridge(bridge, args)) {
        std::fprintf(stderr, "usage: see the top of bench_er_view.cpp\n");
        return 2;
    }
    return gui(bridge, args.at(3));
}
