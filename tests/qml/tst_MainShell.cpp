/*
 * Drives the MainShell QML component in a real window and checks its layout, its sidebar resizing,
 * the resize handle's hover and drag looks, how tab signals pass through, and whether images load.
 * Each test builds a fresh ShellContext, hands its options to a QmlTestHost and shows the shell at
 * 1000 by 640. It then reaches items by objectName through a recursive walk of the visual tree.
 * Tabs are changed by evaluating an assignment in the shell's own QML context. The geometry that
 * the shell reports for its native-widget placeholder is read back from the context's
 * window.geometryReports list.
 */
#include "QmlTestHost.h"
#include "ShellContext.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>

namespace {

// The QML source given to the host: a single MainShell that fills its parent.
const QByteArray shell = "MainShell { anchors.fill: parent }";
// The expected rectangles below are worked out from this 1000 by 640 size.
const QSize windowSize(1000, 640);

// JavaScript array literals that setTabs appends to "tabs = ".
const QByteArray oneTab = "[{ title: \"orders\", type: \"table_data\", closeable: true }]";
const QByteArray twoTabs = "[{ title: \"orders\", type: \"table_data\", closeable: true },"
                           " { title: \"Query 1\", type: \"query_editor\", closeable: true }]";

// Every item below `root` in the visual tree, delegates of views included.
QList<QQuickItem *> itemsBelow(QQuickItem *root)
{
    // Pre-order and depth-first: each child comes before its own descendants. It walks only
    // childItems, so QObject children that are not items are never visited.
    QList<QQuickItem *> items;
    for (QQuickItem *child : root->childItems())
        items << child << itemsBelow(child);
    return items;
}

QQuickItem *childNamed(QQuickItem *root, const char *name)
{
    // Returns the first item in pre-order whose objectName matches, or nullptr when nothing
    // matches.
    for (QQuickItem *item : itemsBelow(root)) {
        if (item->objectName() == QLatin1String(name))
            return item;
    }
    return nullptr;
}

// Assigns a new list to `tabs`, as a host does.
void setTabs(QQuickItem *shell, const QByteArray &list)
{
    // Evaluates "tabs = [...]" with the shell as scope, so the property gets a new value the way
    // host code would assign it. The result of the expression is discarded.
    QQmlExpression(qmlContext(shell), shell, QString::fromUtf8("tabs = " + list)).evaluate();
}

QRect globalRectOf(const QQuickItem *item)
{
    // The screen position plus the size truncated to whole pixels, so it can be compared with the
    // rectangles the shell reports.
    return QRect(item->mapToGlobal({0, 0}).toPoint(), item->size().toSize());
}

QPoint centreOf(const QQuickItem *item)
{
    // Returns scene coordinates, which are what the QTest mouse functions take on a QQuickWindow.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Drags the sidebar's handle by `dx`, `dy` in `steps` moves.
void dragHandle(QQuickWindow *window, QQuickItem *handle, int dx, int dy, int steps = 8)
{
    const QPoint start = centreOf(handle);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // Each move is worked out from the start point, not from the previous move. With dx 60 and 8
    // steps the moves land at +7, +15, +22 … +60, and the last one matches the release point
    // exactly.
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, start + QPoint(dx * i / steps, dy * i / steps));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(dx, dy));
}

} // namespace

class tst_MainShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void welcomeStateFillsTheRightColumn();
    void tabsReplaceWelcomeAndReportTheirArea();
    void reportFollowsSizeAndMoves();
    void dragClampsSidebarWithoutRunningAway();
    void hostWidthIsUsedUnclamped();
    void handleLooks();
    void tabSignalsPassThroughUnchanged();
    void withoutAppNothingIsReported();
    void everyImageLoads();
};

void tst_MainShell::initTestCase()
{
    // Test mode points QStandardPaths at separate test locations, so files written during the run
    // stay apart from the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    // Hover effects are enabled so that synthetic mouse moves trigger hover handling, which
    // handleLooks relies on.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
}

void tst_MainShell::init()
{
    // The pattern matches any warning, so every Qt or QML warning fails the running test. It is
    // set in init because it applies to one test function at a time.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_MainShell::welcomeStateFillsTheRightColumn()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(shell, windowSize);
    QVERIFY(root);
    // The defaults are a 240-wide sidebar and a current tab index of -1, meaning no tab.
    QCOMPARE(root->property("sidebarWidth").toReal(), 240.0);
    QCOMPARE(root->property("currentTabIndex").toInt(), -1);

    QVERIFY(!childNamed(root, "tabBar")->isVisible());
    QVERIFY(!childNamed(root, "nativeWidgetContainer")->isVisible());
    QQuickItem *loader = childNamed(root, "welcomeLoader");
    QVERIFY(loader->property("active").toBool());
    // The welcome page fills everything right of the sidebar and below the toolbar.
    QQuickItem *welcome = root->findChild<QQuickItem *>(QStringLiteral("cardRow"));
    QVERIFY(welcome);
    // x is 240 for the sidebar, plus 4 for the handle, plus 1, giving 245. y is 42, below the
    // toolbar. The size is 1000 − 245 = 755 wide by 640 − 42 = 598 high.
    QCOMPARE(QRectF(loader->mapToScene({0, 0}), loader->size()),
             QRectF(240 + 4 + 1, 42, 1000 - 245, 640 - 42));
}

void tst_MainShell::tabsReplaceWelcomeAndReportTheirArea()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(shell, windowSize);
    QVERIFY(root);
    QQuickItem *container = childNamed(root, "nativeWidgetContainer");
    // Held by reference, so reports the shell makes later in the test are seen here.
    QList<QRect> &reports = context.window.geometryReports;

    setTabs(root, oneTab);
    QVERIFY(childNamed(root, "tabBar")->isVisible());
    QVERIFY(container->isVisible());
    QVERIFY(!childNamed(root, "welcomeLoader")->property("active").toBool());
    // Polled, because the welcome content may not be destroyed at once.
    QTRY_VERIFY(!root->findChild<QQuickItem *>(QStringLiteral("cardRow")));
    // Below the tab bar, whatever order the layout settled in.
    const QPoint origin = host.window()->mapToGlobal(QPoint(0, 0));
    // The tab bar takes 36 pixels, so the area starts at y 78 and is 755 by 562, in screen
    // coordinates.
    const QRect area = QRect(245, 42 + 36, 1000 - 245, 640 - 42 - 36).translated(origin);
    QTRY_COMPARE(globalRectOf(container), area);
    QVERIFY(!reports.isEmpty());
    // Only the latest report must match; earlier reports made while the layout settled are
    // ignored.
    QCOMPARE(reports.last(), area);

    // The last tab going hides the placeholder and repeats the geometry it had.
    const qsizetype before = reports.size();
    setTabs(root, "[]");
    QVERIFY(!container->isVisible());
    QVERIFY(reports.size() > before);
    // The first report after emptying the list repeats the area the placeholder last had.
    QCOMPARE(reports.at(before), area);
    QTRY_VERIFY(root->findChild<QQuickItem *>(QStringLiteral("cardRow")));
}

void tst_MainShell::reportFollowsSizeAndMoves()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(shell, windowSize);
    QVERIFY(root);
    QQuickItem *container = childNamed(root, "nativeWidgetContainer");
    QList<QRect> &reports = context.window.geometryReports;
    const QPoint origin = host.window()->mapToGlobal(QPoint(0, 0));
    setTabs(root, oneTab);
    // 78 is the 42 of the toolbar plus the 36 of the tab bar.
    QTRY_COMPARE(reports.last(), QRect(245, 78, 755, 562).translated(origin));

    host.window()->resize(1200, 700);
    // After the resize the width is 1200 − 245 = 955 and the height is 700 − 78 = 622.
    QTRY_COMPARE(reports.last(), QRect(245, 78, 955, 622).translated(origin));

    // A move of the window, or of the placeholder inside it, reports the new screen position.
    host.window()->setPosition(host.window()->position() + QPoint(100, 50));
    // origin was taken before the move, so the extra 100 and 50 appear in the expected rectangle
    // itself.
    QTRY_COMPARE(reports.last(), QRect(345, 128, 955, 622).translated(origin));
    QCOMPARE(reports.last(), globalRectOf(container));
    root->setProperty("sidebarWidth", 300);
    // A sidebar of 300 moves the left edge to 305 + 100 = 405 and leaves 1200 − 305 = 895 of
    // width.
    QTRY_COMPARE(reports.last(), QRect(405, 128, 895, 622).translated(origin));
}

void tst_MainShell::dragClampsSidebarWithoutRunningAway()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(shell, windowSize);
    QVERIFY(root);
    QQuickItem *handle = childNamed(root, "resizeHandle");
    QQuickItem *sidebar = childNamed(root, "sidebar");

    // Many small moves add up to the distance dragged, not to the sum of partial drags.
    dragHandle(host.window(), handle, 60, 0);
    // 240 plus 60 gives 300. The next drag of −40 gives 260, so each drag is measured from its own
    // press.
    QCOMPARE(sidebar->width(), 300.0);
    dragHandle(host.window(), handle, -40, 0);
    QCOMPARE(sidebar->width(), 260.0);

    dragHandle(host.window(), handle, -400, 0);
    // 260 − 400 stops at the minimum of 160. The following drag of +600 stops at the maximum of
    // 500.
    QCOMPARE(sidebar->width(), 160.0);
    dragHandle(host.window(), handle, 600, 0);
    QCOMPARE(sidebar->width(), 500.0);
    QCOMPARE(root->property("sidebarWidth").toReal(), 500.0);
    // The tab bar's parent starts just past the handle, at 500 + 5.
    QCOMPARE(childNamed(root, "tabBar")->parentItem()->x(), 505.0);

    dragHandle(host.window(), handle, 0, 150);
    // A purely vertical drag leaves the width unchanged.
    QCOMPARE(sidebar->width(), 500.0);
}

void tst_MainShell::hostWidthIsUsedUnclamped()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(shell, windowSize);
    QVERIFY(root);
    // A width set by the host below the drag minimum is applied as it is, and the handle follows
    // it to x 100.
    root->setProperty("sidebarWidth", 100);
    QQuickItem *sidebar = childNamed(root, "sidebar");
    QCOMPARE(sidebar->width(), 100.0);
    QTRY_COMPARE(childNamed(root, "resizeHandle")->x(), 100.0);

    dragHandle(host.window(), childNamed(root, "resizeHandle"), 20, 0);
    // Dragging to 120 still lands on the 160 minimum, because the clamp applies only to drags.
    QCOMPARE(sidebar->width(), 160.0);
}

void tst_MainShell::handleLooks()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(shell, windowSize);
    QVERIFY(root);
    QQuickItem *handle = childNamed(root, "resizeHandle");
    // The first child of the handle is taken to be its line.
    QQuickItem *line = handle->childItems().at(0);
    QCOMPARE(handle->width(), 4.0);
    QCOMPARE(handle->opacity(), 0.0);
    QVERIFY(!line->isVisible());

    // Under the pointer only the line shows.
    QTest::mouseMove(host.window(), centreOf(handle));
    QTRY_COMPARE(handle->opacity(), 1.0);
    QVERIFY(line->isVisible());
    QCOMPARE(handle->property("color").value<QColor>(), QColor(Qt::transparent));
    QCOMPARE(line->property("color").value<QColor>(), QColor("#007acc"));
    // The line is 1 pixel wide and half as tall as the handle.
    QCOMPARE(line->size(), QSizeF(1, handle->height() / 2));

    // While dragged the whole bar is accent-coloured.
    const QPoint start = centreOf(handle);
    QTest::mousePress(host.window(), Qt::LeftButton, {}, start);
    // Eight moves of 5 pixels each, with the button still held down.
    for (int dx = 5; dx <= 40; dx += 5)
        QTest::mouseMove(host.window(), start + QPoint(dx, 0));
    QCOMPARE(handle->property("color").value<QColor>(), QColor("#007acc"));
    QTest::mouseRelease(host.window(), Qt::LeftButton, {}, start + QPoint(40, 0));

    // A point well away from the handle ends the hover.
    QTest::mouseMove(host.window(), QPoint(700, 400));
    QTRY_COMPARE(handle->opacity(), 0.0);
    QVERIFY(!line->isVisible());
}

void tst_MainShell::tabSignalsPassThroughUnchanged()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(shell, windowSize);
    QVERIFY(root);
    setTabs(root, twoTabs);
    // Set before the spies are created, so this change is never counted as a selection.
    root->setProperty("currentTabIndex", 0);
    QSignalSpy selected(root, SIGNAL(tabSelected(int)));
    QSignalSpy closeRequested(root, SIGNAL(tabCloseRequested(int)));

    QQuickItem *tabBar = childNamed(root, "tabBar");
    QQuickItem *second = nullptr;
    // Polled until the "Query 1" label exists. From the label it climbs three parents to reach the
    // delegate that carries the index. The explicit nullptr cast gives both returns of the lambda
    // the same type.
    QTRY_VERIFY((second = [tabBar] {
        for (QQuickItem *item : itemsBelow(tabBar)) {
            if (item->objectName() == QLatin1String("tabLabel") &&
                item->property("text").toString() == QLatin1String("Query 1"))
                return item->parentItem()->parentItem()->parentItem();
        }
        return static_cast<QQuickItem *>(nullptr);
    }()));
    QCOMPARE(second->property("index").toInt(), 1);

    QTest::mouseClick(host.window(), Qt::LeftButton, {}, centreOf(childNamed(second, "tabLabel")));
    QTest::mouseClick(host.window(), Qt::LeftButton, {},
                      centreOf(childNamed(second, "closeButton")));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 1);
    QCOMPARE(closeRequested.count(), 1);
    QCOMPARE(closeRequested.at(0).at(0).toInt(), 1);
    // The shell only emits: currentTabIndex and the tab list stay as they were, and acting on the
    // signals is left to the host.
    QCOMPARE(root->property("currentTabIndex").toInt(), 0);
    QCOMPARE(QQmlExpression(qmlContext(root), root, QStringLiteral("tabs.length")).evaluate(),
             QVariant(2));
}

void tst_MainShell::withoutAppNothingIsReported()
{
    ShellContext context;
    QmlTestHost::Options options = context.options();
    // With withApp switched off, the shell is shown without the app the reports go to.
    options.withApp = false;
    QmlTestHost host(options);
    QQuickItem *root = host.show(shell, windowSize);
    QVERIFY(root);
    setTabs(root, oneTab);
    host.window()->resize(1100, 700);
    // 1100 − 245 = 855 shows that the layout still follows the new window size.
    QTRY_COMPARE(childNamed(root, "nativeWidgetContainer")->width(), 855.0);
    QCOMPARE(context.window.geometryReports.size(), 0);
}

void tst_MainShell::everyImageLoads()
{
    ShellContext context;
    // Adds one connection so the tree shows a row, together with that row's image.
    context.treeModel.addConnection(QString(), QStringLiteral("local"), QStringLiteral("local"));
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(shell, windowSize);
    QVERIFY(root);
    // Opens the connection menu so that its images are created too.
    QTest::mouseClick(host.window(), Qt::LeftButton, {},
                      centreOf(childNamed(root, "connectionButton")));
    int images = 0;
    // The open menu lies in the window's overlay, beside the shell.
    const auto allReady = [&host, &images] {
        images = 0;
        for (QQuickItem *item : itemsBelow(host.window()->contentItem())) {
            if (!item->inherits("QQuickImage") || item->property("source").toUrl().isEmpty())
                continue;
            ++images;
            if (item->property("status").toInt() != 1) // Image.Ready
                return false;
        }
        return true;
    };
    QTRY_VERIFY(allReady());
    // Toolbar, menu, search, one tree row and the welcome page's logo and cards.
    QVERIFY2(images >= 19, qPrintable(QString::number(images)));
}

QTEST_MAIN(tst_MainShell)
#include "tst_MainShell.moc"
