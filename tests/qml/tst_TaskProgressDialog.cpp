/*
 * Drives the task progress dialog through the properties and QML functions a running task would
 * use: setProgress, appendLog, onFinished, errorCount, running and elapsedTime. It then reads back
 * the percentage, the statistics grid, log line colours and scrolling, the progress block's colour
 * and share of the track, and the state of the Close and Open buttons. openDialog builds each
 * dialog from QML text with optional settings spliced in. init fails a test on any warning.
 */
#include "QmlTestHost.h"
#include "WizardTestSupport.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <map>

using namespace WizardTest;

namespace {

// Theme values in the dark theme.
const QColor accent("#007acc"), success("#2e8b57"), danger("#d32f2f"), warning("#f0a500");
const QColor textPrimary("#e0e0e0"), textSecondary("#cccccc");

// What barAndButtonsByPhase sets up. NotStarted leaves running false, Running sets it, and the two
// Finished phases also call onFinished with true or false.
enum class Phase { NotStarted, Running, FinishedOk, FinishedFailed };

// The settings are pasted into the object's QML text as they are, so they must be valid QML
// property assignments.
QQuickWindow *openDialog(QmlTestHost &host, const QByteArray &settings = {})
{
    return openWindow(host, "TaskProgressDialog { " + settings + " }");
}

// A failed QVERIFY here returns only from call; the test has failed but continues.
void call(QObject *dialog, const char *function, const QVariant &argument)
{
    QVERIFY(QMetaObject::invokeMethod(dialog, function, Q_ARG(QVariant, argument)));
}

// The grid's cells as rows of captions, top to bottom.
QList<QStringList> gridRows(QQuickWindow *dialog)
{
    std::map<int, QList<QQuickItem *>> byRow;
    for (QQuickItem *cell : itemNamed(dialog, "infoGrid")->childItems()) {
        if (cell->inherits("QQuickRepeater") || !cell->isVisible())
            continue;
        byRow[qRound(cell->y())].append(cell);
    }
    QList<QStringList> rows;
    for (auto &[y, cells] : byRow) {
        std::sort(cells.begin(), cells.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
        QStringList captions;
        for (QQuickItem *cell : cells)
            captions << cell->childItems().at(0)->property("text").toString();
        rows << captions;
    }
    return rows;
}

// Returns the value text of the first cell that has exactly two children and whose caption
// matches, or null if there is none.
QQuickItem *statisticValue(QQuickWindow *dialog, const QString &caption)
{
    for (QQuickItem *cell : itemNamed(dialog, "infoGrid")->childItems()) {
        const QList<QQuickItem *> texts = cell->childItems();
        if (texts.size() == 2 && texts.at(0)->property("text").toString() == caption)
            return texts.at(1);
    }
    return nullptr;
}

// Records whether the window was still shown each time a signal reached it.
class VisibilityProbe final : public QObject
{
    Q_OBJECT

public:
    explicit VisibilityProbe(QWindow *window)
        : m_window(window)
    {}

    QList<bool> seen;

public slots:
    // Called once for each emission, so seen ends up with one entry per signal.
    void record() { seen << m_window->isVisible(); }

private:
    QWindow *m_window;
};

} // namespace

class tst_TaskProgressDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void windowAndTitle();
    void percentage_data();
    void percentage();
    void gridFlow_data();
    void gridFlow();
    void statisticsColoursAndPlainValues();
    void logLineColours_data();
    void logLineColours();
    void logFollowsNewestLine();
    void barAndButtonsByPhase_data();
    void barAndButtonsByPhase();
    void runningWithoutStepsSweepsThenSettles();
    void closeButtonAnnouncesThenCloses();
    void titleBarCloseAnnouncesNothing();
};

void tst_TaskProgressDialog::init()
{
    // Runs before every test, so any warning at all fails it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_TaskProgressDialog::windowAndTitle()
{
    QmlTestHost host;
    QQuickWindow *dialog = openDialog(host);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("Task"));
    QCOMPARE(dialog->size(), QSize(650, 520));
    QCOMPARE(dialog->minimumSize(), QSize(550, 420));
    QCOMPARE(dialog->modality(), Qt::ApplicationModal);
    QVERIFY(dialog->flags().testFlag(Qt::Dialog));
    QVERIFY(dialog->flags().testFlag(Qt::WindowCloseButtonHint));

    dialog->setProperty("dialogTitle", QStringLiteral("SQL Dump - shop"));
    QCOMPARE(dialog->title(), QStringLiteral("SQL Dump - shop"));
    QCOMPARE(itemNamed(dialog, "headerTitle")->property("text").toString(),
             QStringLiteral("SQL Dump - shop"));
}

void tst_TaskProgressDialog::percentage_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("shown"); // empty: no percentage

    // The shown value is step over total times 100, rounded with halves going up: 3/8 is 37.5 and
    // shows 38%, 23/40 is 57.5 and shows 58%. Steps above the total clamp to 100% and negative
    // steps to 0%.
    QTest::newRow("half_goes_up") << 3 << 8 << "38%";
    QTest::newRow("one_third") << 1 << 3 << "33%";
    QTest::newRow("two_thirds") << 2 << 3 << "67%";
    QTest::newRow("exact_half_goes_up") << 23 << 40 << "58%";
    QTest::newRow("all_done") << 40 << 40 << "100%";
    QTest::newRow("over_the_total_is_full") << 7 << 5 << "100%";
    QTest::newRow("negative_is_none") << -1 << 8 << "0%";
    QTest::newRow("negative_zero") << -1 << 1000 << "0%";
    // With a total of zero or less, the percentage label is hidden.
    QTest::newRow("no_total") << 5 << 0 << "";
    QTest::newRow("negative_total") << 5 << -1 << "";
}

void tst_TaskProgressDialog::percentage()
{
    QFETCH(int, step);
    QFETCH(int, total);
    QFETCH(QString, shown);

    QmlTestHost host;
    QQuickWindow *dialog = openDialog(host, "totalSteps: " + QByteArray::number(total));
    QVERIFY(dialog);
    call(dialog, "setProgress", step);
    // currentStep keeps the raw step, even -1, and the Statements value shows that raw number too.
    QCOMPARE(dialog->property("currentStep").toInt(), step);
    QQuickItem *percentage = itemNamed(dialog, "percentage");
    QCOMPARE(percentage->isVisible(), !shown.isEmpty());
    if (!shown.isEmpty())
        QCOMPARE(percentage->property("text").toString(), shown);
    QCOMPARE(statisticValue(dialog, QStringLiteral("Statements:"))->property("text").toString(),
             QString::number(step));
}

void tst_TaskProgressDialog::gridFlow_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<QList<QStringList>>("rows");

    // The four statistics always follow the info items in a grid four cells wide. Three items
    // leave room for Statements on the first row; five items push Time onto a third row.
    const QStringList stats = {"Statements:", "Success:", "Errors:", "Time:"};
    QTest::newRow("none") << 0 << QList<QStringList>{stats};
    QTest::newRow("three") << 3
                           << QList<QStringList>{{"I0:", "I1:", "I2:", "Statements:"},
                                                 {"Success:", "Errors:", "Time:"}};
    QTest::newRow("four") << 4 << QList<QStringList>{{"I0:", "I1:", "I2:", "I3:"}, stats};
    QTest::newRow("five") << 5
                          << QList<QStringList>{{"I0:", "I1:", "I2:", "I3:"},
                                                {"I4:", "Statements:", "Success:", "Errors:"},
                                                {"Time:"}};
}

void tst_TaskProgressDialog::gridFlow()
{
    QFETCH(int, items);
    QFETCH(QList<QStringList>, rows);

    QByteArrayList pairs;
    for (int i = 0; i < items; ++i)
        pairs << "[\"I" + QByteArray::number(i) + "\", \"value " + QByteArray::number(i) + "\"]";
    QmlTestHost host;
    QQuickWindow *dialog = openDialog(host, "infoItems: [" + pairs.join(',') + "]");
    QVERIFY(dialog);
    // QTRY, because the repeated cells are laid out only after the grid has updated.
    QTRY_COMPARE(gridRows(dialog), rows);
}

void tst_TaskProgressDialog::statisticsColoursAndPlainValues()
{
    QmlTestHost host;
    // The value here contains markup, to check that it is shown as literal text.
    QQuickWindow *dialog = openDialog(host, "infoItems: [[\"File\", \"<b>dump.sql</b>\"]]");
    QVERIFY(dialog);
    const auto colourOf = [dialog](const char *caption) {
        return statisticValue(dialog, QString::fromLatin1(caption))
            ->property("color")
            .value<QColor>();
    };
    // Errors shows in the primary colour while errorCount is zero; Success shows in the success
    // colour in every case here.
    QCOMPARE(colourOf("Errors:"), textPrimary);
    QCOMPARE(colourOf("Success:"), success);
    QCOMPARE(colourOf("Statements:"), textPrimary);
    QCOMPARE(colourOf("Time:"), textPrimary);
    QQuickItem *file = statisticValue(dialog, QStringLiteral("File:"));
    QCOMPARE(file->property("text").toString(), QStringLiteral("<b>dump.sql</b>"));
    QCOMPARE(file->property("textFormat").toInt(), int(Qt::PlainText));

    dialog->setProperty("errorCount", 1);
    dialog->setProperty("elapsedTime", QStringLiteral("01:02.5"));
    // Any error count above zero turns the Errors value red, and elapsedTime is shown verbatim.
    QCOMPARE(colourOf("Errors:"), danger);
    QCOMPARE(statisticValue(dialog, QStringLiteral("Time:"))->property("text").toString(),
             QStringLiteral("01:02.5"));
}

void tst_TaskProgressDialog::logLineColours_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QColor>("colour");

    // Tags count only at the very start and in upper case. [SQL] lines are coloured by their
    // wording: errors are red and a completed run is green.
    QTest::newRow("err") << "[ERR] Lost connection" << danger;
    QTest::newRow("error") << "[ERROR] Backup failed: disk full" << danger;
    QTest::newRow("sql_error") << "[SQL] Error at statement 3: Unknown table" << danger;
    QTest::newRow("sql_finished_with_errors")
        << "[SQL] Execution finished with errors (2), rolled back." << danger;
    QTest::newRow("sql_completed") << "[SQL] Execution completed successfully." << success;
    QTest::newRow("success") << "[SUCCESS] Backup written" << success;
    QTest::newRow("warn") << "[WARN] 3 cells cut" << warning;
    QTest::newRow("other_tag") << "[DMP] Table `orders`" << textSecondary;
    // A leading space, lower case or surrounding markup keeps the line in the secondary colour.
    QTest::newRow("leading_space") << " [ERR] not a tag" << textSecondary;
    QTest::newRow("lower_case") << "[err] not a tag" << textSecondary;
    QTest::newRow("markup_stays_text") << "<font color=red>[ERR]</font>" << textSecondary;
}

void tst_TaskProgressDialog::logLineColours()
{
    QFETCH(QString, line);
    QFETCH(QColor, colour);

    QmlTestHost host;
    QQuickWindow *dialog = openDialog(host);
    QVERIFY(dialog);
    call(dialog, "appendLog", line);
    QQuickItem *shown = nullptr;
    // Waits until the view has created the line; the second item below the log view in preorder is
    // taken as that line's text.
    QTRY_VERIFY((shown = itemsBelow(itemNamed(dialog, "logView")).value(1)));
    QCOMPARE(shown->property("text").toString(), line);
    QCOMPARE(shown->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(shown->property("color").value<QColor>(), colour);
}

void tst_TaskProgressDialog::logFollowsNewestLine()
{
    QmlTestHost host;
    QQuickWindow *dialog = openDialog(host);
    QVERIFY(dialog);
    QQuickItem *log = itemNamed(dialog, "logView");
    // Two hundred lines are more than the view can show, so staying at the end proves it scrolls
    // to follow.
    for (int i = 0; i < 200; ++i)
        call(dialog, "appendLog", QStringLiteral("[SQL] statement %1").arg(i));
    QTRY_VERIFY(log->property("atYEnd").toBool());

    // Also when the user had scrolled up to read.
    QVERIFY(QMetaObject::invokeMethod(log, "positionViewAtBeginning"));
    QTRY_VERIFY(log->property("atYBeginning").toBool());
    // Appended after scrolling to the top; the view must still jump to the end, and the wrapping
    // line must still count as one entry (201 in all).
    call(dialog, "appendLog",
         QStringLiteral("[SQL] a last line long enough to wrap across several lines of the log "
                        "view, which keeps it as one entry of its own however narrow it is"));
    QTRY_VERIFY(log->property("atYEnd").toBool());
    QCOMPARE(log->property("count").toInt(), 201);
}

void tst_TaskProgressDialog::barAndButtonsByPhase_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<int>("totalSteps");
    QTest::addColumn<int>("errors");
    QTest::addColumn<bool>("indeterminate");
    QTest::addColumn<QColor>("block");
    QTest::addColumn<qreal>("share"); // of the track, after 5 steps
    QTest::addColumn<QString>("closeText");
    QTest::addColumn<bool>("closeEnabled");
    QTest::addColumn<bool>("openShown");

    // share is the block's width over the track after setProgress(5). Ten steps give 0.5, while an
    // uncounted task measures against 100 and gives 0.05. The Close button reads Cancel and is
    // disabled while running, reads Close once finished, and Open appears only after a finish.
    QTest::newRow("not_started") << Phase::NotStarted << 10 << 0 << false << accent << 0.5
                                 << "Cancel" << true << false;
    QTest::newRow("not_started_uncounted")
        << Phase::NotStarted << 0 << 0 << false << accent << 0.05 << "Cancel" << true << false;
    QTest::newRow("running_counted")
        << Phase::Running << 10 << 0 << false << accent << 0.5 << "Cancel" << false << false;
    QTest::newRow("running_with_errors")
        << Phase::Running << 10 << 2 << false << danger << 0.5 << "Cancel" << false << false;
    // Running with no total makes the bar indeterminate, with a sweeping block 0.3 of the track
    // wide.
    QTest::newRow("running_uncounted")
        << Phase::Running << 0 << 0 << true << accent << 0.3 << "Cancel" << false << false;
    // A successful finish shows green even when errors were counted, while errors during a run
    // show red.
    QTest::newRow("finished_ok_despite_errors")
        << Phase::FinishedOk << 10 << 2 << false << success << 0.5 << "Close" << true << true;
    QTest::newRow("failed_with_errors")
        << Phase::FinishedFailed << 10 << 3 << false << danger << 0.5 << "Close" << true << true;
    // A task that could not count its steps fills the bar once it has ended, however it ended;
    // a failure without counted errors still shows as one.
    QTest::newRow("finished_ok_uncounted")
        << Phase::FinishedOk << 0 << 0 << false << success << 1.0 << "Close" << true << true;
    QTest::newRow("failed_without_errors")
        << Phase::FinishedFailed << 0 << 0 << false << danger << 1.0 << "Close" << true << true;
}

void tst_TaskProgressDialog::barAndButtonsByPhase()
{
    QFETCH(Phase, phase);
    QFETCH(int, totalSteps);
    QFETCH(int, errors);
    QFETCH(bool, indeterminate);
    QFETCH(QColor, block);
    QFETCH(qreal, share);
    QFETCH(QString, closeText);
    QFETCH(bool, closeEnabled);
    QFETCH(bool, openShown);

    QmlTestHost host;
    QQuickWindow *dialog = openDialog(host, "totalSteps: " + QByteArray::number(totalSteps));
    QVERIFY(dialog);
    dialog->setProperty("errorCount", errors);
    // running is set before the progress report and onFinished comes after it, the order a real
    // task would follow.
    if (phase != Phase::NotStarted)
        dialog->setProperty("running", true);
    call(dialog, "setProgress", 5);
    if (phase == Phase::FinishedOk || phase == Phase::FinishedFailed)
        call(dialog, "onFinished", phase == Phase::FinishedOk);

    QQuickItem *bar = itemNamed(dialog, "progressBar");
    QCOMPARE(bar->property("indeterminate").toBool(), indeterminate);
    // The bar measures against totalSteps when there is one, and against 100 otherwise.
    QCOMPARE(bar->property("to").toReal(), totalSteps > 0 ? qreal(totalSteps) : 100.0);
    QTRY_COMPARE(itemNamed(dialog, "progressBlock")->property("color").value<QColor>(), block);
    QQuickItem *close = itemNamed(dialog, "closeButton");
    QCOMPARE(close->property("text").toString(), closeText);
    QCOMPARE(close->isEnabled(), closeEnabled);
    QQuickItem *open = itemNamed(dialog, "openButton");
    QCOMPARE(open->isVisible(), openShown);
    QCOMPARE(open->isEnabled(), openShown);

    // The block covers its share of the track once the width has moved.
    QQuickItem *track = itemNamed(dialog, "progressBlock")->parentItem();
    // QTRY, because the block's width animates towards its target.
    QTRY_COMPARE(itemNamed(dialog, "progressBlock")->width(), track->width() * share);
}

void tst_TaskProgressDialog::runningWithoutStepsSweepsThenSettles()
{
    QmlTestHost host;
    QQuickWindow *dialog = openDialog(host);
    QVERIFY(dialog);
    dialog->setProperty("running", true);
    QQuickItem *block = itemNamed(dialog, "progressBlock");
    QQuickItem *track = block->parentItem();
    QTRY_COMPARE(block->width(), track->width() * 0.3);
    // Waits until the sweep has moved the block off the left edge.
    QTRY_VERIFY(block->x() > 0);

    call(dialog, "setProgress", 37);
    call(dialog, "onFinished", true);
    QVERIFY(!dialog->property("running").toBool());
    QVERIFY(dialog->property("finished").toBool());
    QVERIFY(dialog->property("succeeded").toBool());
    // Finishing stops the sweep and puts the block back at x 0 straight away.
    QCOMPARE(block->x(), 0.0);
    // Done is all of it, not 37 out of an arbitrary 100.
    QTRY_COMPARE(block->width(), track->width());

    // No guard: a later report replaces the outcome.
    call(dialog, "onFinished", false);
    QVERIFY(!dialog->property("succeeded").toBool());
}

// closeRequested has to arrive while the window is still visible, which is why the probe records
// true; the window hides afterwards.
void tst_TaskProgressDialog::closeButtonAnnouncesThenCloses()
{
    QmlTestHost host;
    QQuickWindow *dialog = openDialog(host);
    QVERIFY(dialog);
    call(dialog, "onFinished", true);
    VisibilityProbe probe(dialog);
    // The string-based connect finds the signal that the QML document declares on the window.
    QVERIFY(connect(dialog, SIGNAL(closeRequested()), &probe, SLOT(record())));

    click(dialog, itemNamed(dialog, "closeButton"));
    QCOMPARE(probe.seen, QList<bool>{true});
    QVERIFY(!dialog->isVisible());
}

// Closing through the window itself hides it without emitting closeRequested, even while the task
// is running.
void tst_TaskProgressDialog::titleBarCloseAnnouncesNothing()
{
    QmlTestHost host;
    QQuickWindow *dialog = openDialog(host);
    QVERIFY(dialog);
    dialog->setProperty("running", true);
    QSignalSpy spy(dialog, SIGNAL(closeRequested()));
    dialog->close();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(spy.count(), 0);
}

QTEST_MAIN(tst_TaskProgressDialog)
#include "tst_TaskProgressDialog.moc"
