#include "TableDumpProgress.h"

#include "JobHandle.h"
#include "JobRunnerBlockade.h"
#include "ScriptedPrompts.h"
#include "StopGestures.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class tst_TableDumpProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void progressAsksForTheFileAndReports();
    void escapeAndCloseAskBeforeStopping_data();
    void escapeAndCloseAskBeforeStopping();

private:
    std::unique_ptr<ScratchDatabase> m_db;
    QTemporaryDir m_files;
};

void tst_TableDumpProgress::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(m_files.isValid());
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("dump"));
    QVERIFY(m_db->isValid());
}

// The tab's dump as the user starts it: the file chooser, the folder it remembers, the status
// message with the rows written; a cancelled chooser starts nothing.
void tst_TableDumpProgress::progressAsksForTheFileAndReports()
{
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE asked (id INT PRIMARY KEY, name TEXT);"
                                      "INSERT INTO asked VALUES (1, 'a'), (2, ''), (3, NULL)")));
    ScriptedPrompts prompts;
    QWidget tab;
    const QString path = m_files.filePath(QStringLiteral("asked.sql"));
    prompts.fileAnswers = {path};
    QPointer<TableDumpProgress> progress = TableDumpProgress::start(
        TestDatabase::connectionInfo(), m_db->name(), QStringLiteral("asked"), &tab);
    QVERIFY(progress);
    QCOMPARE(prompts.entries(QStringLiteral("getSaveFileName")),
             QStringList({"Dump SQL File|SQL Files (*.sql)"}));
    QSignalSpy messages(progress.data(), &TableDumpProgress::statusMessage);
    QTRY_VERIFY_WITH_TIMEOUT(!progress, 20000);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().at(0).toString(),
             QStringLiteral("Table dumped successfully: 3 rows to asked.sql"));
    QVERIFY(QFile::exists(path));
    QCOMPARE(QSettings(QStringLiteral("Vadrel"), QStringLiteral("Vadrel"))
                 .value(QStringLiteral("lastDumpFolder"))
                 .toString(),
             QDir(m_files.path()).absolutePath());

    prompts.fileAnswers = {QString()};
    QVERIFY(!TableDumpProgress::start(TestDatabase::connectionInfo(), m_db->name(),
                                      QStringLiteral("asked"), &tab));
    QCOMPARE(prompts.log.size(), 2); // the two file choosers, no box
}

void tst_TableDumpProgress::escapeAndCloseAskBeforeStopping_data()
{
    addStopGestureRows();
}

// The window's Escape and close control ask before they stop the dump, its Cancel does not; the
// dump waits for a thread of the held job runner meanwhile.
void tst_TableDumpProgress::escapeAndCloseAskBeforeStopping()
{
    QFETCH(StopGesture, gesture);
    QFETCH(bool, stops);
    JobRunnerBlockade blockade;
    ScriptedPrompts prompts;
    QWidget tab;
    const QString path = m_files.filePath(QStringLiteral("stopped.sql"));
    prompts.fileAnswers = {path};
    QPointer<TableDumpProgress> progress = TableDumpProgress::start(
        TestDatabase::connectionInfo(), m_db->name(), QStringLiteral("stopped"), &tab);
    QVERIFY(progress);
    QSignalSpy messages(progress.data(), &TableDumpProgress::statusMessage);
    checkStopGesture(gesture, stops, progress, progress->findChild<JobHandle *>(),
                     progress->findChild<QPushButton *>());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(messages.size(), stops ? 1 : 0);
    if (stops) {
        QCOMPARE(messages.first().at(0).toString(),
                 QStringLiteral("Dump cancelled: stopped.sql was not written."));
        QTRY_VERIFY(!progress);
    }
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(tst_TableDumpProgress)
#include "tst_TableDumpProgress.moc"
