// Screenshots of a data tab over the value table (NULLs, long text, binary, a sorted column) in
// both themes, written to VADREL_SCREENSHOT_DIR for review by eye.
#include "DataTableViewer.h"
#include "TableColumnHeader.h"

#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "ThemeManager.h"
#include "ValueTable.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>

class tst_DataTableViewerScreens : public QObject
{
    Q_OBJECT

private slots:
    void valueTableInBothThemes();
};

void tst_DataTableViewerScreens::valueTableInBothThemes()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(QStringLiteral("screens"));
    QVERIFY(ValueTable::create(db));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    const QString folder = QStringLiteral(VADREL_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    for (const bool dark : {true, false}) {
        ThemeManager::instance()->setIsDark(dark);
        ThemeManager::instance()->applyToApp(qApp);
        ScriptedPrompts prompts;
        DataTableViewer viewer(db.name(), ValueTable::name(), &bridge);
        viewer.resize(1280, 640);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        auto *overlay = viewer.findChild<QWidget *>("loadingOverlay");
        QTRY_VERIFY_WITH_TIMEOUT(!overlay->isVisible(), 20000);

        auto *grid = viewer.findChild<QTableView *>("dataTableGrid");
        auto *header = qobject_cast<TableColumnHeader *>(grid->horizontalHeader());
        prompts.menuChoices = {QStringLiteral("Sort Ascending")};
        emit header->menuButtonClicked(0, QPoint());
        QTRY_VERIFY_WITH_TIMEOUT(!overlay->isVisible(), 20000);
        QCOMPARE(header->sortMarkerSection(), 0);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(2, 1));

        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(viewer.grab().save(folder + QStringLiteral("/datatable-%1.png").arg(theme)));
        grid->scrollTo(grid->model()->index(10, 17));
        QVERIFY(viewer.grab().save(folder + QStringLiteral("/datatable-binary-%1.png").arg(theme)));
        auto *search = viewer.findChild<QLineEdit *>("dataTableSearch");
        search->setText(QStringLiteral("row 1"));
        grid->horizontalScrollBar()->setValue(0);
        QVERIFY(viewer.grab().save(folder + QStringLiteral("/datatable-search-%1.png").arg(theme)));
    }
    ThemeManager::instance()->setIsDark(true);
}

QTEST_MAIN(tst_DataTableViewerScreens)
#include "tst_DataTableViewerScreens.moc"
