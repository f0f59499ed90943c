// The tree with a connected server, its databases and tables, the database page, and a second
// connection whose connect is still running (its spinner), in both themes. The images go to
// VADREL_SCREENSHOT_DIR for review by eye.

#include "AppPrompts.h"
#include "ConnectionManager.h"
#include "ConnectionTreeItems.h"
#include "DatabasePage.h"
#include "MainWindow.h"
#include "ScreenshotFolder.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>

namespace {

constexpr int serverWait = 20000;

QImage iconImage(const QTreeWidgetItem *item)
{
    return item->icon(0).pixmap(16).toImage();
}

} // namespace

class tst_ConnectionRoadScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectedTreeAndSpinner();
};

void tst_ConnectionRoadScreens::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

void tst_ConnectionRoadScreens::connectedTreeAndSpinner()
{
    ScratchDatabase shop("shop");
    QVERIFY(shop.isValid());
    QVERIFY(shop.exec(
        "CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(80)) COMMENT 'Who buys';"
        "CREATE TABLE orders (id INT PRIMARY KEY, customer INT, total DECIMAL(10,2));"
        "CREATE TABLE order_items (id INT PRIMARY KEY, product VARCHAR(40)) ENGINE=Aria;"
        "CREATE VIEW big_orders AS SELECT * FROM orders WHERE total > 100;"
        "INSERT INTO customers VALUES (1, 'Ada'), (2, 'Linus'), (3, 'Grace');"
        "INSERT INTO orders VALUES (1, 1, 120.50), (2, 3, 80.00);"
        "ANALYZE TABLE customers, orders;"));

    QTcpServer silent; // accepts and never answers: that connect keeps spinning
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ConnectionInfo local = TestDatabase::connectionInfo();
    local.displayName = "local-dev";
    local.group = "Development";
    ConnectionInfo staging = local;
    staging.displayName = "staging";
    staging.port = silent.serverPort();
    ConnectionInfo reporting = local;
    reporting.displayName = "reporting";
    reporting.group = "Analytics";
    ConnectionManager manager;
    QVERIFY(manager.saveAllConnections({local, staging, reporting}));
    QSettings("Vadrel", "Vadrel").setValue("groups", QStringList{"Development", "Analytics"});

    const QString folder = screenshotFolder();
    QVERIFY(QDir().mkpath(folder));
    for (const bool dark : {true, false}) {
        ThemeManager::instance()->setIsDark(dark);
        ThemeManager::instance()->applyToApp(qApp);
        MainWindow window(std::make_unique<AppPrompts>());
        ScriptedPrompts prompts;
        window.resize(1200, 800); // the size the window opens with
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *tree = window.findChild<QTreeWidget *>("connectionTree");
        QTreeWidgetItem *localItem = tree->findItems("local-dev", Qt::MatchRecursive).value(0);
        QTreeWidgetItem *stagingItem = tree->findItems("staging", Qt::MatchRecursive).value(0);
        QVERIFY(localItem && stagingItem);

        emit tree->itemDoubleClicked(localItem, 0);
        QTRY_VERIFY_WITH_TIMEOUT(findDatabaseItem(localItem, shop.name()), serverWait);
        QTreeWidgetItem *shopItem = findDatabaseItem(localItem, shop.name());
        emit tree->itemDoubleClicked(shopItem, 0);
        QTRY_COMPARE_WITH_TIMEOUT(shopItem->childCount(), 4, serverWait);
        auto *tabs = window.findChild<QTabWidget *>("tabWidget");
        auto *page = qobject_cast<DatabasePage *>(tabs->widget(0));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(
            page->tableList()->rowCount() == 4 && page->tableList()->item(0, 5), serverWait);
        tree->setCurrentItem(shopItem->child(1));

        emit tree->itemDoubleClicked(stagingItem, 0);
        QVERIFY(silent.waitForNewConnection(serverWait));
        std::unique_ptr<QTcpSocket> accepted(silent.nextPendingConnection());
        const QImage idle = QIcon(":/icons/connection.svg").pixmap(16).toImage();
        QTRY_VERIFY(iconImage(stagingItem) != idle);
        QTest::qWait(200); // a few frames into the turn

        const QString path = folder + (dark ? QStringLiteral("/connection-road-dark.png")
                                            : QStringLiteral("/connection-road-light.png"));
        QVERIFY(window.grab().save(path));

        window.tearDownConnectionBridge(stagingItem);
        accepted->abort();
        QThreadPool::globalInstance()->waitForDone();
    }
    ThemeManager::instance()->setIsDark(true);
}

QTEST_MAIN(tst_ConnectionRoadScreens)
#include "tst_ConnectionRoadScreens.moc"
