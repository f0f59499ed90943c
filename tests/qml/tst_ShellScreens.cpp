/*
 * Renders the main shell QML in four variants (dark or light, with or without tabs) over a filled
 * tree model with one table row selected. It waits until every image has loaded and the selection
 * highlight has faded in, then saves a window grab as a screenshot. The helpers walk the item tree
 * depth first. failOnWarning with ".*" makes any warning fail a row.
 */
#include "QmlTestHost.h"
#include "ScreenshotFolder.h"
#include "ShellContext.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

// Preorder, depth first, leaving out the root itself: each child comes before its own descendants.
QList<QQuickItem *> itemsBelow(QQuickItem *root)
{
    QList<QQuickItem *> items;
    for (QQuickItem *child : root->childItems())
        items << child << itemsBelow(child);
    return items;
}

// Returns the first match in preorder, or null when no item has the name.
QQuickItem *childNamed(QQuickItem *root, const char *name)
{
    for (QQuickItem *item : itemsBelow(root)) {
        if (item->objectName() == QLatin1String(name))
            return item;
    }
    return nullptr;
}

// Items with an empty source are skipped. For the rest, status 1 is Image.Ready, so an image that
// is loading or failed keeps this false.
bool imagesReady(QQuickItem *root)
{
    for (QQuickItem *item : itemsBelow(root)) {
        if (item->inherits("QQuickImage") && !item->property("source").toUrl().isEmpty() &&
            item->property("status").toInt() != 1)
            return false;
    }
    return true;
}

// Builds the tree: Production holds shop and reports, shop holds sales (four tables) and
// inventory, Staging stays empty, local has no group, and reports is marked as loading.
void fill(TreeModel &model)
{
    model.addGroup(QStringLiteral("Production"));
    model.addConnection(QStringLiteral("Production"), QStringLiteral("shop"),
                        QStringLiteral("shop-primary"));
    model.addDatabase(QStringLiteral("shop"), QStringLiteral("sales"));
    for (const char *table : {"customers", "order_items", "orders", "products"})
        model.addTable(QStringLiteral("shop"), QStringLiteral("sales"), QString::fromLatin1(table));
    model.addDatabase(QStringLiteral("shop"), QStringLiteral("inventory"));
    model.addConnection(QStringLiteral("Production"), QStringLiteral("reports"),
                        QStringLiteral("reports-replica"));
    model.addGroup(QStringLiteral("Staging"));
    model.addConnection(QString(), QStringLiteral("local"), QStringLiteral("localhost"));
    model.setLoading(QStringLiteral("reports"), true);
}

QString screenshotPath(const QString &name)
{
    const QString dir = screenshotFolder();
    // Creates the folder if it is missing, before the grab is saved.
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

class tst_ShellScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shell_data();
    void shell();
};

void tst_ShellScreens::initTestCase()
{
    // Switches QStandardPaths to its test locations for the whole run.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_ShellScreens::shell_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("withTabs");
    QTest::newRow("welcome_dark") << true << false;
    QTest::newRow("welcome_light") << false << false;
    QTest::newRow("tabs_dark") << true << true;
    QTest::newRow("tabs_light") << false << true;
}

void tst_ShellScreens::shell()
{
    QFETCH(bool, dark);
    QFETCH(bool, withTabs);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

    ShellContext context;
    fill(context.treeModel);
    QmlTestHost host(context.options(dark));
    // The host paints the area that the native tabs would cover.
    QQuickItem *frame = host.show("Rectangle { anchors.fill: parent; color: Theme.bgDeep; "
                                  "MainShell { objectName: \"shell\"; anchors.fill: parent } }",
                                  QSize(1280, 760));
    QVERIFY(frame);
    QQuickItem *root = childNamed(frame, "shell");
    QQuickItem *tree = childNamed(root, "treeView");
    // Expanding in this order works as the rows shift: row 0 is Production, row 1 then becomes
    // shop, and row 2 then becomes sales.
    for (int row : {0, 1, 2})
        QVERIFY(QMetaObject::invokeMethod(tree, "expand", Q_ARG(int, row)));
    auto *selection = QmlTestHost::read(tree, "selectionModel").value<QItemSelectionModel *>();
    // Top row 0 is Production, its row 0 is shop and shop's row 0 is sales. orders is row 2 of
    // sales, in insertion order after customers and order_items.
    const QModelIndex sales =
        context.treeModel.index(0, 0, context.treeModel.index(0, 0, context.treeModel.index(0, 0)));
    const QModelIndex orders = context.treeModel.index(2, 0, sales);
    selection->select(orders, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index without changing the selection just made.
    selection->setCurrentIndex(orders, QItemSelectionModel::NoUpdate);

    QString name = QStringLiteral("shell_welcome");
    if (withTabs) {
        name = QStringLiteral("shell_tabs");
        // Assigns the tabs through a QML expression in the shell's own context, so the assignment
        // uses the shell's own tabs property.
        QQmlExpression(
            qmlContext(root), root,
            QStringLiteral("tabs = [{ title: \"orders\", type: \"table_data\", closeable: true },"
                           "{ title: \"Query 1\", type: \"query_editor\", closeable: true },"
                           "{ title: \"sales\", type: \"db_info\", closeable: false }]"))
            .evaluate();
        root->setProperty("currentTabIndex", 0);
        QTest::mouseClick(host.window(), Qt::LeftButton, {}, QPoint(60, 21));
    }
    QTRY_VERIFY(imagesReady(host.window()->contentItem()));
    // The selected row's background fades in last.
    const auto selectedRowShown = [tree, dark] {
        QQuickItem *ordersRow = nullptr;
        QMetaObject::invokeMethod(tree, "itemAtCell", Q_RETURN_ARG(QQuickItem *, ordersRow),
                                  Q_ARG(QPoint, QPoint(0, 5)));
        return ordersRow && QmlTestHost::colour(ordersRow, "background.color") ==
                                QColor(dark ? "#007acc" : "#cce5f7");
    };
    QTRY_VERIFY(selectedRowShown());
    const QImage image = host.window()->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(screenshotPath(
        name + (dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png")))));
}

QTEST_MAIN(tst_ShellScreens)
#include "tst_ShellScreens.moc"
