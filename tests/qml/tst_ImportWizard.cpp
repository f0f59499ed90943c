/*
 * Drives the ImportWizard QML window through its four steps, titled Source, Config, Mapping and
 * Import. The tests open it in a QmlTestHost, find items by objectName, click buttons and set
 * properties as a user would, then read the window's and items' properties back. A
 * WizardControllerDouble stands in for the controller. Its calls list records each request as a
 * string, and its duringCall hook lets a test look at the window while a call is running. Helpers
 * read the mapping both as shown in the visible rows and as the wizard's mapping property, so the
 * two can be compared after the rows are rebuilt.
 */
#include "QmlTestHost.h"
#include "WizardTestSupport.h"

#include <QMap>
#include <QRegularExpression>
#include <QTest>

using namespace WizardTest;

namespace {

// With no controller given, the wizard opens without one. Several tests rely on that to check what
// stays disabled or unchanged.
QQuickWindow *openWizard(QmlTestHost &host, QObject *controller = nullptr)
{
    return openWindow(host, "ImportWizard {}", controller);
}

QString textOf(QQuickWindow *wizard, const char *name)
{
    return itemNamed(wizard, name)->property("text").toString();
}

int stepOf(QQuickWindow *wizard)
{
    return wizard->property("currentStep").toInt();
}

QStringList comboEntries(QQuickItem *combo)
{
    return combo->property("model").toStringList();
}

// The mapping rows shown, in row order, as "column: chosen entry".
QStringList mappingShown(QQuickWindow *wizard)
{
    // Keyed by each row's index property, so values() comes out in row order whatever order
    // itemsNamed finds the delegates in. Invisible rows are skipped so only what the user sees is
    // counted.
    QMap<int, QString> shown;
    for (QQuickItem *name : itemsNamed(wizard->contentItem(), "columnName")) {
        QQuickItem *row = name->parentItem();
        if (!row->isVisible())
            continue;
        QQuickItem *combo = itemNamed(row, "sourceCombo");
        shown.insert(row->property("index").toInt(), name->property("text").toString() +
                                                         QStringLiteral(": ") +
                                                         combo->property("currentText").toString());
    }
    return shown.values();
}

// One entry per table column: the chosen source header's index, or -1 for [Skip]. Combo entry 0 is
// [Skip], so entry n maps to n - 1. For example, entry 3 with headers A, B, C gives 2.
QList<int> mappingOf(QQuickWindow *wizard)
{
    QList<int> mapping;
    for (const QVariant &choice : wizard->property("mapping").toList())
        mapping << choice.toInt();
    return mapping;
}

// Returns null while no visible combo carries that row index, for example before the rows are
// built. choose retries until one appears.
QQuickItem *comboOfRow(QQuickWindow *wizard, int row)
{
    for (QQuickItem *combo : itemsNamed(wizard->contentItem(), "sourceCombo")) {
        if (combo->parentItem()->isVisible() &&
            combo->parentItem()->property("index").toInt() == row)
            return combo;
    }
    return nullptr;
}

void choose(QQuickWindow *wizard, int row, int entry)
{
    QQuickItem *combo = nullptr;
    // Polls because rows can appear only after a model change or a scroll has been processed. The
    // extra parentheses mark the assignment as intended.
    QTRY_VERIFY((combo = comboOfRow(wizard, row)));
    // As a pick in the list does: the index, then the activation.
    combo->setProperty("currentIndex", entry);
    QVERIFY(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, entry)));
}

} // namespace

class tst_ImportWizard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void startsOnSource();
    void configFieldsFollowFormat_data();
    void configFieldsFollowFormat();
    void browseAsksForTheChosenFormat();
    void stepsAndStartImport();
    void cancelAndCloseCallNothing();
    void pageArea_data();
    void pageArea();
    void choicesReachTheController();
    void mappingRowsFollowTheController();
    void mappingChoicesSurvive();
    void progressAndLog();
};

void tst_ImportWizard::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_ImportWizard::startsOnSource()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    QCOMPARE(wizard->title(), QStringLiteral("Import Wizard"));
    // Opens at 760 by 580. pageArea checks the minimum size separately.
    QCOMPARE(wizard->size(), QSize(760, 580));
    QCOMPARE(wizard->modality(), Qt::ApplicationModal);
    QCOMPARE(textOf(wizard, "stepTitle"), QStringLiteral("Source"));
    QCOMPARE(itemNamed(wizard, "sidebar")->property("currentStep").toInt(), 0);
    QCOMPARE(itemNamed(wizard, "formatCombo")->property("currentText").toString(),
             QStringLiteral("Excel (*.xlsx, *.xls)"));
    QCOMPARE(comboEntries(itemNamed(wizard, "formatCombo")),
             QStringList({"Excel (*.xlsx, *.xls)", "CSV (*.csv)", "JSON (*.json)"}));
    QCOMPARE(textOf(wizard, "pathField"), QString());
    QCOMPARE(itemNamed(wizard, "pathField")->property("placeholderText").toString(),
             QStringLiteral("Select file..."));
    QVERIFY(itemNamed(wizard, "pathField")->property("readOnly").toBool());
    QVERIFY(!itemNamed(wizard, "backButton")->isVisible());
    QCOMPARE(textOf(wizard, "nextButton"), QStringLiteral("Next \u2192"));
    QCOMPARE(textOf(wizard, "cancelButton"), QStringLiteral("Cancel"));
}

void tst_ImportWizard::configFieldsFollowFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("sheetShown");
    QTest::addColumn<bool>("delimiterShown");
    QTest::newRow("excel") << 0 << true << false;
    QTest::newRow("csv") << 1 << false << true;
    QTest::newRow("json") << 2 << false << false;
}

void tst_ImportWizard::configFieldsFollowFormat()
{
    QFETCH(int, format);
    QFETCH(bool, sheetShown);
    QFETCH(bool, delimiterShown);

    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    // Chosen after a first look at the options: the page follows at once.
    clickNamed(wizard, "nextButton");
    clickNamed(wizard, "backButton");
    itemNamed(wizard, "formatCombo")->setProperty("currentIndex", format);
    clickNamed(wizard, "nextButton");
    QCOMPARE(textOf(wizard, "stepTitle"), QStringLiteral("Config"));
    QCOMPARE(itemNamed(wizard, "sheetField")->isVisible(), sheetShown);
    QCOMPARE(itemNamed(wizard, "delimiterField")->isVisible(), delimiterShown);
    QCOMPARE(itemNamed(wizard, "delimiterCombo")->property("currentText").toString(),
             QStringLiteral("Comma (,)"));
    // With no sheet names set yet, the sheet combo has no selection.
    QCOMPARE(itemNamed(wizard, "sheetCombo")->property("currentIndex").toInt(), -1);
    QCOMPARE(wizard->property("formatIndex").toInt(), format);
}

void tst_ImportWizard::browseAsksForTheChosenFormat()
{
    {
        QmlTestHost host;
        QQuickWindow *wizard = openWizard(host);
        QVERIFY(wizard);
        clickNamed(wizard, "browseButton");
        QCOMPARE(stepOf(wizard), 0);
    }
    WizardControllerDouble controller;
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host, &controller);
    QVERIFY(wizard);
    itemNamed(wizard, "formatCombo")->setProperty("currentIndex", 1);
    clickNamed(wizard, "browseButton");
    itemNamed(wizard, "formatCombo")->setProperty("currentIndex", 2);
    clickNamed(wizard, "browseButton");
    // Each browse click reports the format index current at the moment of the click, not the one
    // the wizard opened with.
    QCOMPARE(controller.calls, QStringList({"browseFile:1", "browseFile:2"}));
}

void tst_ImportWizard::stepsAndStartImport()
{
    WizardControllerDouble controller;
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host, &controller);
    QVERIFY(wizard);
    QStringList seenDuringCall;
    // Runs while the controller handles a call and records step, title and cancel text. This shows
    // which page was on screen when startImport arrived.
    controller.duringCall = [&] {
        seenDuringCall << QStringLiteral("%1 %2 %3")
                              .arg(stepOf(wizard))
                              .arg(textOf(wizard, "stepTitle"), textOf(wizard, "cancelButton"));
    };

    // Nothing is checked on the way: an empty path moves on.
    clickNamed(wizard, "nextButton");
    QCOMPARE(stepOf(wizard), 1);
    QVERIFY(itemNamed(wizard, "backButton")->isVisible());
    clickNamed(wizard, "backButton");
    QCOMPARE(stepOf(wizard), 0);
    clickNamed(wizard, "nextButton");
    clickNamed(wizard, "nextButton");
    QCOMPARE(stepOf(wizard), 2);
    QCOMPARE(textOf(wizard, "stepTitle"), QStringLiteral("Mapping"));
    QCOMPARE(textOf(wizard, "nextButton"), QStringLiteral("Start Import"));
    // Moving between steps calls nothing on the controller. Only Start Import does.
    QCOMPARE(controller.calls, QStringList());

    clickNamed(wizard, "nextButton");
    QCOMPARE(controller.calls, QStringList{QStringLiteral("startImport")});
    // The Import page shows before the import starts.
    QCOMPARE(seenDuringCall, QStringList{QStringLiteral("3 Import Close")});
    QVERIFY(!itemNamed(wizard, "backButton")->isVisible());
    // On the Import page the Next button keeps its Start Import text but does not start again.
    QCOMPARE(textOf(wizard, "nextButton"), QStringLiteral("Start Import"));
    QCOMPARE(itemNamed(wizard, "sidebar")->property("currentStep").toInt(), 3);

    // From the Import page nothing starts again.
    clickNamed(wizard, "nextButton");
    QCOMPARE(stepOf(wizard), 3);
    QCOMPARE(controller.calls.size(), 1);

    // Without a controller nothing can start, so the Import page is not reached.
    QmlTestHost other;
    QQuickWindow *bare = openWizard(other);
    QVERIFY(bare);
    // Next is enabled on the first step even without a controller. Only Start Import on step 2
    // depends on one.
    QVERIFY(itemNamed(bare, "nextButton")->isEnabled());
    bare->setProperty("currentStep", 2);
    QQuickItem *start = itemNamed(bare, "nextButton");
    QCOMPARE(start->property("text").toString(), QStringLiteral("Start Import"));
    QVERIFY(!start->isEnabled());
    click(bare, start);
    QCOMPARE(stepOf(bare), 2);
    QVERIFY(itemNamed(bare, "backButton")->isVisible());
    // Setting a controller afterwards enables Start Import at once. The second click reaches step
    // 3 and adds the second call.
    bare->setProperty("controller", QVariant::fromValue<QObject *>(&controller));
    QVERIFY(start->isEnabled());
    click(bare, start);
    QCOMPARE(stepOf(bare), 3);
    QCOMPARE(controller.calls.size(), 2);
}

void tst_ImportWizard::cancelAndCloseCallNothing()
{
    WizardControllerDouble controller;
    // Each step gets a fresh window but shares one controller. Cancel, or Close on step 3, hides
    // the window without changing the step, and nothing is called on any of them.
    for (int step = 0; step < 4; ++step) {
        QmlTestHost host;
        QQuickWindow *wizard = openWizard(host, &controller);
        QVERIFY(wizard);
        wizard->setProperty("currentStep", step);
        QCOMPARE(textOf(wizard, "cancelButton"),
                 step == 3 ? QStringLiteral("Close") : QStringLiteral("Cancel"));
        clickNamed(wizard, "cancelButton");
        QVERIFY(!wizard->isVisible());
        QCOMPARE(stepOf(wizard), step);
    }
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host, &controller);
    // Closing the window itself also calls nothing.
    wizard->close();
    QVERIFY(!wizard->isVisible());
    QCOMPARE(controller.calls, QStringList());
}

void tst_ImportWizard::pageArea_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QSizeF>("area");
    // The page area keeps the rest of the window: 760 × 580 gives 599 × 472, which leaves 161
    // pixels across and 108 down. 600 × 400 is raised to the 680 × 500 minimum and gives 519 ×
    // 392, with the same margins.
    QTest::newRow("default") << QSize(760, 580) << QSizeF(599, 472);
    QTest::newRow("smallest") << QSize(600, 400) << QSizeF(519, 392);
}

void tst_ImportWizard::pageArea()
{
    QFETCH(QSize, windowSize);
    QFETCH(QSizeF, area);

    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    QCOMPARE(wizard->minimumSize(), QSize(680, 500));
    // expandedTo takes the larger of each dimension, so the smaller row really tests the window at
    // its minimum size.
    wizard->resize(windowSize.expandedTo(wizard->minimumSize()));
    // Polled because the layout settles after the resize.
    QTRY_COMPARE(itemNamed(wizard, "pages")->size(), area);
}

void tst_ImportWizard::choicesReachTheController()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    // The path is shown in the read-only field. Nothing checks that the file exists.
    wizard->setProperty("filePath", QStringLiteral("/data/orders.csv"));
    QCOMPARE(textOf(wizard, "pathField"), QStringLiteral("/data/orders.csv"));

    // Delimiter combo index 0, 1 and 2 set the wizard's delimiter to comma, semicolon and tab.
    const QStringList delimiters = {",", ";", "\t"};
    for (int i = 0; i < 3; ++i) {
        itemNamed(wizard, "delimiterCombo")->setProperty("currentIndex", i);
        QCOMPARE(wizard->property("delimiter").toString(), delimiters.at(i));
    }

    // Giving sheet names selects the first one at once, so sheetName is "Orders" before any pick.
    wizard->setProperty("sheetNames", QStringList({"Orders", "Customers"}));
    QQuickItem *sheets = itemNamed(wizard, "sheetCombo");
    QCOMPARE(sheets->property("currentIndex").toInt(), 0);
    QCOMPARE(wizard->property("sheetName").toString(), QStringLiteral("Orders"));
    sheets->setProperty("currentIndex", 1);
    QCOMPARE(wizard->property("sheetName").toString(), QStringLiteral("Customers"));
}

void tst_ImportWizard::mappingRowsFollowTheController()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    wizard->setProperty("currentStep", 2);
    // On the Mapping page with no controller there are no rows at all.
    QCOMPARE(itemsNamed(wizard->contentItem(), "sourceCombo").size(), 0);

    // Set after the window shows: the rows fill at once.
    WizardControllerDouble controller;
    controller.tableColumns = QStringList{"id", "name", "<i>note</i>"};
    // The headers include a duplicate and a literal "[Skip]". The combos list them unchanged after
    // the leading [Skip], and choices are kept by index, so the duplicates stay distinct.
    controller.sourceHeaders = QStringList{"Name", "[Skip]", "Name"};
    wizard->setProperty("controller", QVariant::fromValue<QObject *>(&controller));
    QTRY_COMPARE(mappingShown(wizard),
                 QStringList({"id: [Skip]", "name: [Skip]", "<i>note</i>: [Skip]"}));
    // Plain text, so a column name such as <i>note</i> is shown with its tags rather than in
    // italics.
    QCOMPARE(itemNamed(wizard, "columnName")->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(comboEntries(itemNamed(wizard, "sourceCombo")),
             QStringList({"[Skip]", "Name", "[Skip]", "Name"}));
    QCOMPARE(mappingOf(wizard), QList<int>({-1, -1, -1}));

    // Row 1, entry 1 picks the first header ("Name"), giving mapping 0.
    choose(wizard, 1, 1);
    QCOMPARE(mappingOf(wizard), QList<int>({-1, 0, -1}));

    // New headers: every combo offers them and the earlier choices start over.
    controller.setSourceHeaders({"Id", "Full name"});
    QTRY_COMPARE(comboEntries(comboOfRow(wizard, 2)), QStringList({"[Skip]", "Id", "Full name"}));
    // New headers reset every choice to -1, since old indexes would point at different headers.
    QCOMPARE(mappingOf(wizard), QList<int>({-1, -1, -1}));
    QCOMPARE(mappingShown(wizard),
             QStringList({"id: [Skip]", "name: [Skip]", "<i>note</i>: [Skip]"}));

    // New columns rebuild every row.
    choose(wizard, 0, 1);
    controller.setTableColumns({"code"});
    QTRY_COMPARE(mappingShown(wizard), QStringList({"code: [Skip]"}));
    QCOMPARE(mappingOf(wizard), QList<int>({-1}));

    controller.setSourceHeaders({});
    // With no headers left, only [Skip] remains to choose.
    QTRY_COMPARE(comboEntries(itemNamed(wizard, "sourceCombo")), QStringList({"[Skip]"}));
}

void tst_ImportWizard::mappingChoicesSurvive()
{
    WizardControllerDouble controller;
    // Sixty columns give the list enough rows that scrolling to the end and back recreates the
    // first rows' delegates.
    for (int i = 0; i < 60; ++i)
        controller.tableColumns << QStringLiteral("column_%1").arg(i);
    controller.sourceHeaders = QStringList{"A", "B", "C"};
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host, &controller);
    QVERIFY(wizard);
    wizard->setProperty("currentStep", 2);
    QTRY_VERIFY(!itemsNamed(wizard->contentItem(), "sourceCombo").isEmpty());
    choose(wizard, 0, 3);
    choose(wizard, 2, 1);
    // Entry 3 is header index 2 ("C") and entry 1 is index 0 ("A"). All other columns stay -1.
    QList<int> expected(60, -1);
    expected[0] = 2;
    expected[2] = 0;
    QCOMPARE(mappingOf(wizard), expected);

    // Rows scrolled far away are made again, and a trip to Config keeps the page.
    QQuickItem *list = itemNamed(wizard, "mappingList");
    // Scrolls to the end and back, then goes to Config and returns. Both the wizard's mapping and
    // the rebuilt combos must still show the earlier picks.
    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtEnd"));
    QTRY_VERIFY(list->property("atYEnd").toBool());
    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtBeginning"));
    QTRY_VERIFY(list->property("atYBeginning").toBool());
    clickNamed(wizard, "backButton");
    clickNamed(wizard, "nextButton");
    QCOMPARE(mappingOf(wizard), expected);
    QTRY_COMPARE(mappingShown(wizard).mid(0, 3),
                 QStringList({"column_0: C", "column_1: [Skip]", "column_2: A"}));
}

void tst_ImportWizard::progressAndLog()
{
    QmlTestHost host;
    QQuickWindow *wizard = openWizard(host);
    QVERIFY(wizard);
    // The Import page's log starts empty, cannot be edited and does not interpret markup.
    wizard->setProperty("currentStep", 3);
    QQuickItem *log = itemNamed(wizard, "importLog");
    QCOMPARE(log->property("text").toString(), QString());
    QVERIFY(log->property("readOnly").toBool());
    QCOMPARE(log->property("textFormat").toInt(), int(Qt::PlainText));

    QQuickItem *fill = itemNamed(wizard, "progressFill");
    QCOMPARE(fill->width(), 0.0);
    // setProgress takes a percentage as a variant. 50 fills half of the fill's parent, and 150 is
    // held at the full width.
    QVERIFY(QMetaObject::invokeMethod(wizard, "setProgress", Q_ARG(QVariant, 50)));
    QTRY_COMPARE(fill->width(), fill->parentItem()->width() / 2);
    QVERIFY(QMetaObject::invokeMethod(wizard, "setProgress", Q_ARG(QVariant, 150)));
    QTRY_COMPARE(fill->width(), fill->parentItem()->width());

    // A long log stays inside its panel and follows the newest line.
    for (int i = 0; i < 120; ++i)
        QVERIFY(QMetaObject::invokeMethod(wizard, "appendLog",
                                          Q_ARG(QVariant, QStringLiteral("<b>row</b> %1").arg(i))));
    QVERIFY(log->property("text").toString().endsWith(QLatin1String("<b>row</b> 119")));
    // The view's contentItem is the part that scrolls. Being at the end, and not at the beginning,
    // shows the log scrolled to its newest line rather than growing past the panel.
    QObject *scroller =
        QmlTestHost::read(itemNamed(wizard, "importLogView"), "contentItem").value<QObject *>();
    QTRY_VERIFY(scroller->property("atYEnd").toBool());
    QVERIFY(!scroller->property("atYBeginning").toBool());
}

QTEST_MAIN(tst_ImportWizard)
#include "tst_ImportWizard.moc"
