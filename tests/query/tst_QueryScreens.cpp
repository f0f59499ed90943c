// Renders a query tab in both themes (highlighted SQL with a result page holding NULL cells, the
// Summary, the completion popup, and the Message rows of texts of several statements), and what
// it says when the session of its runs has ended, and saves the images to the build's screenshot
// folder, for review by eye.

#include "QueryExecution.h"
#include "QueryTab.h"
#include "QueryWidget.h"
#include "ScreenshotFolder.h"
#include "ScriptedPrompts.h"
#include "SqlCodeEditor.h"

#include "AppTheme.h"
#include "DatabaseBridge.h"
#include "HoldingProxy.h"
#include "TestDatabase.h"
#include "ThemeManager.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// The text screens() runs: a dash comment, a hash comment, plain and backquoted names, string and
// empty literals, a decimal and an INTERVAL. total > 100.50 keeps ids 3 to 240, since 2 × 37.25 =
// 74.50 and 3 × 37.25 = 111.75. Every placed value is within 7 days, so 238 rows match, and the
// ordered_by column mixes NULL and 'web' cells.
const QString script =
    u"-- open orders of the last week\n"
    "SELECT o.id, o.customer, `o`.`total`, 'paid' AS state, o.ordered_by, '' AS note\n"
    "FROM orders AS o\n"
    "WHERE o.total > 100.50 AND o.placed >= NOW() - INTERVAL 7 DAY # recent\n"
    "ORDER BY o.id"_s;

} // namespace

// Each test builds its own connection, window and tab; only the screenshot folder and the scratch
// database are made once, in initTestCase, and shared by every test.
class tst_QueryScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void screens();
    void newSessionNotice();
    void rolledBackTransaction();
    void slowCount();
    void stoppedBeforeItsTextLeft();

private:
    // Folder the PNG files are written to; initTestCase creates it with mkpath before any test
    // saves into it.
    QString m_folder;
    // Scratch database holding orders, notes and slow_orders; every test opens its tab on it by
    // name.
    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_QueryScreens::initTestCase()
{
    // Test mode is switched on before screenshotFolder() is called, so any QStandardPaths lookup
    // made there uses the test locations rather than the user's.
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    m_folder = screenshotFolder();
    QVERIFY(QDir().mkpath(m_folder));
    m_db = std::make_unique<ScratchDatabase>(u"qscreen"_s);
    // Builds 240 orders. total is seq × 37.25, so id 4 holds 149.00. placed is 0 to 4 days back.
    // ordered_by is NULL unless seq divides by 3, so ids 1 and 2 are NULL and id 3 is 'web'. notes
    // takes the inserts of screens() and stoppedBeforeItsTextLeft. slow_orders sleeps 60 seconds
    // only on the row with id 240, so a read that reaches that row, such as slowCount's count,
    // keeps running long enough to be photographed and stopped.
    QVERIFY(m_db->exec(u"CREATE TABLE orders (id INT PRIMARY KEY, customer VARCHAR(40), "
                       "total DECIMAL(10,2), placed DATETIME, ordered_by VARCHAR(20)); "
                       "INSERT INTO orders SELECT seq, CONCAT('Customer ', seq), seq * 37.25, "
                       "NOW() - INTERVAL (seq % 5) DAY, IF(seq % 3, NULL, 'web') "
                       "FROM seq_1_to_240; "
                       "CREATE TABLE notes (n INT); "
                       "CREATE VIEW slow_orders AS SELECT * FROM orders "
                       "WHERE SLEEP(IF(id = 240, 60, 0)) = 0"_s));
}

// One tab, shot in the dark theme and again after a switch to the light one, so the light
// images also show what the switch restyles.
void tst_QueryScreens::screens()
{
    ThemeManager *theme = ThemeManager::instance();
    // The dark theme is applied before the tab is built, so the first round of images shows the
    // tab as created in that theme.
    theme->setIsDark(true);
    theme->applyToApp(qApp);

    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    QMainWindow window;
    auto *tabs = new QTabWidget;
    window.setCentralWidget(tabs);
    auto *tab =
        new QueryWidget(&bridge, u"local"_s, {{u"local"_s, &bridge}}, m_db->name(), {m_db->name()});
    tabs->addTab(tab, u"Query 1"_s);
    window.resize(1000, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *editor = tab->findChild<SqlCodeEditor *>();
    auto *execution = tab->findChild<QueryExecution *>();
    // The spy is made before the click, so a countFinished emitted after the first page is not
    // missed.
    QSignalSpy counted(execution, &QueryExecution::countFinished);
    editor->setPlainText(script);
    const auto buttons = tab->findChildren<QToolButton *>();
    // The Run button is found by its visible text, leading space included.
    QToolButton *run = *std::find_if(buttons.begin(), buttons.end(),
                                     [](QToolButton *b) { return b->text() == u" Run"_s; });
    QTest::mouseClick(run, Qt::LeftButton);
    // Waiting for the count means the page and the total in its footer are both in place before
    // the first image.
    QVERIFY(counted.wait(20000));
    QCompleter *completer = editor->completer();
    auto *words = qobject_cast<QStandardItemModel *>(completer->model());
    // The completion words are filled in later, from the session; waiting until orders is among
    // them lets the typed "or" below open a popup.
    QTRY_VERIFY_WITH_TIMEOUT(!words->findItems(u"orders"_s).isEmpty(), 10000);
    auto *resultTabs = tab->findChild<QTabWidget *>();
    QSignalSpy finished(execution, &QueryExecution::statementFinished);
    ScriptedPrompts prompts; // takes the "Query Error" box
    // Runs `text` and shows its Message row.
    const auto messagesOf = [&](const QString &text) {
        editor->setPlainText(text);
        finished.clear();
        QTest::mouseClick(run, Qt::LeftButton);
        return finished.wait(20000);
    };

    // The light theme is applied only on the second pass, after every dark image is saved, so the
    // tab itself is restyled by the switch.
    for (const bool dark : {true, false}) {
        if (!dark) {
            theme->setIsDark(false);
            theme->applyToApp(qApp);
        }
        const QString suffix = dark ? u"dark"_s : u"light"_s;
        resultTabs->setCurrentIndex(0);
        QCoreApplication::processEvents(); // lays out and paints what changed
        const QImage results = window.grab().toImage();
        QVERIFY(results.save(m_folder + u"/query_results_%1.png"_s.arg(suffix)));
        const QPoint inEditor = editor->viewport()->mapTo(&window, QPoint(600, 120));
        // A point of the editor's viewport, mapped into the window image, must show the theme's
        // base background in both themes; it has to fall on empty background, not on text.
        QCOMPARE(results.pixelColor(inEditor).name(), QString(AppTheme::bgBase));

        // Index 2 of the result tabs is taken as the Summary page; index 1 is the Message list,
        // cast to QTreeWidget below.
        resultTabs->setCurrentIndex(2);
        QVERIFY(window.grab().toImage().save(m_folder + u"/query_summary_%1.png"_s.arg(suffix)));
        resultTabs->setCurrentIndex(0);

        // The popup is a window of its own: it is painted onto the tab's image where it shows.
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        // The position before the typed text is kept, so that everything typed for the popup can
        // be removed afterwards.
        const int typedFrom = editor->textCursor().position();
        // Ends the script with a statement terminator, so the typed SELECT starts a new statement.
        editor->insertPlainText(u" LIMIT 5;\n"_s);
        QTest::keyClicks(editor, u"SELECT * FROM or"_s);
        QVERIFY(completer->popup()->isVisible());
        QImage completion = window.grab().toImage();
        QPainter painter(&completion);
        // The popup's origin is mapped into the window's logical coordinates. The grab has device
        // pixels, so it is scaled by the ratio: at ratio 2, a popup at (100, 50) is drawn at (200,
        // 100).
        const QPoint popupAt = window.mapFromGlobal(completer->popup()->mapToGlobal(QPoint(0, 0)));
        painter.drawImage(popupAt * completion.devicePixelRatio(),
                          completer->popup()->grab().toImage());
        painter.end();
        QVERIFY(completion.save(m_folder + u"/query_completion_%1.png"_s.arg(suffix)));
        completer->popup()->hide();
        QTextCursor typed = editor->textCursor();
        typed.setPosition(typedFrom, QTextCursor::KeepAnchor);
        // Selecting from typedFrom to the cursor and deleting it returns the editor to the script
        // alone, so shown below equals the original text.
        typed.removeSelectedText();

        const QString shown = editor->toPlainText();
        // Widened as a user drags it, so that the pictures show the whole message.
        auto *messages = qobject_cast<QTreeWidget *>(resultTabs->widget(1));
        QVERIFY(messages);
        messages->setColumnWidth(0, 120);
        messages->setColumnWidth(1, 720);
        // Two result sets: the tab is expected to stay on the grid page (index 0), and the Message
        // list is shown only by the switch that follows.
        QVERIFY(messagesOf(u"SELECT id, ordered_by FROM orders WHERE id <= 3; "
                           "SELECT COUNT(*) FROM orders"_s));
        QCOMPARE(resultTabs->currentIndex(), 0);
        resultTabs->setCurrentIndex(1);
        QVERIFY(window.grab().toImage().save(m_folder +
                                             u"/query_message_result_sets_%1.png"_s.arg(suffix)));
        // The third insert puts 'x' into an INT column and fails. The tab is expected to have
        // moved to the Message list by itself, which the next line checks.
        QVERIFY(messagesOf(u"INSERT INTO notes VALUES (1); INSERT INTO notes VALUES (2); "
                           "INSERT INTO notes VALUES ('x')"_s));
        QCOMPARE(resultTabs->currentIndex(), 1);
        QVERIFY(window.grab().toImage().save(m_folder +
                                             u"/query_message_later_failure_%1.png"_s.arg(suffix)));
        // The next theme's pictures show the page of the first text again.
        counted.clear();
        // Runs the script again and waits for its count, so the next pass starts on the script's
        // page with its total.
        QVERIFY(messagesOf(shown));
        QVERIFY(counted.wait(20000));
    }
    // Leaves the application dark, the theme the other tests also set first.
    theme->setIsDark(true);
    theme->applyToApp(qApp);
}

// The session the tab's runs used was killed: the tab runs nothing of the next text and says why,
// in its Message list and in a box.
void tst_QueryScreens::newSessionNotice()
{
    ThemeManager *theme = ThemeManager::instance();
    theme->setIsDark(true);
    theme->applyToApp(qApp);
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    // A second connection is used to end the tab's session by its server id.
    DatabaseBridge killer;
    QVERIFY(TestDatabase::connect(killer));
    QMainWindow window;
    auto *tabs = new QTabWidget;
    window.setCentralWidget(tabs);
    auto *tab =
        new QueryWidget(&bridge, u"local"_s, {{u"local"_s, &bridge}}, m_db->name(), {m_db->name()});
    tabs->addTab(tab, u"Query 1"_s);
    window.resize(1000, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ScriptedPrompts prompts;
    auto *editor = tab->findChild<SqlCodeEditor *>();
    QSignalSpy finished(tab->findChild<QueryExecution *>(), &QueryExecution::statementFinished);
    const auto buttons = tab->findChildren<QToolButton *>();
    QToolButton *run = *std::find_if(buttons.begin(), buttons.end(),
                                     [](QToolButton *b) { return b->text() == u" Run"_s; });
    const auto runText = [&](const QString &text) {
        editor->setPlainText(text);
        finished.clear();
        QTest::mouseClick(run, Qt::LeftButton);
        return finished.wait(20000);
    };

    QVERIFY(runText(u"SET @discount = 0.1"_s));
    QVERIFY(TestDatabase::endSession(killer, bridge.serverConnectionId()));
    // Had this run on a new session, @discount would be NULL and total would become NULL; the tab
    // is expected to run nothing and report the ended session instead.
    QVERIFY(runText(u"UPDATE orders SET total = total * (1 - @discount) WHERE id = 1"_s));
    auto *messages = qobject_cast<QTreeWidget *>(tab->findChild<QTabWidget *>()->widget(1));
    QVERIFY(messages && messages->isVisible());
    messages->setColumnWidth(0, 240);
    messages->setColumnWidth(1, 1400);
    QVERIFY(window.grab().save(m_folder + u"/query_message_new_session_dark.png"_s));
    // Prompts are recorded as title and text joined by "|"; exactly two parts are required, so the
    // message text must hold no "|".
    const QStringList box = prompts.entries(u"critical"_s).value(0).split(u'|');
    QCOMPARE(box.size(), 2);
    // The recorded box is rebuilt as a real QMessageBox only to photograph it, since
    // ScriptedPrompts took the one the tab raised.
    QMessageBox shown(QMessageBox::Critical, box.first(), box.last(), QMessageBox::Ok, &window);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    QVERIFY(shown.grab().save(m_folder + u"/query_box_new_session_dark.png"_s));
    shown.hide();

    // A tab opened only now shares the connection's session: it is told as well.
    auto *second =
        new QueryWidget(&bridge, u"local"_s, {{u"local"_s, &bridge}}, m_db->name(), {m_db->name()});
    tabs->addTab(second, u"Query 2"_s);
    tabs->setCurrentWidget(second);
    auto *secondEditor = second->findChild<SqlCodeEditor *>();
    secondEditor->setPlainText(u"UPDATE orders SET total = total * (1 - @discount) WHERE id = 2"_s);
    QSignalSpy secondFinished(second->findChild<QueryExecution *>(),
                              &QueryExecution::statementFinished);
    const auto secondButtons = second->findChildren<QToolButton *>();
    QTest::mouseClick(*std::find_if(secondButtons.begin(), secondButtons.end(),
                                    [](QToolButton *b) { return b->text() == u" Run"_s; }),
                      Qt::LeftButton);
    QVERIFY(secondFinished.wait(20000));
    auto *secondMessages =
        qobject_cast<QTreeWidget *>(second->findChild<QTabWidget *>()->widget(1));
    secondMessages->setColumnWidth(0, 240);
    secondMessages->setColumnWidth(1, 1400);
    QCoreApplication::processEvents(); // lays out the time label's new text
    QVERIFY(window.grab().save(m_folder + u"/query_message_new_session_second_tab_dark.png"_s));
    // One box per tab: the first tab's run and the second tab's run each raised one.
    QCOMPARE(prompts.entries(u"critical"_s).size(), 2);
}

// A later statement of a text ends the session, and with it the transaction the text opened: the
// Message and the box say that the changes before it are undone.
void tst_QueryScreens::rolledBackTransaction()
{
    ThemeManager *theme = ThemeManager::instance();
    theme->setIsDark(true);
    theme->applyToApp(qApp);
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    QMainWindow window;
    auto *tabs = new QTabWidget;
    window.setCentralWidget(tabs);
    auto *tab =
        new QueryWidget(&bridge, u"local"_s, {{u"local"_s, &bridge}}, m_db->name(), {m_db->name()});
    tabs->addTab(tab, u"Query 1"_s);
    window.resize(1000, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ScriptedPrompts prompts;
    QSignalSpy finished(tab->findChild<QueryExecution *>(), &QueryExecution::statementFinished);
    // The fourth statement kills its own session. COMMIT then never runs, and the server rolls
    // back both updates of the open transaction.
    tab->findChild<SqlCodeEditor *>()->setPlainText(
        u"START TRANSACTION;\nUPDATE orders SET total = total + 1 WHERE id = 1;\n"
        "UPDATE orders SET total = total + 1 WHERE id = 2;\nKILL CONNECTION_ID();\nCOMMIT;"_s);
    const auto buttons = tab->findChildren<QToolButton *>();
    QTest::mouseClick(*std::find_if(buttons.begin(), buttons.end(),
                                    [](QToolButton *b) { return b->text() == u" Run"_s; }),
                      Qt::LeftButton);
    QVERIFY(finished.wait(20000));
    auto *messages = qobject_cast<QTreeWidget *>(tab->findChild<QTabWidget *>()->widget(1));
    QVERIFY(messages && messages->isVisible());
    messages->setColumnWidth(0, 240);
    messages->setColumnWidth(1, 1400);
    QCoreApplication::processEvents();
    QVERIFY(window.grab().save(m_folder + u"/query_message_rolled_back_dark.png"_s));
    const QStringList box = prompts.entries(u"critical"_s).value(0).split(u'|');
    QCOMPARE(box.size(), 2);
    QMessageBox shown(QMessageBox::Critical, box.first(), box.last(), QMessageBox::Ok, &window);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    QVERIFY(shown.grab().save(m_folder + u"/query_box_rolled_back_dark.png"_s));
}

// The count of a full first page that takes long: the footer says it runs and Stop is on; after
// Stop the page stays and the footer says the total is unknown.
void tst_QueryScreens::slowCount()
{
    ThemeManager *theme = ThemeManager::instance();
    theme->setIsDark(true);
    theme->applyToApp(qApp);
    // observer watches the server's sessions for the count; bridge carries the tab.
    DatabaseBridge bridge, observer;
    QVERIFY(TestDatabase::connect(bridge));
    QVERIFY(TestDatabase::connect(observer));
    // On any exit, a count over slow_orders still running is killed, so the 60-second sleep does
    // not outlive the test. sessionRunning gives 0 when none matches. The closing parenthesis in
    // the pattern matches the count, which wraps the text in a subquery.
    const auto endLeftovers = qScopeGuard([&] {
        if (const qulonglong session =
                TestDatabase::sessionRunning(observer, u"FROM slow_orders)"_s))
            static_cast<void>(observer.executeNativeQuerySync(u"KILL QUERY %1"_s.arg(session)));
    });
    QueryTab tab(&bridge, m_db->name());
    tab.window.resize(1000, 640);
    tab.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab.window));
    QSignalSpy finished(tab.execution, &QueryExecution::statementFinished);
    tab.editor->setPlainText(u"SELECT id, customer, total FROM slow_orders"_s);
    QTest::mouseClick(tab.runButton, Qt::LeftButton);
    // statementFinished comes with the first page; the count is sent after it, so it is awaited
    // separately.
    QVERIFY(finished.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(tab.execution->isCounting(), 10000);
    // The image is taken only once the server is running the count, so the footer shows it in
    // progress.
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, u"FROM slow_orders)"_s) != 0,
                             10000);
    QVERIFY(tab.stop->isEnabled());
    QCoreApplication::processEvents();
    QVERIFY(tab.window.grab().save(m_folder + u"/query_count_running_dark.png"_s));

    QTest::mouseClick(tab.stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!tab.execution->isCounting(), 10000);
    QVERIFY(!tab.stop->isEnabled());
    // After Stop the count must also be gone from the server, not only from the tab.
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, u"FROM slow_orders)"_s), 0ULL,
                              10000);
    QCoreApplication::processEvents();
    QVERIFY(tab.window.grab().save(m_folder + u"/query_count_stopped_dark.png"_s));
}

// Stop while the server is slow to take the choice of the tab's database: the tab says that its
// write was not sent.
void tst_QueryScreens::stoppedBeforeItsTextLeft()
{
    ThemeManager *theme = ThemeManager::instance();
    theme->setIsDark(true);
    theme->applyToApp(qApp);
    HoldingProxy proxy;
    QVERIFY(proxy.isValid());
    // Releasing on every exit keeps a held statement from blocking teardown if a check fails.
    const auto releaseHeld = qScopeGuard([&proxy] { proxy.release(); });
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(proxy.connectionInfo()).ok());
    QueryTab tab(&bridge, m_db->name());
    tab.window.resize(1000, 640);
    tab.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab.window));
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), m_db->name(), 10000);
    // Holds the next statement starting with USE and a backquote, which the Run sends to choose
    // the tab's database before its insert.
    proxy.holdStatement("USE `");
    tab.editor->setPlainText(u"INSERT INTO notes VALUES (1)"_s);
    QTest::mouseClick(tab.runButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(proxy.isHolding(), 10000);
    // Stop is clicked while the USE is held, so the insert has not left the tab yet.
    QTest::mouseClick(tab.stop, Qt::LeftButton);
    // The held USE is let through only after Stop, so the tab can finish and report that its write
    // was not sent.
    proxy.release();
    QVERIFY(tab.finished->wait(20000));
    QCoreApplication::processEvents();
    QVERIFY(tab.window.grab().save(m_folder + u"/query_stopped_before_sent_dark.png"_s));
}

// QTEST_MAIN builds a QApplication here, since the test uses QtWidgets, and the window grabs need
// it.
QTEST_MAIN(tst_QueryScreens)
#include "tst_QueryScreens.moc"
