// Screenshots of the dump, script and backup windows while their job runs and after it ended, and
// of the data tab's dump progress, in both themes, for review by eye. Writes PNGs to
// VADREL_SCREENSHOT_DIR.
#include "BackupDialog.h"
#include "DatabaseBridge.h"
#include "DumpSqlDialog.h"
#include "ExecuteSqlDialog.h"
#include "ScreenshotFolder.h"
#include "ScriptedPrompts.h"
#include "TableDumpProgress.h"
#include "TestDatabase.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 120000;

} // namespace

class tst_TransferScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windows_data();
    void windows();
    void tableDumpProgress_data() { windows_data(); }
    void tableDumpProgress();
    void backupsOfTwoServers_data() { windows_data(); }
    void backupsOfTwoServers();
    void backupOfAnotherDatabase_data() { windows_data(); }
    void backupOfAnotherDatabase();
    void backupOfANameWithATab_data() { windows_data(); }
    void backupOfANameWithATab();
    void backupOfBackupX_data() { windows_data(); }
    void backupOfBackupX();
    void brokenViewLeftOut_data() { windows_data(); }
    void brokenViewLeftOut();

private:
    // Switches to the theme of the test's row ("dark"); its name, for the pictures.
    QString useRowTheme();
    void shoot(QWidget &window, const QString &name);
    // Clicks the button of `window` that reads `text`.
    void click(QWidget &window, const QString &text);
    // Shoots the question that `prompts` answered last, as a message box over `parent`: the
    // warning question with No the default, or the plain question of `kind` "question".
    void shootQuestion(const ScriptedPrompts &prompts, QWidget &parent, const QString &name,
                       const QString &kind = QStringLiteral("warningQuestion"));
    // Where a backup from elsewhere is made: the connection, its name, the database.
    struct Elsewhere
    {
        DatabaseBridge *bridge;
        QString serverName;
        QString database;
    };
    // Backs up `from`, then `database` through the test's connection, in a shown dialog of
    // `database`; shoots it with the backup from elsewhere chosen (shots[0]), and the question
    // that restoring it asks (shots[1]).
    void shootBackupOfElsewhere(const Elsewhere &from, const QString &database,
                                const QStringList &shots);
    // Runs `script` in a database of its own (going on after errors when `goOn`) and shoots the
    // window once the run has ended.
    void shootFinishedScript(const QString &database, const QByteArray &script, bool goOn,
                             const QString &name);

    DatabaseBridge m_bridge;
    QTemporaryDir m_files;
    QString m_folder;
};

void tst_TransferScreens::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
    m_folder = screenshotFolder();
    QVERIFY(QDir().mkpath(m_folder));
}

QString tst_TransferScreens::useRowTheme()
{
    QFETCH(bool, dark);
    ThemeManager::instance()->setIsDark(dark);
    ThemeManager::instance()->applyToApp(qApp);
    return dark ? u"dark"_s : u"light"_s;
}

void tst_TransferScreens::shoot(QWidget &window, const QString &name)
{
    QApplication::processEvents();
    QVERIFY(window.grab().save(m_folder + u'/' + name + u".png"_s));
}

void tst_TransferScreens::click(QWidget &window, const QString &text)
{
    const auto buttons = window.findChildren<QPushButton *>();
    const auto found = std::find_if(buttons.cbegin(), buttons.cend(), [&text](QPushButton *button) {
        return button->text() == text;
    });
    QVERIFY(found != buttons.cend());
    (*found)->click();
}

void tst_TransferScreens::shootQuestion(const ScriptedPrompts &prompts, QWidget &parent,
                                        const QString &name, const QString &kind)
{
    const QStringList asked = prompts.entries(kind).value(0).split(u'|');
    QCOMPARE(asked.size(), 2);
    const bool warning = kind == u"warningQuestion"_s;
    QMessageBox question(warning ? QMessageBox::Warning : QMessageBox::Question, asked.first(),
                         asked.last(), QMessageBox::Yes | QMessageBox::No, &parent);
    if (warning)
        question.setDefaultButton(QMessageBox::No);
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    shoot(question, name);
}

void tst_TransferScreens::shootFinishedScript(const QString &database, const QByteArray &script,
                                              bool goOn, const QString &name)
{
    const QString path = m_files.filePath(database + u".sql"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(script) == script.size());
    file.close();
    ScratchDatabase db(database);
    ExecuteSqlDialog dialog(db.name(), &m_bridge, nullptr);
    dialog.findChild<QCheckBox *>()->setChecked(goOn);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &ExecuteSqlDialog::executionFinished);
    dialog.startExecution(path);
    QVERIFY(finished.wait(kWaitMs));
    shoot(dialog, name);
}

void tst_TransferScreens::windows_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

// Each window is held at a locked table while its picture is taken, then let go to its end.
void tst_TransferScreens::windows()
{
    const QString theme = useRowTheme();
    ScratchDatabase db(u"shop"_s);
    QVERIFY(db.exec(u"CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(40));"
                    "INSERT INTO customers SELECT seq, CONCAT('Customer ', seq) FROM "
                    "seq_1_to_1200;"
                    "CREATE TABLE orders (id INT PRIMARY KEY, customer INT, total DECIMAL(10,2));"
                    "INSERT INTO orders SELECT seq, seq % 1200 + 1, seq * 1.5 FROM seq_1_to_3000;"
                    "CREATE TABLE zz_held (id INT);"_s));
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, db.name()));
    ScriptedPrompts prompts;

    // The dump of the whole database, held at its last table.
    QVERIFY(locker.executeScriptSync(u"LOCK TABLES zz_held WRITE"_s, false));
    DumpSqlDialog dump(db.name(), QString(), &m_bridge, nullptr);
    dump.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dump));
    dump.startDump(m_files.filePath(u"shop.sql"_s));
    QTRY_COMPARE_WITH_TIMEOUT(dump.findChildren<QLabel *>().value(7)->text(), u"4200"_s, kWaitMs);
    shoot(dump, u"dump-running-"_s + theme);
    QVERIFY(locker.executeScriptSync(u"UNLOCK TABLES"_s, false));
    QTRY_COMPARE_WITH_TIMEOUT(dump.findChild<QPushButton *>(u"closeButton"_s)->text(), u"Close"_s,
                              kWaitMs);
    shoot(dump, u"dump-finished-"_s + theme);

    // A script with a failing statement, ticked to go on after it, held at its last one.
    const QString script = m_files.filePath(u"script.sql"_s);
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("UPDATE customers SET name = UPPER(name) WHERE id < 100;\n"
               "INSERT INTO missing_table VALUES (1);\n"
               "DELETE FROM orders WHERE id > 2900;\n"
               "INSERT INTO zz_held VALUES (1);\n");
    file.close();
    QVERIFY(locker.executeScriptSync(u"LOCK TABLES zz_held WRITE"_s, false));
    ExecuteSqlDialog execute(db.name(), &m_bridge, nullptr);
    execute.findChild<QCheckBox *>()->setChecked(true);
    execute.show();
    QVERIFY(QTest::qWaitForWindowExposed(&execute));
    QSignalSpy executed(&execute, &ExecuteSqlDialog::executionFinished);
    execute.startExecution(script);
    QTRY_COMPARE_WITH_TIMEOUT(execute.findChildren<QLabel *>().value(7)->text(), u"2"_s, kWaitMs);
    shoot(execute, u"execute-running-"_s + theme);
    QVERIFY(locker.executeScriptSync(u"UNLOCK TABLES"_s, false));
    QVERIFY(executed.wait(kWaitMs));
    shoot(execute, u"execute-finished-"_s + theme);

    // A script that turns autocommit on: its failure leaves what the server had committed.
    shootFinishedScript(u"kept"_s,
                        "CREATE TABLE ac (id INT PRIMARY KEY);\nSET autocommit = 1;\n"
                        "INSERT INTO ac VALUES (1);\nINSERT INTO ac VALUES (2);\n"
                        "INSERT INTO ac VALUES (1);\nINSERT INTO ac VALUES (3);\n",
                        true, u"execute-kept-"_s + theme);
    // A script whose own ROLLBACK undid a row before it failed: that row is not named as kept.
    shootFinishedScript(u"undone"_s,
                        "CREATE TABLE rb (id INT PRIMARY KEY);\nSTART TRANSACTION;\n"
                        "INSERT INTO rb VALUES (1);\nROLLBACK;\nINSERT INTO rb VALUES (2);\n"
                        "INSERT INTO nowhere VALUES (1);\n",
                        false, u"execute-undone-by-the-file-"_s + theme);
    // A script whose procedure rolled back inside a CALL: what was open until then is unclear.
    shootFinishedScript(u"incall"_s,
                        "CREATE TABLE rc (id INT PRIMARY KEY);\nCREATE PROCEDURE pr() ROLLBACK;\n"
                        "INSERT INTO rc VALUES (1);\nCALL pr();\nINSERT INTO rc VALUES (2);\n"
                        "INSERT INTO nowhere VALUES (1);\n",
                        false, u"execute-ended-inside-a-call-"_s + theme);

    // A backup held at its last table, then the list with it.
    QVERIFY(locker.executeScriptSync(u"LOCK TABLES zz_held WRITE"_s, false));
    BackupDialog backup(db.name(), u"Local server"_s, &m_bridge, nullptr);
    backup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backup));
    const auto buttons = backup.findChildren<QPushButton *>();
    (*std::find_if(buttons.cbegin(), buttons.cend(), [](QPushButton *b) {
        return b->text() == u"New Backup"_s;
    }))->click();
    QTRY_COMPARE_WITH_TIMEOUT(backup.findChildren<QLabel *>().value(5)->text(),
                              u"Backing up table 3/3: zz_held"_s, kWaitMs);
    shoot(backup, u"backup-running-"_s + theme);
    QVERIFY(locker.executeScriptSync(u"UNLOCK TABLES"_s, false));
    QTRY_VERIFY_WITH_TIMEOUT(!prompts.entries(u"information"_s).isEmpty(), kWaitMs);
    backup.findChild<QListWidget *>()->setCurrentRow(0);
    shoot(backup, u"backup-finished-"_s + theme);
    ThemeManager::instance()->setIsDark(true);
}

// The data tab's dump while the job waits for its table (held by another session), then
// cancelled, which leaves no file.
void tst_TransferScreens::tableDumpProgress()
{
    const QString theme = useRowTheme();
    ScratchDatabase db(u"held"_s);
    QVERIFY(db.exec(u"CREATE TABLE held (id INT PRIMARY KEY)"_s));
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, db.name()));
    QVERIFY(locker.executeScriptSync(u"LOCK TABLES held WRITE"_s, false));
    QWidget tab;
    tab.resize(900, 400);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    const QString path = m_files.filePath(u"held-never-written.sql"_s);
    QPointer<TableDumpProgress> progress =
        new TableDumpProgress({TestDatabase::connectionInfo(), db.name(), u"held"_s, path}, &tab);
    progress->show();
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    progress->setMaximum(1000000);
    progress->setValue(420000);
    shoot(*progress, u"dump-progress-"_s + theme);
    progress->findChild<QPushButton *>()->click(); // Cancel
    QTRY_VERIFY_WITH_TIMEOUT(!progress, kWaitMs);
    QVERIFY(locker.executeScriptSync(u"UNLOCK TABLES"_s, false));
    QVERIFY(!QFile::exists(path));
    ThemeManager::instance()->setIsDark(true);
}

// The backups of one database made on two servers, the list naming each one's server, and the
// question that a restore of the other server's backup asks.
void tst_TransferScreens::backupsOfTwoServers()
{
    const QString theme = useRowTheme();
    ConnectionInfo staging = TestDatabase::zonedServer();
    if (staging.port <= 0)
        QSKIP("the second test server is not running (run through ctest)");
    staging.displayName = u"staging"_s;
    DatabaseBridge other;
    QVERIFY(other.connectSync(staging).ok());
    ScratchDatabase shop(u"shop"_s);
    QVERIFY(other.executeScriptSync(
        u"CREATE DATABASE %1; CREATE TABLE %1.clients (id INT PRIMARY KEY);"_s.arg(
            shop.quotedName()),
        false));
    auto dropOther = qScopeGuard(
        [&] { other.executeScriptSync(u"DROP DATABASE %1"_s.arg(shop.quotedName()), false); });
    QVERIFY(shop.exec(u"CREATE TABLE clients (id INT PRIMARY KEY);"_s));
    shootBackupOfElsewhere(
        {&other, staging.displayName, shop.name()}, shop.name(),
        {u"backup-two-servers-"_s + theme, u"backup-restore-other-server-"_s + theme});
    ThemeManager::instance()->setIsDark(true);
}

// The backups of the databases "a/b" and "a_b", which share one folder, in the dialog of "a_b":
// the list naming the database of the other's backup, and the question that restoring it asks.
void tst_TransferScreens::backupOfAnotherDatabase()
{
    const QString theme = useRowTheme();
    ScratchDatabase ab(u"a_b"_s);
    ScratchDatabase slash(ScratchDatabase::ExactName{u"a/b"_s + ab.name().mid(3)});
    for (const ScratchDatabase *db : {&ab, &slash})
        QVERIFY(db->exec(u"CREATE TABLE t (id INT PRIMARY KEY);"_s));
    shootBackupOfElsewhere(
        {&m_bridge, u"Local server"_s, slash.name()}, ab.name(),
        {u"backup-other-database-"_s + theme, u"backup-restore-other-database-"_s + theme});
    ThemeManager::instance()->setIsDark(true);
}

// The backups of the databases "a<TAB>b" and "a<LF>b", which share one folder, in the dialog of
// "a<LF>b": the list naming each by its database, a control character as an escape, and the
// question that restoring the other's asks.
void tst_TransferScreens::backupOfANameWithATab()
{
    const QString theme = useRowTheme();
    ScratchDatabase ab(u"a_b"_s);
    ScratchDatabase tab(ScratchDatabase::ExactName{u"a\tb"_s + ab.name().mid(3)});
    ScratchDatabase lineFeed(ScratchDatabase::ExactName{u"a\nb"_s + ab.name().mid(3)});
    for (const ScratchDatabase *db : {&tab, &lineFeed})
        QVERIFY(db->exec(u"CREATE TABLE t (id INT PRIMARY KEY);"_s));
    shootBackupOfElsewhere(
        {&m_bridge, u"Local server"_s, tab.name()}, lineFeed.name(),
        {u"backup-name-with-a-tab-"_s + theme, u"backup-restore-name-with-a-tab-"_s + theme});
    ThemeManager::instance()->setIsDark(true);
}

// The list of the database "backup_x", naming its backup by it, and the usual question, its name
// in bold.
void tst_TransferScreens::backupOfBackupX()
{
    const QString theme = useRowTheme();
    ScratchDatabase db(u"backup_x"_s);
    QVERIFY(db.exec(u"CREATE TABLE t (id INT PRIMARY KEY);"_s));
    ScriptedPrompts prompts;
    BackupDialog dialog(db.name(), u"Local server"_s, &m_bridge, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    click(dialog, u"New Backup"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!prompts.entries(u"information"_s).isEmpty(), kWaitMs);
    dialog.findChild<QListWidget *>()->setCurrentRow(0);
    shoot(dialog, u"backup-of-backup_x-"_s + theme);
    prompts.questionAnswers = {QMessageBox::No};
    click(dialog, u"Restore"_s);
    shootQuestion(prompts, dialog, u"backup-restore-question-"_s + theme, u"question"_s);
    ThemeManager::instance()->setIsDark(true);
}

// A backup and a dump of a database whose views read a dropped table: the windows once they
// ended, and the box that says what the backup left out.
void tst_TransferScreens::brokenViewLeftOut()
{
    const QString theme = useRowTheme();
    ScratchDatabase db(u"shop"_s);
    QVERIFY(db.exec(u"CREATE TABLE base (x INT); CREATE TABLE t (a INT);"
                    "CREATE VIEW v AS SELECT x FROM base; CREATE VIEW fine AS SELECT a FROM t;"
                    "DROP TABLE base;"_s));
    ScriptedPrompts prompts;
    BackupDialog dialog(db.name(), u"Local server"_s, &m_bridge, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    click(dialog, u"New Backup"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!prompts.entries(u"warning"_s).isEmpty(), kWaitMs);
    shoot(dialog, u"backup-incomplete-"_s + theme);
    const QStringList told = prompts.entries(u"warning"_s).value(0).split(u'|');
    QMessageBox box(QMessageBox::Warning, told.value(0), told.value(1), QMessageBox::Ok, &dialog);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    shoot(box, u"backup-incomplete-box-"_s + theme);

    DumpSqlDialog dump(db.name(), QString(), &m_bridge, nullptr);
    dump.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dump));
    dump.startDump(m_files.filePath(u"broken.sql"_s));
    QTRY_COMPARE_WITH_TIMEOUT(dump.findChild<QPushButton *>(u"closeButton"_s)->text(), u"Close"_s,
                              kWaitMs);
    shoot(dump, u"dump-incomplete-"_s + theme);
    ThemeManager::instance()->setIsDark(true);
}

void tst_TransferScreens::shootBackupOfElsewhere(const Elsewhere &from, const QString &database,
                                                 const QStringList &shots)
{
    ScriptedPrompts prompts;
    {
        BackupDialog there(from.database, from.serverName, from.bridge, nullptr);
        click(there, u"New Backup"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!prompts.entries(u"information"_s).isEmpty(), kWaitMs);
    }
    prompts.log.clear();
    BackupDialog here(database, u"Local server"_s, &m_bridge, nullptr);
    here.show();
    QVERIFY(QTest::qWaitForWindowExposed(&here));
    click(here, u"New Backup"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!prompts.entries(u"information"_s).isEmpty(), kWaitMs);
    auto *list = here.findChild<QListWidget *>();
    QCOMPARE(list->count(), 2);
    list->setCurrentRow(1);
    shoot(here, shots.value(0));

    prompts.questionAnswers = {QMessageBox::No};
    click(here, u"Restore"_s);
    shootQuestion(prompts, here, shots.value(1));
}

QTEST_MAIN(tst_TransferScreens)
#include "tst_TransferScreens.moc"
