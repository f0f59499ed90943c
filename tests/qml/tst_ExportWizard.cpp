/*
 * Tests the ExportWizard QML window: its steps, footer buttons, format radios, column list,
 * check-box look, page layout and export page. Each test builds its own host and wizard. It then
 * drives the wizard by setting properties such as currentStep, calling the wizard's QML methods
 * (setColumns, selectedColumns, setProgress, appendLog) and clicking items found by object name.
 * The helpers below read those items back. A controller double records every call the wizard makes
 * on it, so the tests can check that only Browse and Start Export reach it and that Cancel and
 * Close never do.
 */
#include "QmlTestHost.h"
#include "WizardTestSupport.h"

#include <QGuiApplication>
#include <QMap>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTest>

using namespace WizardTest;

namespace {

// Colours checkBoxLooks compares with: accent fills and borders a checked box, borderLight borders
// an unchecked one, bgControl paints a hovered row and white colours the tick.
const QColor accent("#007acc"), borderLight("#555555"), bgControl("#3e3e42");
const QColor white("#ffffff");

// Without a controller, the tests check that actions needing one are disabled or do nothing.
QQuickWindow *openWizard(QmlTestHost &host, QObject *controller = nullptr)
{
    return openWindow(host, "ExportWizard {}", controller);
}

QString textOf(QQuickWindow *wizard, const char *name)
{
    // The found item is used without a check, so callers pass only names the current page holds.
    return itemNamed(wizard, name)->property("text").toString();
}

int stepOf(QQuickWindow *wizard)
{
    return wizard->property("currentStep").toInt();
}

void setColumns(QQuickWindow *wizard, const QStringList &names)
{
    // QVERIFY in a void helper returns only from the helper; the failure is still recorded, but
    // the calling test goes on.
    QVERIFY(QMetaObject::invokeMethod(wizard, "setColumns", Q_ARG(QVariant, names)));
}

QStringList selected(QQuickWindow *wizard)
{
    QVariant names;
    // The call's result is not checked; if it fails, names stays invalid and toStringList gives an
    // empty list.
    QMetaObject::invokeMethod(wizard, "selectedColumns", Q_RETURN_ARG(QVariant, names));
    return names.toStringList();
}

// The column rows shown, in order, as "name" or "name ✓".
QStringList rowsShown(QQuickWindow *wizard)
{
    // Delegates are found in creation order, not row order, so they are keyed by their row index;
    // QMap then returns them sorted, e.g. delegates for rows 2, 0, 1 come back as rows 0, 1, 2.
    // Hidden delegates are skipped so that only rows on screen count.
    QMap<int, QString> shown;
    for (QQuickItem *check : itemsNamed(wizard->contentItem(), "columnCheck")) {
        if (!check->isVisible())
            continue;
        shown.insert(check->property("index").toInt(),
                     check->property("text").toString() + (check->property("checked").toBool()
                                                               ? QStringLiteral(" \u2713")
                                                               : QString()));
    }
    return shown.values();
}

QQuickItem *checkOfRow(QQuickWindow *wizard, int row)
{
    // Returns nullptr while the row's delegate is not yet made, which is why callers wrap it in
    // QTRY_VERIFY.
    for (QQuickItem *check : itemsNamed(wizard->contentItem(), "columnCheck")) {
        if (check->isVisible() && check->property("index").toInt() == row)
            return check;
    }
    return nullptr;
}

QStringList visibleFooter(QQuickWindow *wizard)
{
    QStringList buttons;
    // The order is fixed as Back, Next, Cancel; only the visible ones are listed, with Next's
    // current text.
    for (const char *name : {"backButton", "nextButton", "cancelButton"}) {
        if (itemNamed(wizard, name)->isVisible())
            buttons << textOf(wizard, name);
    }
    return buttons;
}

} // namespace

class tst_ExportWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startsOnFormat();
    void formatChoiceIsExclusive();
    void browseAsksTheController();
    void stepsAndStartExport();
    void openedOnTheLastStep();
    void cancelCallsNothing();
    void pageArea_data();
    void pageArea();
    void selectAllAndUnselectAll();
    void choicesSurviveSteps();
    void checkBoxLooks();
    void exportPage();
};

void tst_ExportWizard::initTestCase()
{
    // Hover effects are switched on so that the hovered-row background checked in checkBoxLooks
    // can appear.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
}

void tst_ExportWizard::init()
{
    // Any warning at all, such as a QML binding error, fails the running test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_ExportWizard::startsOnFormat()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    QCOMPARE(wizard->title(), QStringLiteral("Export Wizard"));
    QCOMPARE(wizard->size(), QSize(720, 560));
    QCOMPARE(wizard->modality(), Qt::ApplicationModal);
    QCOMPARE(textOf(wizard, "stepTitle"), QStringLiteral("Format"));
    QCOMPARE(itemNamed(wizard, "sidebar")->property("currentStep").toInt(), 0);
    QVERIFY(itemNamed(wizard, "format_xlsx")->property("checked").toBool());
    QCOMPARE(textOf(wizard, "format_xlsx"), QStringLiteral("Excel file (2007 or later)"));
    QCOMPARE(textOf(wizard, "format_csv"), QStringLiteral("CSV (Comma Separated Values)"));
    QCOMPARE(textOf(wizard, "format_json"), QStringLiteral("JSON (Standard JSON Array)"));
    QCOMPARE(wizard->property("format").toString(), QStringLiteral("xlsx"));
    // Back is hidden on the first step.
    QCOMPARE(visibleFooter(wizard), QStringList({"Next \u2192", "Cancel"}));
}

void tst_ExportWizard::formatChoiceIsExclusive()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    QQuickItem *csv = itemNamed(wizard, "format_csv");
    click(wizard, csv);
    QVERIFY(csv->property("checked").toBool());
    QVERIFY(!itemNamed(wizard, "format_xlsx")->property("checked").toBool());
    QCOMPARE(wizard->property("format").toString(), QStringLiteral("csv"));
    // Clicking the checked radio again keeps it checked.
    click(wizard, csv);
    QVERIFY(csv->property("checked").toBool());
    click(wizard, itemNamed(wizard, "format_json"));
    QCOMPARE(wizard->property("format").toString(), QStringLiteral("json"));
    QVERIFY(!csv->property("checked").toBool());
}

void tst_ExportWizard::browseAsksTheController()
{
    WizardControllerDouble controller;
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host, &controller);
    QVERIFY(wizard);
    // Step 1 is Destination, where the browse button lives.
    wizard->setProperty("currentStep", 1);
    QQuickItem *dest = itemNamed(wizard, "destPath");
    QCOMPARE(dest->property("placeholderText").toString(),
             QStringLiteral("Select destination file..."));
    QVERIFY(dest->property("readOnly").toBool());
    clickNamed(wizard, "browseButton");
    clickNamed(wizard, "browseButton");
    // Each click gives one browseDest call; repeats are not merged.
    QCOMPARE(controller.calls, QStringList({"browseDest", "browseDest"}));

    // The controller shows what it chose.
    wizard->setProperty("destinationPath", QStringLiteral("/home/ann/orders.xlsx"));
    QCOMPARE(dest->property("text").toString(), QStringLiteral("/home/ann/orders.xlsx"));

    // Once the controller is cleared, Browse calls nothing, so the count stays at 2.
    wizard->setProperty("controller", QVariant::fromValue<QObject *>(nullptr));
    clickNamed(wizard, "browseButton");
    QCOMPARE(controller.calls.size(), 2);
}

void tst_ExportWizard::stepsAndStartExport()
{
    WizardControllerDouble controller;
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host, &controller);
    QVERIFY(wizard);
    QStringList seenDuringCall;
    // Records step, title and footer whenever the hook runs; the expectation below shows the
    // wizard already on step 4, titled Export, with only Close, while startExport is recorded.
    controller.duringCall = [&] {
        seenDuringCall << QString::number(stepOf(wizard)) + u' ' + textOf(wizard, "stepTitle") +
                              u' ' + visibleFooter(wizard).join(u'|');
    };

    const QStringList titles = {"Format", "Destination", "Columns", "Options"};
    // Three Next clicks go 0 → 1 → 2 → 3 and call nothing on the controller.
    for (int step = 0; step < 3; ++step) {
        QCOMPARE(textOf(wizard, "stepTitle"), titles.at(step));
        clickNamed(wizard, "nextButton");
        QCOMPARE(stepOf(wizard), step + 1);
    }
    QCOMPARE(textOf(wizard, "stepTitle"), QStringLiteral("Options"));
    QCOMPARE(visibleFooter(wizard), QStringList({"\u2190 Back", "Start Export", "Cancel"}));
    QCOMPARE(controller.calls, QStringList());

    // On Options, Next reads Start Export and makes exactly one startExport call.
    clickNamed(wizard, "nextButton");
    QCOMPARE(controller.calls, QStringList{QStringLiteral("startExport")});
    QCOMPARE(seenDuringCall, QStringList{QStringLiteral("4 Export Close")});

    // On the Export page, Next is Close: it hides the window and does not start a second export.
    clickNamed(wizard, "nextButton");
    QVERIFY(!wizard->isVisible());
    QCOMPARE(controller.calls.size(), 1);

    // Back leads one step at a time, and not from the first.
    QmlTestHost other;
    QQuickWindow *second = openWizard(other);
    QVERIFY(second);
    second->setProperty("currentStep", 1);
    clickNamed(second, "backButton");
    QCOMPARE(stepOf(second), 0);
    QVERIFY(!itemNamed(second, "backButton")->isVisible());
    // Without a controller nothing can start, so the Export page is not reached.
    QVERIFY(itemNamed(second, "nextButton")->isEnabled());
    // On Options without a controller, Start Export is disabled and clicking it leaves the step at
    // 3.
    second->setProperty("currentStep", 3);
    QQuickItem *start = itemNamed(second, "nextButton");
    QCOMPARE(start->property("text").toString(), QStringLiteral("Start Export"));
    QVERIFY(!start->isEnabled());
    click(second, start);
    QCOMPARE(stepOf(second), 3);
    QCOMPARE(visibleFooter(second), QStringList({"\u2190 Back", "Start Export", "Cancel"}));
    // The last page's Close needs none.
    second->setProperty("currentStep", 4);
    // It is the same button object; on step 4 it is enabled again as Close.
    QVERIFY(start->isEnabled());
    click(second, start);
    QVERIFY(!second->isVisible());
}

void tst_ExportWizard::openedOnTheLastStep()
{
    WizardControllerDouble controller;
    QmlTestHost host;
    // currentStep is set in QML before the controller is given, so the wizard opens straight on
    // the Export page.
    auto *wizard = qobject_cast<QQuickWindow *>(host.create("ExportWizard { currentStep: 4 }"));
    QVERIFY(wizard);
    wizard->setProperty("controller", QVariant::fromValue<QObject *>(&controller));
    wizard->show();
    QVERIFY(QTest::qWaitForWindowExposed(wizard));
    QCOMPARE(textOf(wizard, "stepTitle"), QStringLiteral("Export"));
    QCOMPARE(visibleFooter(wizard), QStringList{QStringLiteral("Close")});
    clickNamed(wizard, "nextButton");
    QVERIFY(!wizard->isVisible());
    QCOMPARE(controller.calls, QStringList());
}

void tst_ExportWizard::cancelCallsNothing()
{
    WizardControllerDouble controller;
    // One controller is shared by four fresh wizards, one per step 0 to 3; Cancel hides each one
    // without changing its step.
    for (int step = 0; step < 4; ++step) {
        QmlTestHost host;
        QQuickWindow *wizard = openWizard(host, &controller);
        QVERIFY(wizard);
        wizard->setProperty("currentStep", step);
        clickNamed(wizard, "cancelButton");
        QVERIFY(!wizard->isVisible());
        QCOMPARE(stepOf(wizard), step);
    }
    QCOMPARE(controller.calls, QStringList());
}

void tst_ExportWizard::pageArea_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QSizeF>("area");
    // The pages area is the window less 161 by 108, e.g. 720×560 gives 559×452; 500×400 is first
    // raised to the 640×480 minimum and so gives 479×372.
    QTest::newRow("default") << QSize(720, 560) << QSizeF(559, 452);
    QTest::newRow("smallest") << QSize(500, 400) << QSizeF(479, 372);
}

void tst_ExportWizard::pageArea()
{
    QFETCH(QSize, windowSize);
    QFETCH(QSizeF, area);

    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    QCOMPARE(wizard->minimumSize(), QSize(640, 480));
    wizard->resize(windowSize.expandedTo(wizard->minimumSize()));
    // Waits, as the layout follows the resize asynchronously.
    QTRY_COMPARE(itemNamed(wizard, "pages")->size(), area);
}

void tst_ExportWizard::selectAllAndUnselectAll()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    // Step 2 is Columns; no columns are set yet.
    wizard->setProperty("currentStep", 2);
    // An empty list: the buttons do nothing.
    clickNamed(wizard, "selectAllButton");
    QCOMPARE(selected(wizard), QStringList());

    QStringList names;
    // 50 columns make the list longer than the view, so some rows have no delegate.
    for (int i = 0; i < 50; ++i)
        names << QStringLiteral("c%1").arg(i);
    // setColumns selects every given column at first.
    setColumns(wizard, names);
    QCOMPARE(selected(wizard), names);

    clickNamed(wizard, "unselectAllButton");
    QCOMPARE(selected(wizard), QStringList());
    QQuickItem *third = nullptr;
    QTRY_VERIFY((third = checkOfRow(wizard, 2)));
    click(wizard, third);
    QCOMPARE(selected(wizard), QStringList{QStringLiteral("c2")});

    // Every row, also those far out of view, and rows made again show their state.
    clickNamed(wizard, "selectAllButton");
    QCOMPARE(selected(wizard), names);
    // Unchecks row 0 after Select All.
    click(wizard, checkOfRow(wizard, 0));
    QQuickItem *list = itemNamed(wizard, "columnList");
    // Scrolling to the end and back makes the first rows' delegates again, so their ticks must
    // come from stored state.
    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtEnd"));
    QTRY_VERIFY(list->property("atYEnd").toBool());
    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtBeginning"));
    QTRY_VERIFY(list->property("atYBeginning").toBool());
    QTRY_COMPARE(rowsShown(wizard).mid(0, 3), QStringList({"c0", "c1 \u2713", "c2 \u2713"}));
    QCOMPARE(selected(wizard), names.mid(1));
}

void tst_ExportWizard::choicesSurviveSteps()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    // Both columns start selected; clicking row 1 unchecks name.
    setColumns(wizard, {"id", "name"});
    wizard->setProperty("currentStep", 2);
    QQuickItem *name = nullptr;
    QTRY_VERIFY((name = checkOfRow(wizard, 1)));
    click(wizard, name);
    clickNamed(wizard, "nextButton");
    // Headers are included by default.
    QVERIFY(wizard->property("includeHeaders").toBool());
    clickNamed(wizard, "includeHeaderChk");
    QVERIFY(!wizard->property("includeHeaders").toBool());
    // Going back shows the stored column state, and going forward shows the stored header choice.
    clickNamed(wizard, "backButton");
    QCOMPARE(rowsShown(wizard), QStringList({"id \u2713", "name"}));
    clickNamed(wizard, "nextButton");
    QVERIFY(!itemNamed(wizard, "includeHeaderChk")->property("checked").toBool());
    QCOMPARE(selected(wizard), QStringList{QStringLiteral("id")});
}

void tst_ExportWizard::checkBoxLooks()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    // A name holding markup must show as literal text.
    setColumns(wizard, {"<b>id</b>", "name"});
    wizard->setProperty("currentStep", 2);
    QQuickItem *first = nullptr;
    QTRY_VERIFY((first = checkOfRow(wizard, 0)));
    QCOMPARE(QmlTestHost::read(first, "contentItem.textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(QmlTestHost::read(first, "contentItem.text").toString(), QStringLiteral("<b>id</b>"));
    // A checked box is 16×16 with accent fill and border, and its first child, the tick, is
    // visible in white.
    QQuickItem *box = QmlTestHost::item(first, "indicator");
    QCOMPARE(box->size(), QSizeF(16, 16));
    QCOMPARE(box->property("color").value<QColor>(), accent);
    QCOMPARE(QmlTestHost::colour(box, "border.color"), accent);
    QVERIFY(box->childItems().at(0)->isVisible());
    QCOMPARE(box->childItems().at(0)->property("color").value<QColor>(), white);

    // Unchecking makes the fill transparent, switches the border to borderLight and hides the
    // tick.
    click(wizard, first);
    QCOMPARE(box->property("color").value<QColor>(), QColor(Qt::transparent));
    QCOMPARE(QmlTestHost::colour(box, "border.color"), borderLight);
    QVERIFY(!box->childItems().at(0)->isVisible());

    // A hovered row is painted whole; leaving it clears it.
    QQuickItem *second = checkOfRow(wizard, 1);
    QTest::mouseMove(wizard, centreOf(second));
    QTRY_COMPARE(QmlTestHost::colour(second, "background.color"), bgControl);
    // Moving to the window corner leaves the row, which clears its background.
    QTest::mouseMove(wizard, QPoint(5, 5));
    QTRY_COMPARE(QmlTestHost::colour(second, "background.color"), QColor(Qt::transparent));
}

void tst_ExportWizard::exportPage()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    // Step 4 is the Export page.
    wizard->setProperty("currentStep", 4);
    QQuickItem *pages = itemNamed(wizard, "pages");
    QQuickItem *panel = itemNamed(wizard, "exportLogPanel");
    QQuickItem *bar = itemNamed(wizard, "exportProgress");
    QQuickItem *time = itemNamed(wizard, "timeLabel");
    // The log panel and the progress bar keep a 20-pixel inset on each side, so each is 40
    // narrower than the pages area.
    QTRY_COMPARE(panel->mapToItem(pages, {0, 0}).x(), 20.0);
    QCOMPARE(panel->width(), pages->width() - 40);
    QCOMPARE(bar->width(), pages->width() - 40);
    QCOMPARE(time->mapToItem(pages, {0, 0}).x(), 20.0);
    QCOMPARE(time->property("text").toString(), QStringLiteral("Time: 00:00.0"));
    QCOMPARE(textOf(wizard, "exportLog"), QString());

    wizard->setProperty("elapsedTime", QStringLiteral("01:02.3"));
    QCOMPARE(time->property("text").toString(), QStringLiteral("Time: 01:02.3"));
    QQuickItem *fill = itemNamed(wizard, "progressFill");
    QVERIFY(QMetaObject::invokeMethod(wizard, "setProgress", Q_ARG(QVariant, 50)));
    // At 50 the fill is half its track's width, and at 0 it has no width.
    QTRY_COMPARE(fill->width(), fill->parentItem()->width() / 2);
    QVERIFY(QMetaObject::invokeMethod(wizard, "setProgress", Q_ARG(QVariant, 0)));
    QTRY_COMPARE(fill->width(), 0.0);

    // After 100 lines the log ends with the last one and its view has scrolled to the end.
    for (int i = 0; i < 100; ++i)
        QVERIFY(QMetaObject::invokeMethod(wizard, "appendLog",
                                          Q_ARG(QVariant, QStringLiteral("row %1").arg(i))));
    QVERIFY(textOf(wizard, "exportLog").endsWith(QLatin1String("row 99")));
    QCOMPARE(itemNamed(wizard, "exportLog")->property("textFormat").toInt(), int(Qt::PlainText));
    QObject *scroller =
        QmlTestHost::read(itemNamed(wizard, "exportLogView"), "contentItem").value<QObject *>();
    QTRY_VERIFY(scroller->property("atYEnd").toBool());
}

QTEST_MAIN(tst_ExportWizard)
#include "tst_ExportWizard.moc"
