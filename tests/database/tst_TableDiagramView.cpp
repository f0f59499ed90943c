/*
 * Checks TableDiagramView, the widget that loads table metadata through a DatabaseBridge and draws
 * it as TableNodeItem boxes and DiagramEdgeItem arrows in its scene. The first group builds
 * diagrams from a hand-made model with buildDiagram and covers filtering, zoom limits, fitting,
 * selection signals and theme changes. The second group needs the test server and drives the real
 * path: setDatabase and setTables mark the view stale, activateView starts a load watched by a
 * QFutureWatcher child of the view, and a successful load ends with diagramBuilt. The helpers
 * below find boxes, arrows and still-running loads in the view.
 */
#include "DiagramEdgeItem.h"
#include "ShopSchema.h"
#include "TableDiagramView.h"
#include "TableNodeItem.h"

#include "AppTheme.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"
#include "TestDatabase.h"
#include "ThemeManager.h"

#include <QFutureWatcher>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

QList<DiagramColumnInfo> someColumns(int count)
{
    QList<DiagramColumnInfo> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("c%1").arg(i), QStringLiteral("int(11)"), i == 0, false});
    return list;
}

// Keyed by table name, so a later box with the same name would replace an earlier one in the hash.
QHash<QString, TableNodeItem *> nodesOf(const TableDiagramView &view)
{
    QHash<QString, TableNodeItem *> nodes;
    const QList<QGraphicsItem *> items = view.diagramScene()->items();
    for (QGraphicsItem *item : items) {
        if (auto *node = qgraphicsitem_cast<TableNodeItem *>(item))
            nodes.insert(node->tableName(), node);
    }
    return nodes;
}

QList<DiagramEdgeItem *> edgesOf(const TableDiagramView &view)
{
    QList<DiagramEdgeItem *> edges;
    const QList<QGraphicsItem *> items = view.diagramScene()->items();
    for (QGraphicsItem *item : items) {
        if (auto *edge = qgraphicsitem_cast<DiagramEdgeItem *>(item))
            edges.append(edge);
    }
    return edges;
}

QList<QString> sortedNames(const TableDiagramView &view)
{
    QList<QString> names = nodesOf(view).keys();
    // Sorted, so comparisons do not depend on the hash's iteration order.
    std::sort(names.begin(), names.end());
    return names;
}

// A shown view of a fixed size, so fits and layouts do not depend on the platform's default.
std::unique_ptr<TableDiagramView> shownView(const QSize &size = QSize(900, 600))
{
    auto view = std::make_unique<TableDiagramView>();
    view->resize(size);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        qWarning("the diagram view was not exposed");
    return view;
}

void sendCtrlWheel(QGraphicsView *view, int delta)
{
    // The angle delta is (0, delta) with Ctrl held, aimed at the viewport centre; 120 is one notch
    // up and negative values go down.
    const QPointF at = QPointF(view->viewport()->rect().center());
    QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &event);
}

// The watchers of loads still running.
QList<QFutureWatcherBase *> pendingLoads(const TableDiagramView &view)
{
    // Loads are found as QFutureWatcherBase children of the view, so a load counts as pending
    // until its watcher is deleted.
    return view.findChildren<QFutureWatcherBase *>();
}

// Waits until every load started so far has ended and its watcher is gone.
bool waitForLoads(const TableDiagramView &view)
{
    // Guarded pointers, because a watcher may be deleted while an earlier one is being waited for;
    // those already gone are skipped. Each wait allows 20 seconds, and one timeout fails the whole
    // wait.
    QList<QPointer<QFutureWatcherBase>> watchers;
    for (QFutureWatcherBase *watcher : pendingLoads(view))
        watchers.append(watcher);
    for (const QPointer<QFutureWatcherBase> &watcher : watchers) {
        if (!watcher)
            continue;
        QSignalSpy destroyed(watcher.data(), &QObject::destroyed);
        if (!destroyed.wait(20000))
            return false;
    }
    return true;
}

// The middle of the boxes' bounds, where a fit centres the view.
QPointF boxesCentre(const TableDiagramView &view)
{
    QRectF bounds;
    // The union of the boxes' scene rectangles only, with arrows and labels left out.
    for (const TableNodeItem *node : nodesOf(view))
        bounds = bounds.united(node->sceneBoundingRect());
    return bounds.center();
}

QPointF viewCentre(const QGraphicsView *view)
{
    // The scene point under the viewport's centre, compared with boxesCentre after a fit.
    return view->mapToScene(view->viewport()->rect().center());
}

} // namespace

class tst_TableDiagramView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Drawn from a model, without a server.
    void filterDimsNonMatchingBoxes();
    void zoomStaysWithinBounds();
    void fitCentresAndBoundsTheScale();
    void selectionAndDoubleClick();
    void themeSwitchRecoloursWithoutReload();
    // Loaded from the test server.
    void loadsLazilyOncePerActivation();
    void capsAtSixtyTables();
    void onlyTheNewestLoadIsDrawn();
    void emptiedTableListDropsARunningLoad();
    void otherDatabaseDropsARunningLoad();
    void filterTypedDuringALoadApplies();
    void survivesItsBridgeAndItsOwnDeletion();
    void awkwardNamesLoadAndDraw();

private:
    void buildShopLikeModel(TableDiagramView &view);
};

void tst_TableDiagramView::init()
{
    // Each test starts dark, because the theme test switches the shared ThemeManager instance.
    ThemeManager::instance()->setIsDark(true);
}

void tst_TableDiagramView::buildShopLikeModel(TableDiagramView &view)
{
    const QList<QString> tables{"orders", "Order_Items", "users"};
    QHash<QString, QList<DiagramColumnInfo>> columns;
    for (const QString &table : tables)
        columns.insert(table, someColumns(3));
    // Two relations, orders.c1 to users.c0 and Order_Items.c1 to orders.c0, so orders both
    // references and is referenced.
    view.buildDiagram(tables, columns,
                      {{"orders", "c1", "users", "c0"}, {"Order_Items", "c1", "orders", "c0"}});
}

void tst_TableDiagramView::filterDimsNonMatchingBoxes()
{
    auto view = shownView();
    buildShopLikeModel(*view);
    const QHash<QString, TableNodeItem *> nodes = nodesOf(*view);
    QCOMPARE(edgesOf(*view).size(), 2);

    // The text is trimmed and matched as a case-insensitive substring: ord matches orders and
    // Order_Items but not users.
    view->setFilterText(QStringLiteral("  ord "));
    QCOMPARE(nodes["orders"]->opacity(), 1.0);
    QCOMPARE(nodes["Order_Items"]->opacity(), 1.0);
    QCOMPARE(nodes["users"]->opacity(), 0.25);
    QVERIFY(nodes["users"]->isVisible()); // dimmed, not hidden
    // While a filter is set, each edge drops to 0.35, even Order_Items to orders whose ends both
    // match, and its label follows through its effective opacity.
    for (DiagramEdgeItem *edge : edgesOf(*view)) {
        QCOMPARE(edge->opacity(), 0.35);
        QCOMPARE(edge->labelItem()->effectiveOpacity(), 0.35);
    }

    view->setFilterText(QString());
    for (TableNodeItem *node : nodes)
        QCOMPARE(node->opacity(), 1.0);
    for (DiagramEdgeItem *edge : edgesOf(*view))
        QCOMPARE(edge->opacity(), 1.0);
}

void tst_TableDiagramView::zoomStaysWithinBounds()
{
    auto view = shownView();
    buildShopLikeModel(*view);
    QGraphicsView *graphics = view->graphicsView();

    // applyZoomFactor multiplies the current factor, so dividing by that factor first sets an
    // absolute 3.9.
    view->applyZoomFactor(3.9 / view->zoomFactor());
    QCOMPARE(view->zoomFactor(), 3.9);
    // 3.9 * 1.15 would pass the 4.0 maximum, so the step stops at 4.0, and a further Ctrl+wheel up
    // changes neither the factor nor the transform.
    view->zoomIn();
    QCOMPARE(view->zoomFactor(), 4.0);
    QCOMPARE(graphics->transform().m11(), 4.0);
    sendCtrlWheel(graphics, 120);
    QCOMPARE(graphics->transform().m11(), 4.0);
    QCOMPARE(view->zoomFactor(), 4.0);

    // Each step down divides by 1.15, and the view's transform keeps the same scale as zoomFactor.
    sendCtrlWheel(graphics, -120);
    QCOMPARE(view->zoomFactor(), 4.0 / 1.15);
    QCOMPARE(graphics->transform().m11(), 4.0 / 1.15);
    sendCtrlWheel(graphics, 0); // no delta zooms out as well
    QCOMPARE(view->zoomFactor(), 4.0 / 1.15 / 1.15);

    // Thirty steps down from about 3.02 would go far below the minimum, so the factor stops at
    // 0.15 on both axes.
    for (int i = 0; i < 30; ++i)
        view->zoomOut();
    QCOMPARE(view->zoomFactor(), 0.15);
    QCOMPARE(graphics->transform().m11(), 0.15);
    QCOMPARE(graphics->transform().m22(), 0.15);

    // The wheel without Ctrl scrolls and leaves the scale alone.
    view->zoomToFit();
    const double fitted = graphics->transform().m11();
    QWheelEvent plain(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(graphics->viewport(), &plain);
    QCOMPARE(graphics->transform().m11(), fitted);
}

void tst_TableDiagramView::fitCentresAndBoundsTheScale()
{
    auto view = shownView();
    QGraphicsView *graphics = view->graphicsView();
    QHash<QString, QList<DiagramColumnInfo>> columns;
    columns.insert("a", someColumns(2));
    columns.insert("b", someColumns(2));
    // Two small boxes fit easily, and building the diagram fits them at 1.0 without enlarging
    // them.
    view->buildDiagram({"a", "b"}, columns, {});
    QCOMPARE(view->zoomFactor(), 1.0);
    QCOMPARE(graphics->transform().m11(), 1.0);
    // The scene is smaller than the view, so the view shows all of it in its middle; the
    // scene's extra space right and below keeps the boxes a little left of and above centre.
    QVERIFY((viewCentre(graphics) - boxesCentre(*view)).manhattanLength() < 60);

    view->zoomIn();
    // A fit after a zoom in returns to 1.0, so the fit does not scale past 1.0 here.
    view->zoomToFit();
    QCOMPARE(view->zoomFactor(), 1.0);

    QList<QString> many;
    for (int i = 0; i < 60; ++i) {
        many.append(QStringLiteral("t%1").arg(i));
        columns.insert(many.last(), someColumns(40));
    }
    // Sixty boxes of 40 rows, each 30 + 40 * 18 = 750 units tall, stop the fit at 0.55, and this
    // time the boxes are centred to within 8 scene units.
    view->buildDiagram(many, columns, {});
    QCOMPARE(view->zoomFactor(), 0.55);
    QCOMPARE(graphics->transform().m11(), 0.55);
    QVERIFY((viewCentre(graphics) - boxesCentre(*view)).manhattanLength() <
            8); // a pixel is 1.8 scene units

    // With an empty scene, a fit resets to the identity transform with factor 1.0.
    view->clearScene();
    view->zoomToFit();
    QCOMPARE(view->zoomFactor(), 1.0);
    QVERIFY(graphics->transform().isIdentity());
}

void tst_TableDiagramView::selectionAndDoubleClick()
{
    auto view = shownView();
    QHash<QString, QList<DiagramColumnInfo>> columns;
    // An empty column hash leaves every box without rows; the names are unordered and include an
    // upper-case A.
    view->buildDiagram({"c", "b", "A", "d"}, columns, {});
    QSignalSpy activated(view.get(), &TableDiagramView::tableActivated);
    QSignalSpy open(view.get(), &TableDiagramView::tableOpenRequested);
    const QHash<QString, TableNodeItem *> nodes = nodesOf(*view);
    for (const char *name : {"b", "A", "c"})
        nodes[QString::fromLatin1(name)]->setSelected(true);
    // selectedTableNames comes back sorted, and selecting boxes emits tableActivated.
    QCOMPARE(view->selectedTableNames(), (QList<QString>{"A", "b", "c"}));
    QVERIFY(!activated.isEmpty());

    QGraphicsView *graphics = view->graphicsView();
    const QPoint at = graphics->mapFromScene(nodes["d"]->sceneBoundingRect().center());
    // Double-clicking the unselected box d asks once to open that table, with its name as the
    // signal's first argument.
    QTest::mouseDClick(graphics->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first().first().toString(), QStringLiteral("d"));
}

void tst_TableDiagramView::themeSwitchRecoloursWithoutReload()
{
    auto view = shownView();
    buildShopLikeModel(*view);
    const QList<DiagramEdgeItem *> edges = edgesOf(*view);
    // Colours taken in dark mode, for comparison after the switch.
    const QColor darkPen = edges.first()->pen().color();
    const QColor darkLabel = edges.first()->labelItem()->defaultTextColor();
    const QColor darkBase = view->graphicsView()->backgroundBrush().color();

    ThemeManager::instance()->setIsDark(false);
    // The theme change recolours the existing edges, labels and backgrounds in place, and
    // switching back to dark restores exactly the first pen colour.
    QCOMPARE(edgesOf(*view), edges); // the same items, not a new diagram
    QCOMPARE(view->graphicsView()->backgroundBrush().color(), QColor(QString(AppTheme::bgBase)));
    QVERIFY(view->graphicsView()->backgroundBrush().color() != darkBase);
    QCOMPARE(view->palette().color(QPalette::Window), QColor(QString(AppTheme::bgBase)));
    QVERIFY(edges.first()->pen().color() != darkPen);
    QVERIFY(edges.first()->labelItem()->defaultTextColor() != darkLabel);
    ThemeManager::instance()->setIsDark(true);
    QCOMPARE(edges.first()->pen().color(), darkPen);
}

void tst_TableDiagramView::loadsLazilyOncePerActivation()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(QStringLiteral("erd"));
    QVERIFY(db.isValid());
    QVERIFY(ShopSchema::create(db));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    // Counts every statement the bridge runs, to show that the view issues none until it is
    // activated.
    QSignalSpy statements(&bridge, &DatabaseBridge::queryExecuted);

    auto view = shownView();
    view->setDatabase(db.name(), &bridge);
    view->setTables(ShopSchema::tableNames());
    QVERIFY(view->isStale());
    // Events are processed so that any queued load would have had a chance to start.
    QCoreApplication::processEvents();
    QVERIFY(statements.isEmpty());
    QVERIFY(pendingLoads(*view).isEmpty());

    QSignalSpy built(view.get(), &TableDiagramView::diagramBuilt);
    view->activateView();
    QVERIFY(!view->isStale());
    QVERIFY(built.wait(20000));
    // One activation costs exactly two statements, one for columns and one for foreign keys.
    QCOMPARE(statements.size(), 2);
    QCOMPARE(sortedNames(*view), ShopSchema::tableNames());
    QCOMPARE(edgesOf(*view).size(), ShopSchema::foreignKeyColumnPairs());
    const QHash<QString, TableNodeItem *> nodes = nodesOf(*view);
    // order_items has four columns: 30 + 4 * 18.
    QCOMPARE(nodes["order_items"]->nodeHeight(), 4 * 18 + 30.0);
    // Referenced tables stand left of the tables that reference them.
    QVERIFY(nodes["countries"]->x() < nodes["addresses"]->x());
    QVERIFY(nodes["addresses"]->x() < nodes["orders"]->x());
    QVERIFY(nodes["orders"]->x() < nodes["order_items"]->x());

    // Shown again without new tables: no fetch, only a fit; dragged boxes stay where the user
    // put them.
    QVERIFY(waitForLoads(*view));
    nodes["settings"]->setPos(5000, 5000);
    view->zoomIn();
    // A second activation with unchanged tables starts no load, keeps the dragged position and
    // fits again, which undoes the zoomIn back to 0.55.
    view->activateView();
    QVERIFY(pendingLoads(*view).isEmpty());
    QCOMPARE(nodes["settings"]->pos(), QPointF(5000, 5000));
    QCOMPARE(view->zoomFactor(), 0.55);
    // One known statement after the activation: a count of exactly three shows that the activation
    // ran none.
    QVERIFY(bridge.executeNativeQuerySync(QStringLiteral("SELECT 1")).error.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(statements.size(), 3);

    view->setTables(ShopSchema::tableNames().mid(0, 4));
    // Changing the tables only marks the diagram stale; the thirteen shop boxes stay until
    // activateView loads the four.
    QCOMPARE(nodesOf(*view).size(), 13); // the picture stays until the next activation
    view->activateView();
    QVERIFY(built.wait(20000));
    QCOMPARE(nodesOf(*view).size(), 4);
}

void tst_TableDiagramView::capsAtSixtyTables()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(QStringLiteral("erd"));
    QVERIFY(db.isValid());
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE t00 (id INT PRIMARY KEY)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));

    QList<QString> seventy;
    for (int i = 0; i < 70; ++i)
        seventy.append(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')));
    auto view = shownView();
    view->setDatabase(db.name(), &bridge);
    // Seventy zero-padded names, of which only t00 exists; the cap keeps the first sixty, so t60
    // to t69 are never drawn.
    view->setTables(seventy);
    QSignalSpy built(view.get(), &TableDiagramView::diagramBuilt);
    view->activateView();
    QVERIFY(built.wait(20000));
    QCOMPARE(sortedNames(*view), seventy.mid(0, 60));
    // t00, which exists with one column, and t59, which is missing and has none, both get the
    // 48-unit one-row height.
    QCOMPARE(nodesOf(*view)["t00"]->nodeHeight(), 48.0);
    QCOMPARE(nodesOf(*view)["t59"]->nodeHeight(), 48.0); // listed but missing: no columns
}

void tst_TableDiagramView::onlyTheNewestLoadIsDrawn()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(QStringLiteral("erd"));
    QVERIFY(db.isValid());
    QVERIFY(ShopSchema::create(db));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));

    auto view = shownView();
    view->setDatabase(db.name(), &bridge);
    QSignalSpy built(view.get(), &TableDiagramView::diagramBuilt);
    // Two activations back to back leave two loads running, yet only the newer list is drawn and
    // diagramBuilt fires once.
    view->setTables({"orders", "customers"});
    view->activateView();
    view->setTables({"products", "categories", "suppliers"});
    view->activateView();
    QCOMPARE(pendingLoads(*view).size(), 2);
    QVERIFY(waitForLoads(*view));
    QCOMPARE(built.size(), 1);
    QCOMPARE(sortedNames(*view), (QList<QString>{"categories", "products", "suppliers"}));
}

void tst_TableDiagramView::emptiedTableListDropsARunningLoad()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(QStringLiteral("erd"));
    QVERIFY(db.isValid());
    QVERIFY(ShopSchema::create(db));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));

    auto view = shownView();
    view->setDatabase(db.name(), &bridge);
    QSignalSpy built(view.get(), &TableDiagramView::diagramBuilt);
    view->setTables(ShopSchema::tableNames());
    view->activateView();
    // Activating with an empty list discards the running load, which then builds nothing and
    // leaves the scene empty.
    view->setTables({});
    view->activateView();
    QVERIFY(waitForLoads(*view));
    QVERIFY(built.isEmpty());
    QVERIFY(view->diagramScene()->items().isEmpty());
}

void tst_TableDiagramView::otherDatabaseDropsARunningLoad()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase shop(QStringLiteral("erd"));
    ScratchDatabase other(QStringLiteral("erd"));
    QVERIFY(shop.isValid() && other.isValid());
    QVERIFY(ShopSchema::create(shop));
    QVERIFY(other.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY)")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));

    auto view = shownView();
    view->setDatabase(shop.name(), &bridge);
    view->setTables(ShopSchema::tableNames());
    QSignalSpy built(view.get(), &TableDiagramView::diagramBuilt);
    view->activateView();
    // Switching database discards the running load even without a new activation; the next
    // activation loads orders from the other database.
    view->setDatabase(other.name(), &bridge);
    view->setTables({"orders"});
    QVERIFY(waitForLoads(*view));
    QVERIFY(built.isEmpty());
    QVERIFY(view->diagramScene()->items().isEmpty());

    view->activateView();
    QVERIFY(built.wait(20000));
    QCOMPARE(nodesOf(*view).size(), 1);
    QCOMPARE(nodesOf(*view)["orders"]->nodeHeight(), 48.0); // one column, as in the other database
}

void tst_TableDiagramView::filterTypedDuringALoadApplies()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(QStringLiteral("erd"));
    QVERIFY(db.isValid());
    QVERIFY(ShopSchema::create(db));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));

    auto view = shownView();
    view->setDatabase(db.name(), &bridge);
    view->setTables(ShopSchema::tableNames());
    QSignalSpy built(view.get(), &TableDiagramView::diagramBuilt);
    view->activateView();
    // The filter is set after the load has started but before it ends, and the boxes built later
    // still get it.
    view->setFilterText(QStringLiteral("ORDER"));
    QVERIFY(built.wait(20000));
    const QHash<QString, TableNodeItem *> nodes = nodesOf(*view);
    QCOMPARE(nodes["orders"]->opacity(), 1.0);
    QCOMPARE(nodes["order_items"]->opacity(), 1.0);
    QCOMPARE(nodes["customers"]->opacity(), 0.25);
}

void tst_TableDiagramView::survivesItsBridgeAndItsOwnDeletion()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(QStringLiteral("erd"));
    QVERIFY(db.isValid());
    QVERIFY(ShopSchema::create(db));

    // The view goes while its load runs: the load ends unseen (run under AddressSanitizer).
    auto bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*bridge));
    auto view = shownView();
    view->setDatabase(db.name(), bridge.get());
    view->setTables(ShopSchema::tableNames());
    view->activateView();
    QCOMPARE(pendingLoads(*view).size(), 1);
    // The view is destroyed with its load pending; posted events are then flushed so that any
    // delivery aimed at the destroyed view would happen inside this test.
    view.reset();
    bridge.reset(); // waits for the fetch still using it
    QCoreApplication::sendPostedEvents();

    // The bridge goes while the view keeps it: nothing is sent later, nothing is drawn.
    bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*bridge));
    view = shownView();
    view->setDatabase(db.name(), bridge.get());
    view->setTables(ShopSchema::tableNames());
    // Here the bridge is destroyed before activation, so activateView starts no load and draws
    // nothing.
    bridge.reset();
    view->activateView();
    QVERIFY(pendingLoads(*view).isEmpty());
    QVERIFY(view->diagramScene()->items().isEmpty());
}

void tst_TableDiagramView::awkwardNamesLoadAndDraw()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // The database name holds a quote, a backslash and a backtick, which the load's statements
    // must carry intact.
    ScratchDatabase db(QStringLiteral("erd'\\`"));
    QVERIFY(db.isValid());
    const QString hostile = QStringLiteral("x\\'; DROP TABLE victim; #");
    QVERIFY(db.exec(QStringLiteral(
        "CREATE TABLE victim (id INT PRIMARY KEY);"
        "CREATE TABLE `o'neil` (id INT PRIMARY KEY);"
        "CREATE TABLE `we``ird` (id INT PRIMARY KEY, `o'neil_id` INT,"
        " FOREIGN KEY (`o'neil_id`) REFERENCES `o'neil` (id));"
        "CREATE TABLE `x\\'; DROP TABLE victim; #` (id INT PRIMARY KEY, `we``ird_id` INT,"
        " FOREIGN KEY (`we``ird_id`) REFERENCES `we``ird` (id));"
        "CREATE TABLE `đơn_hàng` (id INT PRIMARY KEY, `mã_o'neil` INT,"
        " FOREIGN KEY (`mã_o'neil`) REFERENCES `o'neil` (id))")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));

    auto view = shownView();
    view->setDatabase(db.name(), &bridge);
    const QString vietnamese = QStringLiteral("đơn_hàng");
    // Table names with a quote, a backtick, a backslash-quote sequence and non-ASCII letters.
    const QList<QString> tables{"o'neil", "we`ird", hostile, vietnamese};
    view->setTables(tables);
    QSignalSpy built(view.get(), &TableDiagramView::diagramBuilt);
    view->activateView();
    QVERIFY(built.wait(20000));

    const QHash<QString, TableNodeItem *> nodes = nodesOf(*view);
    QCOMPARE(nodes.size(), 4);
    for (const QString &table : tables)
        QCOMPARE(nodes.value(table)->nodeHeight(), table == "o'neil" ? 48.0 : 66.0);
    QCOMPARE(edgesOf(*view).size(), 3);
    // Three foreign keys give three edges, and each referenced table stands left of the table that
    // references it.
    QVERIFY(nodes[QStringLiteral("o'neil")]->x() < nodes[vietnamese]->x());
    QVERIFY(nodes[QStringLiteral("o'neil")]->x() < nodes[QStringLiteral("we`ird")]->x());
    QVERIFY(nodes[QStringLiteral("we`ird")]->x() < nodes[hostile]->x());
    // victim must still exist, showing that the table name in hostile went through the load as
    // data and never ended a literal early.
    const QueryResult victim = bridge.executeNativeQuerySync(
        QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' "
                       "AND TABLE_NAME = 'victim'")
            .arg(escapeSqlStringContents(db.name())));
    QVERIFY2(victim.error.isEmpty(), qPrintable(victim.error));
    QCOMPARE(victim.rows.value(0).value(0).toInt(), 1);
}

QTEST_MAIN(tst_TableDiagramView)
#include "tst_TableDiagramView.moc"
