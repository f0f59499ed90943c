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
    void brokenViewIsLeftOut();
    void escapeAndCloseAskBeforeStopping_data();
    void escapeAndCloseAskBeforeStopping();

private:
    // Dumps `table` from a tab, the file chooser answered with `path`; the status messages of the
    // dump, none when it did not start or end.
    QStringList dumpFromTab(ScriptedPrompts &prompts, const QString &table, const QString &path);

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

QStringList tst_TableDumpProgress::dumpFromTab(ScriptedPrompts &prompts, const QString &table,
                                               const QString &path)
{
    QWidget tab;
    prompts.fileAnswers = {path};
    QPointer<TableDumpProgress> progress =
        TableDumpProgress::start(TestDatabase::connectionInfo(), m_db->name(), table, &tab);
    if (!progress)
        return {};
    QSignalSpy messages(progress.data(), &TableDumpProgress::statusMessage);
    if (!QTest::qWaitFor([&progress] { return progress.isNull(); }, 20000))
        return {};
    QStringList texts;
    for (const QList<QVariant> &message : std::as_const(messages))
        texts.append(message.at(0).toString());
    return texts;
}

// The tab's dump as the user starts it: the file chooser, the folder it remembers, the status
// message with the rows written; a cancelled chooser starts nothing.
void tst_TableDumpProgress::progressAsksForTheFileAndReports()
{
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE asked (id INT PRIMARY KEY, name TEXT);"
                                      "INSERT INTO asked VALUES (1, 'a'), (2, ''), (3, NULL)")));
    ScriptedPrompts prompts;
    const QString path = m_files.filePath(QStringLiteral("asked.sql"));
    QCOMPARE(dumpFromTab(prompts, QStringLiteral("asked"), path),
             QStringList({"Table dumped successfully: 3 rows to asked.sql"}));
    QCOMPARE(prompts.entries(QStringLiteral("getSaveFileName")),
             QStringList({"Dump SQL File|SQL Files (*.sql)"}));
    QVERIFY(QFile::exists(path));
    QCOMPARE(QSettings(QStringLiteral("Vadrel"), QStringLiteral("Vadrel"))
                 .value(QStringLiteral("lastDumpFolder"))
                 .toString(),
             QDir(m_files.path()).absolutePath());

    QCOMPARE(dumpFromTab(prompts, QStringLiteral("asked"), QString()), QStringList());
    QCOMPARE(prompts.log.size(), 2); // the two file choosers, no box
}

// A view that reads a dropped table, dumped from its tab: the server reports it broken, and the
// file would drop the view and stop at making it again. The dump leaves it out with a line that
// says so, and says it is incomplete with the server's words; the file runs to its end.
void tst_TableDumpProgress::brokenViewIsLeftOut()
{
    QVERIFY(m_db->exec(
        QStringLiteral("CREATE TABLE gone (x INT);"
                       "CREATE VIEW reads_gone AS SELECT x FROM gone; DROP TABLE gone")));
    ScriptedPrompts prompts;
    const QString path = m_files.filePath(QStringLiteral("reads_gone.sql"));
    QCOMPARE(dumpFromTab(prompts, QStringLiteral("reads_gone"), path),
             QStringList({"Dump incomplete: the view was left out of reads_gone.sql."}));
    const QString problem =
        QStringLiteral("View '%1.reads_gone' references invalid table(s) or column(s) or "
                       "function(s) or definer/invoker of view lack rights to use them")
            .arg(m_db->name());
    QCOMPARE(prompts.entries(QStringLiteral("warning")),
             QStringList(
                 {QStringLiteral("Dump SQL File|Dump incomplete: the server reports a view broken, "
                                 "and the dump leaves it out (running the file would stop at it):\n"
                                 "`reads_gone`: %1\nRunning the file leaves that view as the "
                                 "database it runs in has it.")
                      .arg(problem)}));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(!text.contains("DROP VIEW"), text.constData());
    QVERIFY(text.contains(
        QStringLiteral("-- View `reads_gone` left out: the server reports it broken: %1\r\n")
            .arg(problem)
            .toUtf8()));
    QString output;
    QVERIFY2(TestDatabase::runClient(m_db->name(), text, &output), qPrintable(output));
    QVERIFY(m_db->exec(QStringLiteral("SHOW CREATE VIEW reads_gone")));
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
