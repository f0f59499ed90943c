// Screenshots of the drop-table dialogs and of the progress of a paste and of a duplicate, in
// both themes, for review by eye. Writes PNGs to VADREL_SCREENSHOT_DIR.
#include "DropTableDialog.h"
#include "JobProgressDialog.h"
#include "ScreenshotFolder.h"
#include "TableActions.h"
#include "TableCopy.h"
#include "TablePaste.h"

#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "RecordingTableHost.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QProgressDialog>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_TableClipboardScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dropDialogs();
    void pasteProgress();
    void duplicateProgress();
    void cleanupTestCase();

private:
    // screenshotFolder() is read when the test object is built, before initTestCase creates the
    // folder.
    QString m_folder = screenshotFolder();
};

void tst_TableClipboardScreens::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so settings written while the tests run
    // stay out of the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(QDir().mkpath(m_folder));
}

void tst_TableClipboardScreens::cleanupTestCase()
{
    // Each test ends on its light pass, so the theme is set back to dark once all tests have run.
    ThemeManager::instance()->setIsDark(true);
}

void tst_TableClipboardScreens::dropDialogs()
{
    // Each shot is taken once per theme; the theme is applied to the application before any dialog
    // of that pass is built.
    for (const bool dark : {true, false}) {
        ThemeManager::instance()->setIsDark(dark);
        ThemeManager::instance()->applyToApp(qApp);
        const QString theme = dark ? u"dark"_s : u"light"_s;

        DropTableDialog single({u"order_items"_s}, nullptr);
        single.show();
        // grab() only renders a laid-out window once it is exposed, so the PNG is saved after the
        // wait.
        QVERIFY(QTest::qWaitForWindowExposed(&single));
        QVERIFY(single.grab().save(m_folder + u"/drop-table-%1.png"_s.arg(theme)));

        DropTableDialog several({u"customers"_s, u"orders"_s, u"order_items"_s, u"products"_s,
                                 u"categories"_s, u"addresses"_s, u"payments"_s},
                                nullptr);
        // The foreign-key choice and the confirmation are filled in, so the shot of the
        // many-tables dialog shows a dialog ready to drop.
        several.foreignKeyBox()->setCurrentText(u"Off"_s);
        several.confirmBox()->setChecked(true);
        several.show();
        QVERIFY(QTest::qWaitForWindowExposed(&several));
        QVERIFY(several.grab().save(m_folder + u"/drop-tables-%1.png"_s.arg(theme)));
    }
}

// The progress dialog as it stands while the rows of the second table go in.
void tst_TableClipboardScreens::pasteProgress()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase source(u"shotsrc"_s);
    QVERIFY(source.exec(u"CREATE TABLE customers (id INT PRIMARY KEY)"_s));
    QVERIFY(source.exec(u"CREATE TABLE orders (id INT PRIMARY KEY)"_s));
    // seq_1_to_250 is a MariaDB sequence table, so orders holds 250 rows and the paste is still
    // running at row 100, where the hook acts.
    QVERIFY(source.exec(u"INSERT INTO orders SELECT seq FROM seq_1_to_250"_s));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));

    for (const bool dark : {true, false}) {
        ThemeManager::instance()->setIsDark(dark);
        ThemeManager::instance()->applyToApp(qApp);
        const QString path =
            m_folder + u"/paste-progress-%1.png"_s.arg(dark ? u"dark"_s : u"light"_s);
        // Yes is scripted as the answer to the question box, so the run does not wait on a user.
        ScriptedPrompts prompts;
        prompts.questionAnswers = {QMessageBox::Yes};
        QWidget window;
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The copy has to finish before the paste starts, so its finished signal is awaited.
        TableCopy *copy =
            TableCopy::start(&window, source.name(), {u"customers"_s, u"orders"_s}, &bridge, {});
        QSignalSpy copied(copy, &TableCopy::finished);
        QVERIFY(copied.wait(60000));

        ScratchDatabase target(u"shottgt"_s);
        QSemaphore grabbed;
        bool saved = false;
        // The hook gets the index of the table and the rows sent so far; it acts once only, at 100
        // rows into the second table (index 1, orders). The grab is queued to the window and the
        // hook then blocks on the semaphore, so the paste holds at that row count until the PNG is
        // written.
        const auto hook = [&](int tableIndex, qint64 rowsSent, DatabaseBridge *) {
            if (tableIndex != 1 || rowsSent != 100)
                return;
            QMetaObject::invokeMethod(
                &window,
                [&] {
                    auto *dialog = window.findChild<QProgressDialog *>();
                    // Until the job's progress reaches the dialog: the second table's label.
                    saved = dialog &&
                            QTest::qWaitFor(
                                [dialog] {
                                    // A value of 1 with this label is the dialog after the first
                                    // table, customers, while orders goes in.
                                    return dialog->value() == 1 &&
                                           dialog->labelText() == u"Pasting orders..."_s;
                                },
                                20000) &&
                            dialog->grab().save(path);
                    grabbed.release();
                },
                Qt::QueuedConnection);
            // The 60 s bound stops the paste from waiting forever if the queued grab never runs.
            grabbed.tryAcquire(1, 60000);
        };
        TablePaste *paste = TablePaste::start(
            &window, target.name(), [&bridge] { return &bridge; }, {}, {}, hook);
        // A null paste means the job did not start, and the spy below would have no object.
        QVERIFY(paste);
        QSignalSpy finished(paste, &TablePaste::finished);
        QVERIFY(finished.wait(120000));
        // The first argument of finished is the paste's success flag.
        QVERIFY(finished.first().first().toBool());
        // saved is true only when the dialog was found, reached the awaited state within 20 s and
        // its PNG was written.
        QVERIFY(saved);
    }
}

// The duplicate's window while its rows wait for another session's locks.
void tst_TableClipboardScreens::duplicateProgress()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(u"shotdup"_s);
    QVERIFY(db.exec(u"CREATE TABLE orders (id INT PRIMARY KEY) ENGINE=InnoDB;"
                    "INSERT INTO orders SELECT seq FROM seq_1_to_250"_s));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    // One host is shared by both theme passes.
    const auto host = std::make_shared<RecordingTableHost>(&bridge);

    for (const bool dark : {true, false}) {
        ThemeManager::instance()->setIsDark(dark);
        ThemeManager::instance()->applyToApp(qApp);
        // A second session locks every row of orders with FOR UPDATE inside an open transaction,
        // so the duplicate's rows wait on those locks and the window stays on its label while it
        // is grabbed.
        DatabaseBridge locker;
        QVERIFY(TestDatabase::connect(locker, db.name()));
        QVERIFY(locker.startTransaction());
        QVERIFY(locker.executeScriptSync(u"SELECT * FROM orders FOR UPDATE"_s, false));
        ScriptedPrompts prompts;
        // The scripted name answers the prompt for the new table's name.
        prompts.textAnswers = {u"orders_copy"_s};
        JobProgressDialog *window =
            TableActions(host, db.name(), [] {}).duplicate({u"orders"_s}, true);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // QTRY polls until the label is that of the duplicate of orders, for at most 20 s.
        QTRY_COMPARE_WITH_TIMEOUT(window->labelText(), u"Duplicating orders..."_s, 20000);
        QVERIFY(window->grab().save(
            m_folder + u"/duplicate-progress-%1.png"_s.arg(dark ? u"dark"_s : u"light"_s)));
        QSignalSpy finished(window->job(), &JobHandle::finished);
        // canceled is emitted as the Cancel button would emit it; the locks are rolled back only
        // after the job has finished, so the job ends by the cancel and not by getting its rows.
        emit window->canceled();
        QVERIFY(finished.wait(60000));
        QVERIFY(locker.rollback());
    }
}

QTEST_MAIN(tst_TableClipboardScreens)
#include "tst_TableClipboardScreens.moc"
