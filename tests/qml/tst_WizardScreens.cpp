/*
 * Renders each wizard window and both task progress dialogs in the dark and the light theme and
 * saves a grab of each as a PNG in the screenshot folder. Each window is opened through the QML
 * host, pushed into a representative state by setting properties, calling its QML functions or
 * clicking, then left to settle before the grab and closed before the next one opens. Any warning
 * logged while this runs fails the test.
 */
#include "FunctionWizardDriver.h"
#include "QmlTestHost.h"
#include "ScreenshotFolder.h"
#include "WizardTestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace WizardTest;

namespace {

// Creates the folder on every call, so a save never fails for want of it; mkpath also succeeds
// when the folder already exists.
QString screenshotPath(const QString &name)
{
    const QString dir = screenshotFolder();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Fails the test when the QML function is not found or does not take one QVariant argument.
void call(QObject *window, const char *function, const QVariant &argument)
{
    QVERIFY(QMetaObject::invokeMethod(window, function, Q_ARG(QVariant, argument)));
}

// Waits until every step circle shows its mark's colour: the circles fade last.
void waitForStepCircles(QQuickWindow *window, int currentStep, bool dark)
{
    // Polls every item named "circle", so it holds only once all of them have reached their target
    // colour together.
    const auto settled = [&] {
        for (QQuickItem *circle : itemsNamed(window->contentItem(), "circle")) {
            QQuickItem *block = circle->parentItem();
            // The step number sits on the nearest ancestor that has an "index" property; a circle
            // with no such ancestor counts as step -1.
            while (block && !block->property("index").isValid())
                block = block->parentItem();
            const int step = block ? block->property("index").toInt() : -1;
            // With currentStep 2, steps 0 and 1 take the colour for earlier steps, step 2 the
            // current-step colour and step 3 onwards the later-step colour of the theme.
            const QColor expected = step < currentStep    ? QColor("#2e8b57")
                                    : step == currentStep ? QColor("#007acc")
                                    : dark                ? QColor("#3e3e42")
                                                          : QColor("#d4d4d4");
            if (circle->property("color").value<QColor>() != expected)
                return false;
        }
        return true;
    };
    // Retries until the default timeout runs out, so fades still in progress only delay the grab.
    QTRY_VERIFY(settled());
}

void save(QQuickWindow *window, const QString &name, bool dark)
{
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());
    // The theme becomes the suffix, e.g. "task_progress" saves as task_progress_dark.png or
    // task_progress_light.png.
    QVERIFY(image.save(screenshotPath(
        name + (dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png")))));
}

} // namespace

class tst_WizardScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void windows_data();
    void windows();
};

void tst_WizardScreens::init()
{
    // The pattern matches every message, so any warning fails the running test function.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_WizardScreens::windows_data()
{
    // Runs windows() once per theme.
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void tst_WizardScreens::windows()
{
    QFETCH(bool, dark);
    QmlTestHost host({.dark = dark});
    WizardControllerDouble controller;
    // The table columns are handed to the export wizard below, whose column step lists them.
    controller.tableColumns = QStringList{"id", "customer_id", "ordered_at", "total", "note"};
    controller.sourceHeaders = QStringList{"Order ID", "Customer", "Date", "Amount"};

    QQuickWindow *task = openWindow(
        host, "TaskProgressDialog { dialogTitle: \"Execute SQL - shop\"; totalSteps: 240; "
              "infoItems: [[\"File\", \"/home/ann/migrations/2024_orders.sql\"], "
              "[\"Database\", \"shop\"], [\"Host\", \"127.0.0.1\"]] }");
    QVERIFY(task);
    task->setProperty("running", true);
    task->setProperty("successCount", 150);
    task->setProperty("errorCount", 2);
    task->setProperty("elapsedTime", QStringLiteral("00:04.7"));
    // Progress 152 of the 240 total steps, matching the 150 successes plus 2 errors.
    call(task, "setProgress", 152);
    for (const char *line :
         {"[SQL] Executing /home/ann/migrations/2024_orders.sql", "[SQL] Batch 1: 150 statements",
          "[WARN] Statement 151 returned 3 warnings",
          "[SQL] Error at statement 152: Table 'shop.order_archive' doesn't exist",
          "[ERROR] Statement 152 failed", "[SUCCESS] Batch 1 committed"})
        call(task, "appendLog", QString::fromLatin1(line));
    QQuickItem *block = itemNamed(task, "progressBlock");
    // Waits for the block to reach its share of the track: with a 480 pixel track, 480 * 152 / 240
    // = 304.
    QTRY_COMPARE(block->width(), block->parentItem()->width() * 152 / 240);
    save(task, QStringLiteral("task_progress"), dark);
    task->close();

    // A task that could not count its steps, ended.
    QQuickWindow *uncounted = openWindow(
        host, "TaskProgressDialog { dialogTitle: \"SQL Dump - shop\"; "
              "infoItems: [[\"File\", \"/home/ann/shop.sql\"], [\"Database\", \"shop\"]] }");
    QVERIFY(uncounted);
    uncounted->setProperty("running", true);
    uncounted->setProperty("successCount", 37);
    uncounted->setProperty("elapsedTime", QStringLiteral("00:02.3"));
    // No totalSteps is given here, so the progress count has no total to divide by.
    call(uncounted, "setProgress", 37);
    for (const char *line : {"[DMP] Table `customers`", "[DMP] Table `orders`",
                             "[SUCCESS] Dump written: 37 statements"})
        call(uncounted, "appendLog", QString::fromLatin1(line));
    // Finishing successfully makes the block span the whole track, which the next check waits for.
    call(uncounted, "onFinished", true);
    QQuickItem *full = itemNamed(uncounted, "progressBlock");
    QTRY_COMPARE(full->width(), full->parentItem()->width());
    save(uncounted, QStringLiteral("task_progress_finished_uncounted"), dark);
    uncounted->close();

    QQuickWindow *function = openWindow(host, "FunctionWizard {}", &controller);
    QVERIFY(function);
    function->setProperty("dbName", QStringLiteral("shop"));
    FunctionWizardDriver driver(function);
    driver.setRoutine(QStringLiteral("order_total"), true);
    // Jumps to the parameters page directly rather than through Next.
    function->setProperty("pageIndex", 1);
    driver.addParams({{"customer_id", "INT", "255", "IN"},
                      {"since", "DATETIME", "255", "IN"},
                      {"currency", "VARCHAR", "3", "IN"},
                      {"rate", "DECIMAL", "10,4", "IN"}});
    waitForStepCircles(function, 1, dark);
    save(function, QStringLiteral("function_wizard_parameters"), dark);
    // The first Next still sees the double's default result; the failure and its error text set
    // below apply only from the second Next onwards.
    clickNamed(function, "nextButton");
    controller.routineResult = false;
    controller.lastError = QStringLiteral("Query failed: FUNCTION order_total already exists");
    clickNamed(function, "nextButton");
    // The grab is taken once the preview step shows after the failing answer.
    waitForStepCircles(function, 2, dark);
    save(function, QStringLiteral("function_wizard_preview"), dark);
    function->close();

    QQuickWindow *import = openWindow(host, "ImportWizard {}", &controller);
    QVERIFY(import);
    import->setProperty("filePath", QStringLiteral("/home/ann/orders.csv"));
    import->setProperty("currentStep", 2);
    // Setting currentStep jumps straight to the mapping step, skipping the steps before it.
    waitForStepCircles(import, 2, dark);
    save(import, QStringLiteral("import_wizard_mapping"), dark);
    import->close();

    QQuickWindow *exportWizard = openWindow(host, "ExportWizard {}", &controller);
    QVERIFY(exportWizard);
    call(exportWizard, "setColumns", controller.tableColumns);
    exportWizard->setProperty("currentStep", 2);
    QQuickItem *note = nullptr;
    // Each retry reruns the search and stores its result; it ends once a column check labelled
    // "note" exists, since the null result keeps QTRY_VERIFY polling.
    QTRY_VERIFY((note = [exportWizard] {
        for (QQuickItem *check : itemsNamed(exportWizard->contentItem(), "columnCheck")) {
            if (check->property("text").toString() == QLatin1String("note"))
                return check;
        }
        // The cast gives both returns of the lambda the same pointer type.
        return static_cast<QQuickItem *>(nullptr);
    }()));
    // Clicking toggles that column's check, so the grab shows one column changed from how
    // setColumns left it.
    click(exportWizard, note);
    waitForStepCircles(exportWizard, 2, dark);
    save(exportWizard, QStringLiteral("export_wizard_columns"), dark);
    exportWizard->close();

    // Opened without a controller: nothing can start.
    QQuickWindow *bare = openWindow(host, "ExportWizard {}");
    QVERIFY(bare);
    // Step 3 is shown without a controller behind it.
    bare->setProperty("currentStep", 3);
    waitForStepCircles(bare, 3, dark);
    save(bare, QStringLiteral("export_wizard_without_controller"), dark);
    bare->close();
}

QTEST_MAIN(tst_WizardScreens)
#include "tst_WizardScreens.moc"
