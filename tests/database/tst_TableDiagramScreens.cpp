// Screenshots of the ER diagram of a small shop schema, in both themes and with a filter, for
// review by eye. Writes PNGs to VADREL_SCREENSHOT_DIR.
#include "ScreenshotFolder.h"
#include "ShopSchema.h"
#include "TableDiagramView.h"
#include "TableNodeItem.h"

#include "DatabaseBridge.h"
#include "TestDatabase.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>

class tst_TableDiagramScreens : public QObject
{
    Q_OBJECT

private slots:
    void shopSchema();
};

void tst_TableDiagramScreens::shopSchema()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(QStringLiteral("shop"));
    QVERIFY(db.isValid());
    QVERIFY(ShopSchema::create(db));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    const QString folder = screenshotFolder();
    QVERIFY(QDir().mkpath(folder));

    // Each pass sets the theme before its view is created, so the view is built in that theme:
    // dark first, then light.
    for (const bool dark : {true, false}) {
        ThemeManager::instance()->setIsDark(dark);
        ThemeManager::instance()->applyToApp(qApp);
        TableDiagramView view;
        view.resize(1280, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setDatabase(db.name(), &bridge);
        view.setTables(ShopSchema::tableNames());
        // The spy is made before activateView so that the diagramBuilt signal emitted at the end
        // of the load is caught; the wait allows 20 seconds.
        QSignalSpy built(&view, &TableDiagramView::diagramBuilt);
        view.activateView();
        QVERIFY(built.wait(20000));
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(view.grab().save(folder + QStringLiteral("/er-diagram-%1.png").arg(theme)));

        view.setFilterText(QStringLiteral("order"));
        QVERIFY(view.grab().save(folder + QStringLiteral("/er-diagram-filter-%1.png").arg(theme)));
        // The filter is cleared before the zoom shot, so only the selection and the scale differ
        // from the first picture.
        view.setFilterText(QString());
        // A selected box is drawn highlighted.
        for (QGraphicsItem *item : view.diagramScene()->items()) {
            // Only the addresses box ends up selected; every other box is explicitly deselected.
            if (auto *node = qgraphicsitem_cast<TableNodeItem *>(item))
                node->setSelected(node->tableName() == QLatin1String("addresses"));
        }
        view.zoomIn();
        view.zoomIn();
        QVERIFY(view.grab().save(folder + QStringLiteral("/er-diagram-zoom-%1.png").arg(theme)));
    }
    // Leaves the theme dark again after the light pass.
    ThemeManager::instance()->setIsDark(true);
}

QTEST_MAIN(tst_TableDiagramScreens)
#include "tst_TableDiagramScreens.moc"
