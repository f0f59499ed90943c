#include "ClipboardFileStore.h"
#include "TableClipboard.h"
#include "TableCopy.h"
#include "TablePaste.h"

#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "JobRunnerBlockade.h"
#include "ScriptedPrompts.h"
#include "StopGestures.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 120000; // generous for sanitizer builds; never a measure of speed

QString quoted(const QString &name)
{
    return u'`' + QString(name).replace(u"`"_s, u"``"_s) + u'`';
}

QStringList tablesOf(DatabaseBridge &bridge, const QString &database)
{
    QStringList names;
    const QueryResult result =
        bridge.executeNativeQuerySync(u"SHOW TABLES FROM %1"_s.arg(quoted(database)));
    for (const QList<QVariant> &row : result.rows)
        names.append(row.value(0).toString());
    names.sort();
    return names;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void setClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QByteArray documentOf(const QString &name, const QString &createSql)
{
    const QJsonObject table{{u"table_name"_s, name},
                            {u"create_sql"_s, createSql},
                            {u"data"_s, QJsonArray{QJsonArray{1}}}};
    return QJsonDocument(
               QJsonObject{{u"type"_s, u"vadrel_tables"_s}, {u"tables"_s, QJsonArray{table}}})
        .toJson();
}

// The foreign keys of a database, sorted: "table.column -> referenced", the referenced table
// written with its database when that is another one.
QStringList foreignKeysOf(DatabaseBridge &bridge, const QString &database)
{
    const QueryResult result = bridge.executeNativeQuerySync(
        u"SELECT TABLE_NAME, COLUMN_NAME, REFERENCED_TABLE_SCHEMA, REFERENCED_TABLE_NAME FROM "
        "information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = '%1' AND "
        "REFERENCED_TABLE_NAME IS NOT NULL"_s.arg(database));
    QStringList keys;
    for (const QList<QVariant> &row : result.rows) {
        const QString schema = row.value(2).toString();
        keys.append(row.value(0).toString() + u'.' + row.value(1).toString() + u" -> "_s +
                    (schema == database ? QString() : schema + u'.') + row.value(3).toString());
    }
    keys.sort();
    return result.error.isEmpty() ? keys : QStringList{result.error};
}

// A file of the clipboard store holding `contents`; its path.
QString storeFile(const QByteArray &contents)
{
    const ClipboardFileStore::NewFile created = ClipboardFileStore::createFile();
    if (!created.ok() || created.file->write(contents) != contents.size())
        return QString();
    return created.file->fileName();
}

} // namespace

class tst_TableClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roundTripKeepsEveryValue_data();
    void roundTripKeepsEveryValue();
    void copyNamesWhatItLeavesOut();
    void copyOfNothingIsAnError();
    void largeCopyStaysInItsFile();
    void validClipboardData_data();
    void validClipboardData();
    void pasteFromTheStoreFile();
    void storeFileOfManyPieces_data();
    void storeFileOfManyPieces();
    void outsideInputIsRefused_data();
    void outsideInputIsRefused();
    void freeNamesAndTheOneTablePrompt();
    void declinedPasteSendsNothing();
    void progressShowsOnlyAfterTheAnswers_data();
    void progressShowsOnlyAfterTheAnswers();
    void failureInTheLastTableLeavesNothing_data();
    void failureInTheLastTableLeavesNothing();
    void connectionClosedDuringAQuestion_data();
    void connectionClosedDuringAQuestion();
    void copyAsksBeforeStopping_data();
    void copyAsksBeforeStopping();
    void pasteAsksBeforeStopping_data();
    void pasteAsksBeforeStopping();
    void lostConnectionFailsTheCopy();
    void foreignKeysPasteIntoTheirOwnDatabase();
    void pastedKeysFollowPastedTables_data();
    void pastedKeysFollowPastedTables();
    void namesChosenForEarlierTablesAreTaken();

private:
    bool copy(const QString &database, const QList<QString> &tables);
    // The visible progress window of a copy or a paste.
    QProgressDialog *shownProgress() const;
    bool paste(const QString &database, DatabaseBridge *bridge,
               const TablePaste::BatchHook &hook = {});

    std::unique_ptr<ScratchDatabase> m_source;
    std::unique_ptr<DatabaseBridge> m_bridge;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    QStringList m_status;
    int m_done = 0;
};

void tst_TableClipboard::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    m_source = std::make_unique<ScratchDatabase>(u"clipsrc"_s);
    QVERIFY(m_source->isValid());
    QVERIFY(ValueTable::create(*m_source));
    const QStringList statements = {
        u"CREATE TABLE `ge?n` (id INT PRIMARY KEY, a INT, b INT AS (a * 2) VIRTUAL, "
        "c VARCHAR(20) AS (CONCAT('x', a)) PERSISTENT)"_s,
        u"INSERT INTO `ge?n` (id, a) SELECT seq, seq FROM seq_1_to_250"_s,
        u"CREATE TABLE fk_parent (id INT PRIMARY KEY) ENGINE=InnoDB"_s,
        u"CREATE TABLE fk_child (id INT PRIMARY KEY, p INT, FOREIGN KEY (p) REFERENCES "
        "fk_parent (id)) ENGINE=InnoDB"_s,
        u"INSERT INTO fk_parent VALUES (1), (2)"_s,
        u"INSERT INTO fk_child VALUES (10, 1), (20, 2)"_s,
        u"CREATE VIEW v AS SELECT id FROM fk_parent"_s,
        u"CREATE TABLE t (id INT)"_s,
        u"INSERT INTO t VALUES (1), (2), (3)"_s,
        u"CREATE TABLE `o'hare` (id INT)"_s,
        u"CREATE TABLE `t%1` (id INT)"_s,
    };
    for (const QString &statement : statements)
        QVERIFY(m_source->exec(statement));
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
}

void tst_TableClipboard::init()
{
    m_window = std::make_unique<QWidget>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_status.clear();
    m_done = 0;
    setClipboard(QString());
    ClipboardFileStore::removeAllBut(QString());
}

void tst_TableClipboard::cleanup()
{
    m_prompts.reset();
    m_window.reset();
}

bool tst_TableClipboard::copy(const QString &database, const QList<QString> &tables)
{
    TableCopy *copy = TableCopy::start(m_window.get(), database, tables, m_bridge.get(),
                                       [this](const QString &message) { m_status << message; });
    QSignalSpy finished(copy, &TableCopy::finished);
    return finished.wait(kWaitMs);
}

QProgressDialog *tst_TableClipboard::shownProgress() const
{
    for (QProgressDialog *dialog : m_window->findChildren<QProgressDialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

bool tst_TableClipboard::paste(const QString &database, DatabaseBridge *bridge,
                               const TablePaste::BatchHook &hook)
{
    TablePaste *paste = TablePaste::start(
        m_window.get(), database, [bridge] { return bridge; }, [this] { ++m_done; },
        [this](const QString &message) { m_status << message; }, hook);
    if (!paste)
        return false;
    QSignalSpy finished(paste, &TablePaste::finished);
    return finished.wait(kWaitMs) && finished.first().first().toBool();
}

void tst_TableClipboard::roundTripKeepsEveryValue_data()
{
    QTest::addColumn<bool>("secondProfile");
    QTest::newRow("another_database") << false;
    QTest::newRow("through_a_second_connection_profile") << true;
}

// Every kind of value arrives as it was: NULL apart from '' and X'', every byte value, 4-byte
// UTF-8, the limits of the integer types, DECIMAL(65,30), zero dates, latin1 text, and names
// with backticks, quotes and backslashes; the server's own CHECKSUM TABLE agrees.
void tst_TableClipboard::roundTripKeepsEveryValue()
{
    QFETCH(bool, secondProfile);
    ScratchDatabase target(u"cliptgt"_s);
    DatabaseBridge second;
    DatabaseBridge *targetBridge = m_bridge.get();
    if (secondProfile) {
        ConnectionInfo profile = TestDatabase::connectionInfo(target.name());
        profile.displayName = u"second profile"_s;
        QVERIFY(second.connectSync(profile).ok());
        targetBridge = &second;
    }

    QVERIFY(copy(m_source->name(), {ValueTable::name(), ValueTable::latin1Name()}));
    QCOMPARE(m_status, QStringList{u"Copied 2 tables to clipboard."_s});
    QCOMPARE(m_prompts->log, QStringList());

    m_prompts->questionAnswers = {QMessageBox::Yes};
    QVERIFY(paste(target.name(), targetBridge));
    QCOMPARE(m_prompts->log,
             QStringList{u"question|Paste Tables|Are you sure you want to paste 2 tables into "
                         "database '%1'?"_s.arg(target.name())});
    QCOMPARE(m_status.last(), u"Pasted 2 tables."_s);
    QCOMPARE(m_done, 1);
    for (const QString &table : {ValueTable::name(), ValueTable::latin1Name()})
        QCOMPARE(ValueTable::compare(*m_bridge, m_source->name(), table, target.name(), table),
                 QString());
}

// Views are skipped, unreadable tables named; generated columns stay out of the rows and are
// computed again; tables referencing each other paste in any order, and the foreign-key checks
// of the user's own connection are not touched.
void tst_TableClipboard::copyNamesWhatItLeavesOut()
{
    QVERIFY(copy(m_source->name(), {u"ge?n"_s, u"v"_s, u"fk_child"_s, u"gone"_s, u"fk_parent"_s}));
    QCOMPARE(m_status, QStringList{u"Copied 3 tables to clipboard."_s});
    const QStringList warnings = m_prompts->entries(u"warning"_s);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(u"Copy Incomplete|Copied 3 of 5 tables. Not copied:\n\n"
                                         "v is a view; views are not copied.\ngone could not be "
                                         "read: "_s),
             qPrintable(warnings.first()));

    const QJsonArray tables =
        QJsonDocument::fromJson(clipboardText().toUtf8()).object().value(u"tables"_s).toArray();
    QCOMPARE(tables.first().toObject().value(u"columns"_s).toArray(),
             (QJsonArray{u"id"_s, u"a"_s}));

    ScratchDatabase target(u"cliptgt"_s);
    m_prompts->log.clear();
    m_prompts->questionAnswers = {QMessageBox::Yes};
    QVERIFY(paste(target.name(), m_bridge.get()));
    QCOMPARE(tablesOf(*m_bridge, target.name()),
             (QStringList{u"fk_child"_s, u"fk_parent"_s, u"ge?n"_s}));
    for (const QString &table : {u"fk_child"_s, u"fk_parent"_s})
        QCOMPARE(ValueTable::checksum(*m_bridge, target.name(), table),
                 ValueTable::checksum(*m_bridge, m_source->name(), table));
    // CHECKSUM TABLE is not stable for tables with virtual columns: the rows themselves.
    const auto rows = [this](const QString &database) {
        return m_bridge
            ->executeNativeQuerySync(u"SELECT * FROM %1.`ge?n` ORDER BY id"_s.arg(quoted(database)))
            .rows;
    };
    QCOMPARE(rows(target.name()).size(), 250);
    QCOMPARE(rows(target.name()), rows(m_source->name()));
    QCOMPARE(m_bridge->executeScalar(u"SELECT @@foreign_key_checks"_s).toInt(), 1);
}

void tst_TableClipboard::copyOfNothingIsAnError()
{
    setClipboard(u"kept"_s);
    QVERIFY(copy(m_source->name(), {u"gone"_s, u"v"_s}));
    const QStringList warnings = m_prompts->entries(u"warning"_s);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(u"Copy Error|Failed to copy any tables.\n\ngone could "
                                         "not be read: "_s),
             qPrintable(warnings.first()));
    QVERIFY(warnings.first().endsWith(u"v is a view; views are not copied."_s));
    QCOMPARE(clipboardText(), u"kept"_s);
    QCOMPARE(m_status, QStringList());
    QVERIFY(QDir(ClipboardFileStore::folder()).isEmpty());

    QVERIFY(!TableCopy::start(m_window.get(), m_source->name(), {}, m_bridge.get(), {}));
}

// From 50 MiB on the document stays in its private file, which the clipboard names; the file
// of an earlier large copy goes.
void tst_TableClipboard::largeCopyStaysInItsFile()
{
    QVERIFY(m_source->exec(u"CREATE TABLE wide (id INT PRIMARY KEY, body TEXT)"_s));
    QVERIFY(
        m_source->exec(u"INSERT INTO wide SELECT seq, REPEAT('x', 1000) FROM seq_1_to_53000"_s));
    const QString earlier = storeFile("{}");
    QVERIFY(!earlier.isEmpty());

    QVERIFY(copy(m_source->name(), {u"wide"_s}));
    QVERIFY(m_source->exec(u"DROP TABLE wide"_s));
    const QString text = clipboardText();
    QVERIFY2(text.startsWith(u"VADREL_FILE:"_s), qPrintable(m_status.join(u'\n')));
    const QString path = text.mid(12);
    QVERIFY(ClipboardFileStore::isStoreFile(path));
    QVERIFY(QFileInfo(path).size() >= 52428800);
    QVERIFY(!QFile::exists(earlier));
    QVERIFY(TableClipboard::hasValidClipboardData());
    QCOMPARE(m_status.size(), 1);
    QVERIFY2(m_status.first().startsWith(u"Copied 1 tables (using temp file due to size: "_s),
             qPrintable(m_status.first()));
    const QStringList information = m_prompts->entries(u"information"_s);
    QCOMPARE(information.size(), 1);
    QVERIFY2(information.first().startsWith(u"Copy Complete|Copied 1 tables.\n\nData size: "_s) &&
                 information.first().endsWith(
                     u" MB\nUsing temporary file due to clipboard size limit."_s),
             qPrintable(information.first()));
}

void tst_TableClipboard::validClipboardData_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file"); // "store", "deleted" or "foreign": appended to the text
    QTest::addColumn<bool>("valid");

    const QString document = QString::fromUtf8(documentOf(u"t"_s, u"CREATE TABLE `t` (a int)"_s));
    const QString prefix = u"VADREL_FILE:"_s;
    QTest::newRow("empty") << QString() << QString() << false;
    QTest::newRow("plain_text") << u"orders"_s << QString() << false;
    QTest::newRow("json_array") << u"[1]"_s << QString() << false;
    QTest::newRow("other_type") << u"{\"type\": \"x\"}"_s << QString() << false;
    QTest::newRow("empty_table_list")
        << u"{\"type\": \"vadrel_tables\", \"tables\": []}"_s << QString() << true;
    QTest::newRow("document") << document << QString() << true;
    QTest::newRow("store_file") << prefix << u"store"_s << true;
    QTest::newRow("deleted_store_file") << prefix << u"deleted"_s << false;
    QTest::newRow("file_of_someone_else") << prefix << u"foreign"_s << false;
    QTest::newRow("prefix_is_case_sensitive") << u"vadrel_file:"_s << u"store"_s << false;
}

void tst_TableClipboard::validClipboardData()
{
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(bool, valid);
    const QByteArray document = documentOf(u"t"_s, u"CREATE TABLE `t` (a int)"_s);
    QTemporaryFile foreign;
    if (file == "foreign"_L1) {
        QVERIFY(foreign.open());
        foreign.write(document);
        foreign.flush();
        text += foreign.fileName();
    } else if (!file.isEmpty()) {
        const QString path = storeFile(document);
        QVERIFY(!path.isEmpty());
        if (file == "deleted"_L1)
            QFile::remove(path);
        text += path;
    }
    setClipboard(text);
    QCOMPARE(TableClipboard::hasValidClipboardData(), valid);
}

// A document in a file of the store pastes as it would from the clipboard, and the file goes
// once the paste has committed.
void tst_TableClipboard::pasteFromTheStoreFile()
{
    QVERIFY(copy(m_source->name(), {u"t"_s}));
    const QString path = storeFile(clipboardText().toUtf8());
    QVERIFY(!path.isEmpty());
    // Owner, group and others: the user's own bits repeat the owner's.
    const QFile::Permissions mask = ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    QCOMPARE(QFile::permissions(path) & mask, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QFile::permissions(ClipboardFileStore::folder()) & mask,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setClipboard(u"VADREL_FILE:"_s + path);

    ScratchDatabase target(u"cliptgt"_s);
    m_prompts->textAnswers = {u"t"_s};
    QVERIFY(paste(target.name(), m_bridge.get()));
    QCOMPARE(ValueTable::checksum(*m_bridge, target.name(), u"t"_s),
             ValueTable::checksum(*m_bridge, m_source->name(), u"t"_s));
    QVERIFY(!QFile::exists(path));

    QVERIFY(!paste(target.name(), m_bridge.get()));
    QCOMPARE(m_prompts->entries(u"warning"_s),
             QStringList{u"Paste Error|Temporary clipboard file not found. Data may have been "
                         "cleared."_s});
}

void tst_TableClipboard::storeFileOfManyPieces_data()
{
    QTest::addColumn<bool>("broken");
    QTest::newRow("whole") << false;
    QTest::newRow("broken_near_its_end") << true;
}

// A file is read in pieces, not whole: a document of many pieces pastes every value, with
// strings and escapes cut where the pieces meet; one broken after its last row is refused
// before anything reaches the server.
void tst_TableClipboard::storeFileOfManyPieces()
{
    QFETCH(bool, broken);
    QVERIFY(m_source->exec(u"DROP TABLE IF EXISTS pieces"_s));
    QVERIFY(m_source->exec(u"CREATE TABLE pieces (id INT PRIMARY KEY, body TEXT)"_s));
    QVERIFY(m_source->exec(u"INSERT INTO pieces SELECT seq, CONCAT(seq, REPEAT('é\"\\\\\t', "
                           "40)) FROM seq_1_to_5000"_s));
    const bool copied = copy(m_source->name(), {u"pieces"_s, u"t"_s});
    QByteArray document = clipboardText().toUtf8();
    if (broken)
        document.chop(1);
    QVERIFY(copied && document.size() > 1024 * 1024);
    const QString path = storeFile(document);
    QVERIFY(!path.isEmpty());
    setClipboard(u"VADREL_FILE:"_s + path);

    ScratchDatabase target(u"cliptgt"_s);
    m_prompts->questionAnswers = {QMessageBox::Yes};
    if (broken) {
        // The document is checked off the GUI thread: the paste is under way, and nothing has
        // been said yet, when start returns; the refusal comes after the check.
        TablePaste *paste = TablePaste::start(
            m_window.get(), target.name(), [this] { return m_bridge.get(); }, [this] { ++m_done; },
            [this](const QString &message) { m_status << message; });
        QVERIFY(paste);
        QCOMPARE(m_prompts->log, QStringList());
        QSignalSpy finished(paste, &TablePaste::finished);
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(m_prompts->log, QStringList{u"warning|Paste Error|Clipboard does not contain "
                                             "valid table data (JSON)."_s});
        QCOMPARE(tablesOf(*m_bridge, target.name()), QStringList());
        QVERIFY(m_source->exec(u"DROP TABLE pieces"_s));
        return;
    }
    QVERIFY(paste(target.name(), m_bridge.get()));
    for (const QString &table : {u"pieces"_s, u"t"_s})
        QCOMPARE(ValueTable::checksum(*m_bridge, target.name(), table),
                 ValueTable::checksum(*m_bridge, m_source->name(), table));
    QVERIFY(m_source->exec(u"DROP TABLE pieces"_s));
}

void tst_TableClipboard::outsideInputIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString foreignFile = u"warning|Paste Error|The clipboard names a file that was not "
                                "written by a copy of this program. It was not read."_s;
    QTest::newRow("statements_after_a_column_list")
        << u"create_sql"_s
        << u"critical|Paste Error|Invalid CREATE TABLE statement for t: it is not a CREATE "
           "TABLE statement."_s;
    QTest::newRow("second_table_bad") << u"second"_s
                                      << u"critical|Paste Error|Invalid CREATE TABLE statement "
                                         "for u: it holds more than one statement."_s;
    QTest::newRow("file_elsewhere") << u"foreign"_s << foreignFile;
    QTest::newRow("link_in_the_store_folder") << u"link"_s << foreignFile;
}

// The clipboard is outside input: a document that would run more than one CREATE TABLE, or a
// file reference that is not a file of our own store, is refused before anything is sent.
void tst_TableClipboard::outsideInputIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    ScratchDatabase target(u"cliptgt"_s);
    ScratchDatabase victim(u"victim"_s);
    const QByteArray malicious =
        documentOf(u"t"_s, u"(id INT); DROP DATABASE %1; #"_s.arg(victim.quotedName()));
    const QByteArray harmless = documentOf(u"t"_s, u"CREATE TABLE `t` (a int)"_s);
    QTemporaryFile elsewhere;
    QVERIFY(elsewhere.open());
    elsewhere.write(harmless);
    elsewhere.flush();
    const QString link = QDir(ClipboardFileStore::folder())
                             .filePath(u"clipboard-0123456789abcdef0123456789abcdef.json"_s);
    QFile::remove(link);

    if (kind == "create_sql"_L1) {
        setClipboard(QString::fromUtf8(malicious));
    } else if (kind == "second"_L1) {
        QJsonObject document = QJsonDocument::fromJson(harmless).object();
        QJsonArray tables = document.value(u"tables"_s).toArray();
        tables.append(QJsonObject{
            {u"table_name"_s, u"u"_s},
            {u"create_sql"_s,
             u"CREATE TABLE `u` (a int); DROP DATABASE %1"_s.arg(victim.quotedName())}});
        document.insert(u"tables"_s, tables);
        setClipboard(QString::fromUtf8(QJsonDocument(document).toJson()));
    } else if (kind == "foreign"_L1) {
        setClipboard(u"VADREL_FILE:"_s + elsewhere.fileName());
    } else {
        QVERIFY(QFile::link(elsewhere.fileName(), link));
        setClipboard(u"VADREL_FILE:"_s + link);
    }
    m_prompts->fallbackQuestionAnswer = QMessageBox::Yes;
    m_prompts->textAnswers = {u"t"_s};

    QVERIFY(!paste(target.name(), m_bridge.get()));
    QFile::remove(link);
    QCOMPARE(m_prompts->log, QStringList{message});
    QCOMPARE(tablesOf(*m_bridge, target.name()), QStringList());
    QVERIFY(m_bridge
                ->executeScalar(u"SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE "
                                "SCHEMA_NAME = '%1'"_s.arg(victim.name()))
                .toInt() == 1);
    QCOMPARE(m_done, 0);
}

// Taken names move on to name_copy, name_copy_1, ...; the check quotes its literal, so a name
// with a quote is found taken as well. One table is named by the user, starting from the free
// name; several are confirmed and named on their own.
void tst_TableClipboard::freeNamesAndTheOneTablePrompt()
{
    ScratchDatabase target(u"cliptgt"_s);
    for (const QString &name : {u"t"_s, u"t_copy"_s, u"t_copy_1"_s, u"o'hare"_s})
        QVERIFY(target.exec(u"CREATE TABLE %1 (id INT)"_s.arg(quoted(name))));

    QVERIFY(copy(m_source->name(), {u"t"_s}));
    m_prompts->textAnswers = {u"t_copy_2"_s};
    QVERIFY(paste(target.name(), m_bridge.get()));
    QCOMPARE(m_prompts->log, QStringList{u"getText|Paste Table|Paste table 't' (3 rows) as:"_s});
    QCOMPARE(m_prompts->textDefaults, QStringList{u"t_copy_2"_s});
    QCOMPARE(m_status.last(), u"Pasted 1 tables."_s);

    QVERIFY(copy(m_source->name(), {u"t"_s, u"o'hare"_s}));
    m_prompts->questionAnswers = {QMessageBox::Yes};
    QVERIFY(paste(target.name(), m_bridge.get()));
    QCOMPARE(tablesOf(*m_bridge, target.name()),
             (QStringList{u"o'hare"_s, u"o'hare_copy"_s, u"t"_s, u"t_copy"_s, u"t_copy_1"_s,
                          u"t_copy_2"_s, u"t_copy_3"_s}));
    QCOMPARE(m_bridge->executeScalar(u"SELECT COUNT(*) FROM %1.t_copy_3"_s.arg(target.quotedName()))
                 .toInt(),
             3);
    QCOMPARE(m_done, 2);
}

void tst_TableClipboard::declinedPasteSendsNothing()
{
    ScratchDatabase target(u"cliptgt"_s);
    QVERIFY(copy(m_source->name(), {u"t"_s, u"o'hare"_s}));
    m_prompts->questionAnswers = {QMessageBox::No};
    QVERIFY(!paste(target.name(), m_bridge.get()));

    // A name that looks like a placeholder is shown as it is.
    QVERIFY(copy(m_source->name(), {u"t%1"_s}));
    m_prompts->textAnswers = {std::nullopt};
    QVERIFY(!paste(target.name(), m_bridge.get()));
    QCOMPARE(m_prompts->entries(u"getText"_s),
             QStringList{u"Paste Table|Paste table 't%1' (0 rows) as:"_s});
    QCOMPARE(m_prompts->entries(u"critical"_s), QStringList{u"Paste Error|Paste cancelled."_s});
    QCOMPARE(tablesOf(*m_bridge, target.name()), QStringList());
    QCOMPARE(m_done, 0);

    setClipboard(QString());
    QVERIFY(!paste(target.name(), m_bridge.get()));
    setClipboard(u"{\"type\": \"vadrel_tables\", \"tables\": []}"_s);
    QVERIFY(!paste(target.name(), m_bridge.get()));
    QCOMPARE(m_prompts->log.size(), 3);
}

namespace {

bool progressShown(const QWidget *window)
{
    const QList<QProgressDialog *> dialogs = window->findChildren<QProgressDialog *>();
    return std::any_of(dialogs.begin(), dialogs.end(),
                       [](const QProgressDialog *dialog) { return dialog->isVisible(); });
}

// Prompts that note, for every box they show, whether a progress window stands behind it.
class ProgressNotingPrompts final : public ScriptedPrompts
{
public:
    explicit ProgressNotingPrompts(const QWidget *window)
        : m_window(window)
    {}

    QStringList asked; // the kind of every box, " over progress" added where one was up

    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        note(u"warning"_s);
        ScriptedPrompts::warning(parent, title, text);
    }
    void critical(QWidget *parent, const QString &title, const QString &text) override
    {
        note(u"critical"_s);
        ScriptedPrompts::critical(parent, title, text);
    }
    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        note(u"question"_s);
        return ScriptedPrompts::question(parent, title, text, buttons, defaultButton);
    }
    std::optional<QString> getText(QWidget *parent, const QString &title, const QString &label,
                                   const QString &text, QLineEdit::EchoMode echo) override
    {
        note(u"getText"_s);
        return ScriptedPrompts::getText(parent, title, label, text, echo);
    }

private:
    void note(const QString &kind)
    {
        asked << (progressShown(m_window) ? kind + u" over progress"_s : kind);
    }

    const QWidget *m_window;
};

} // namespace

void tst_TableClipboard::progressShowsOnlyAfterTheAnswers_data()
{
    QTest::addColumn<QList<QString>>("tables"); // copied; none: `clipboard` is pasted
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<bool>("cancelCheck");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("pasted");

    const QList<QString> two = {u"t"_s, u"o'hare"_s};
    const std::optional<QString> none;
    const QString refused = QString::fromUtf8(documentOf(u"t"_s, u"(id INT); DROP TABLE t; #"_s));
    QTest::newRow("not_a_document") << QList<QString>() << u"{\"type\": "_s << false << none
                                    << false << QStringList{u"warning"_s} << false;
    QTest::newRow("statement_refused") << QList<QString>() << refused << false << none << false
                                       << QStringList{u"critical"_s} << false;
    QTest::newRow("several_declined")
        << two << QString() << false << none << false << QStringList{u"question"_s} << false;
    QTest::newRow("several_confirmed")
        << two << QString() << true << none << false << QStringList{u"question"_s} << true;
    // The one table is named with the progress window up, showing that table.
    QTest::newRow("one_named") << QList<QString>{u"t"_s} << QString() << false
                               << std::optional<QString>(u"t"_s) << false
                               << QStringList{u"getText over progress"_s} << true;
    QTest::newRow("one_not_named")
        << QList<QString>{u"t"_s} << QString() << false << none << false
        << QStringList{u"getText over progress"_s, u"critical"_s} << false;
    QTest::newRow("check_cancelled")
        << two << QString() << true << none << true << QStringList() << false;
}

// Nothing shows progress while the user is told why a paste cannot run or asked whether it
// should: the progress window comes up once the answers are in, and stands while the job runs.
// Cancelling the check of the document ends the paste without a word.
void tst_TableClipboard::progressShowsOnlyAfterTheAnswers()
{
    QFETCH(QList<QString>, tables);
    QFETCH(QString, clipboard);
    QFETCH(bool, confirm);
    QFETCH(std::optional<QString>, name);
    QFETCH(bool, cancelCheck);
    QFETCH(QStringList, asked);
    QFETCH(bool, pasted);
    ScratchDatabase target(u"cliptgt"_s);
    if (tables.isEmpty())
        setClipboard(clipboard);
    else
        QVERIFY(copy(m_source->name(), tables));

    ProgressNotingPrompts prompts(m_window.get());
    prompts.questionAnswers = {confirm ? QMessageBox::Yes : QMessageBox::No};
    prompts.textAnswers = {name};
    QWidget *window = m_window.get();
    std::atomic_bool shownWhilePasting = false;
    const auto hook = [&](int, qint64, DatabaseBridge *) {
        QMetaObject::invokeMethod(
            window, [&] { shownWhilePasting = progressShown(window); },
            Qt::BlockingQueuedConnection);
    };
    TablePaste *paste = TablePaste::start(
        window, target.name(), [this] { return m_bridge.get(); }, [this] { ++m_done; },
        [this](const QString &message) { m_status << message; }, hook);
    QVERIFY(paste);
    if (cancelCheck) {
        // The paste's own window (the copy's may linger, hidden, until deleted).
        QProgressDialog *checking = nullptr;
        for (QProgressDialog *dialog : window->findChildren<QProgressDialog *>()) {
            if (dialog->labelText() == u"Pasting tables..."_s)
                checking = dialog;
        }
        QVERIFY(checking);
        emit checking->canceled();
    }
    QSignalSpy finished(paste, &TablePaste::finished);
    QVERIFY(finished.wait(kWaitMs));

    QCOMPARE(prompts.asked, asked);
    QCOMPARE(finished.first().first().toBool(), pasted);
    QCOMPARE(shownWhilePasting.load(), pasted);
    QCOMPARE(tablesOf(*m_bridge, target.name()).size(), pasted ? tables.size() : 0);
}

void tst_TableClipboard::failureInTheLastTableLeavesNothing_data()
{
    QTest::addColumn<bool>("kill");
    QTest::newRow("cancelled") << false;
    QTest::newRow("connection_killed") << true;
}

// A paste stopped in the rows of its last table drops every table it created, the first one
// too, and says so; it never reports success.
void tst_TableClipboard::failureInTheLastTableLeavesNothing()
{
    QFETCH(bool, kill);
    ScratchDatabase target(u"cliptgt"_s);
    QVERIFY(copy(m_source->name(), {u"t"_s, u"ge?n"_s}));

    DatabaseBridge killer;
    QVERIFY(TestDatabase::connect(killer));
    QSemaphore cancelled;
    QString killError; // checked here: the hook runs on the job's thread
    QWidget *window = m_window.get();
    const auto hook = [&](int tableIndex, qint64 rowsSent, DatabaseBridge *connection) {
        if (tableIndex != 1 || rowsSent != 100)
            return;
        if (kill) {
            if (!TestDatabase::endSession(killer, connection->serverConnectionId()))
                killError = u"the session was not ended"_s;
            return;
        }
        // The user presses Cancel while the job waits here.
        QMetaObject::invokeMethod(
            window,
            [window, &cancelled] {
                window->findChild<QProgressDialog *>()->findChild<QPushButton *>()->click();
                cancelled.release();
            },
            Qt::QueuedConnection);
        cancelled.tryAcquire(1, kWaitMs);
    };
    m_prompts->questionAnswers = {QMessageBox::Yes};
    QVERIFY(!paste(target.name(), m_bridge.get(), hook));
    QVERIFY2(killError.isEmpty(), qPrintable(killError));

    const QStringList critical = m_prompts->entries(u"critical"_s);
    QCOMPARE(critical.size(), 1);
    const QString leftovers = u"\n\nNothing was left behind: the tables this paste had created in "
                              "'%1' were dropped again."_s.arg(target.name());
    if (kill)
        QVERIFY2(critical.first().startsWith(u"Paste Error|Failed to insert into ge?n: "_s) &&
                     critical.first().endsWith(leftovers),
                 qPrintable(critical.first()));
    else
        QCOMPARE(critical.first(), u"Paste Error|Operation cancelled."_s + leftovers);
    QCOMPARE(tablesOf(*m_bridge, target.name()), QStringList());
    QCOMPARE(m_done, 0);
    QVERIFY(!m_status.contains(u"Pasted 2 tables."_s));
}

namespace {

// Prompts that close the connection while the user is being asked.
class ClosingPrompts final : public ScriptedPrompts
{
public:
    std::function<void()> whileAsked;

    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        whileAsked();
        return ScriptedPrompts::question(parent, title, text, buttons, defaultButton);
    }
    std::optional<QString> getText(QWidget *parent, const QString &title, const QString &label,
                                   const QString &text, QLineEdit::EchoMode echo) override
    {
        whileAsked();
        return ScriptedPrompts::getText(parent, title, label, text, echo);
    }
};

} // namespace

void tst_TableClipboard::connectionClosedDuringAQuestion_data()
{
    QTest::addColumn<QList<QString>>("tables");
    QTest::newRow("several_tables_confirmed") << QList<QString>{u"t"_s, u"o'hare"_s};
    QTest::newRow("one_table_named") << QList<QString>{u"t"_s};
}

// The target connection closes (its bridge is deleted) while the user confirms the tables or
// names the one table: the paste looks the connection up afterwards and pastes nothing.
void tst_TableClipboard::connectionClosedDuringAQuestion()
{
    QFETCH(QList<QString>, tables);
    ScratchDatabase target(u"cliptgt"_s);
    QVERIFY(copy(m_source->name(), tables));
    auto closing = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*closing));
    ClosingPrompts prompts;
    prompts.questionAnswers = {QMessageBox::Yes};
    prompts.textAnswers = {u"pasted"_s};
    prompts.whileAsked = [&closing] {
        closing.reset();
    };

    TablePaste *paste = TablePaste::start(
        m_window.get(), target.name(), [&closing] { return closing.get(); }, [this] { ++m_done; },
        [this](const QString &message) { m_status << message; });
    if (paste) {
        QSignalSpy finished(paste, &TablePaste::finished);
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.first().first().toBool(), false);
    }
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(tablesOf(*m_bridge, target.name()), QStringList());
    QCOMPARE(m_done, 0);
    QCOMPARE(prompts.entries(u"critical"_s), QStringList());
}

// The copy's connection killed while its SELECT waits for the table: the copy fails with the
// server's text and leaves the clipboard alone. It does not read the rows again on a new session,
// which would lack the copy's settings (TIMESTAMPs read in UTC).
void tst_TableClipboard::copyAsksBeforeStopping_data()
{
    addStopGestureRows();
}

// The copy's window asks before Escape or its close control stop the copy, its Cancel does not;
// the copy waits for a thread of the held job runner meanwhile.
void tst_TableClipboard::copyAsksBeforeStopping()
{
    QFETCH(StopGesture, gesture);
    QFETCH(bool, stops);
    JobRunnerBlockade blockade;
    TableCopy *copy = TableCopy::start(m_window.get(), m_source->name(), {u"t"_s}, m_bridge.get(),
                                       [this](const QString &message) { m_status << message; });
    QProgressDialog *window = shownProgress();
    QVERIFY(window);
    QSignalSpy finished(copy, &TableCopy::finished);
    checkStopGesture(gesture, stops, window, copy->findChild<JobHandle *>(),
                     window->findChild<QPushButton *>());
    if (QTest::currentTestFailed())
        return;
    if (stops) {
        QVERIFY(finished.size() == 1 || finished.wait(kWaitMs));
        QCOMPARE(m_status, QStringList{u"Copy cancelled."_s});
    } else {
        QVERIFY(m_status.isEmpty());
    }
    QCOMPARE(clipboardText(), QString());
    m_window.reset(); // the copy ends with it, before the held runner is let go
}

void tst_TableClipboard::pasteAsksBeforeStopping_data()
{
    // The window of the document's check, or of the paste itself.
    addStopGestureRows({u"check"_s, u"paste"_s});
}

// Both windows of a paste ask before Escape or their close control stop it, their Cancel does
// not: the one of the document's check, and the one of the paste itself. Its job waits for a
// thread of the held job runner meanwhile.
void tst_TableClipboard::pasteAsksBeforeStopping()
{
    QFETCH(QString, window);
    QFETCH(StopGesture, gesture);
    QFETCH(bool, stops);
    ScratchDatabase target(u"cliptgt"_s);
    QVERIFY(copy(m_source->name(), {u"t"_s, u"o'hare"_s}));
    std::optional<JobRunnerBlockade> blockade;
    if (window == u"check"_s)
        blockade.emplace();
    else
        m_prompts->whileAsking = [&blockade] {
            blockade.emplace();
        }; // "paste 2 tables?"
    m_prompts->questionAnswers = {QMessageBox::Yes};
    TablePaste *paste = TablePaste::start(
        m_window.get(), target.name(), [this] { return m_bridge.get(); }, [this] { ++m_done; },
        [this](const QString &message) { m_status << message; });
    QVERIFY(paste);
    QSignalSpy finished(paste, &TablePaste::finished);
    // The check's window comes after a moment; the paste's once the question is answered.
    QTRY_VERIFY_WITH_TIMEOUT(blockade && shownProgress(), kWaitMs);
    JobHandle *job = nullptr;
    for (JobHandle *each : paste->findChildren<JobHandle *>()) {
        if (each->isRunning())
            job = each;
    }
    checkStopGesture(gesture, stops, shownProgress(), job,
                     shownProgress()->findChild<QPushButton *>());
    if (QTest::currentTestFailed())
        return;
    if (stops) {
        QVERIFY(finished.size() == 1 || finished.wait(kWaitMs));
        QCOMPARE(finished.first().first().toBool(), false);
    } else {
        QVERIFY(finished.isEmpty());
    }
    QCOMPARE(tablesOf(*m_bridge, target.name()), QStringList());
    m_window.reset(); // the paste ends with it, before the held runner is let go
}

void tst_TableClipboard::lostConnectionFailsTheCopy()
{
    setClipboard(u"kept"_s);
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_source->name()));
    QVERIFY(locker.executeScriptSync(u"LOCK TABLES t WRITE"_s, false));
    TableCopy *copy =
        TableCopy::start(m_window.get(), m_source->name(), {u"t"_s, u"o'hare"_s}, m_bridge.get(),
                         [this](const QString &message) { m_status << message; });
    QSignalSpy finished(copy, &TableCopy::finished);
    const QString waiting =
        u"SELECT ID FROM information_schema.PROCESSLIST WHERE STATE LIKE "
        "'%metadata lock%' AND INFO LIKE 'SELECT %%1`.`t`'"_s.arg(m_source->name());
    qulonglong session = 0;
    QVERIFY(QTest::qWaitFor(
        [&] { return (session = locker.executeScalar(waiting).toULongLong()) != 0; }, kWaitMs));
    QVERIFY(TestDatabase::endSession(locker, session));
    QVERIFY(locker.executeScriptSync(u"UNLOCK TABLES"_s, false));
    QVERIFY(finished.wait(kWaitMs));

    const QStringList warnings = m_prompts->entries(u"warning"_s);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(
                 u"Copy Error|Failed to copy any tables.\n\nt could not be read: "_s) &&
                 (warnings.first().contains(u"killed"_s, Qt::CaseInsensitive) ||
                  warnings.first().contains(u"Lost connection"_s)),
             qPrintable(warnings.first()));
    QCOMPARE(clipboardText(), u"kept"_s);
    QCOMPARE(m_status, QStringList());
}

// Foreign-key names are unique in a database: a table pasted into its own database, twice, gets
// names of its own for its foreign keys, which still reference the original parent.
void tst_TableClipboard::foreignKeysPasteIntoTheirOwnDatabase()
{
    QVERIFY(copy(m_source->name(), {u"fk_child"_s}));
    for (const QString &name : {u"fk_child_copy"_s, u"fk_child_copy_1"_s}) {
        m_prompts->textAnswers = {name};
        QVERIFY2(paste(m_source->name(), m_bridge.get()), qPrintable(m_prompts->log.join(u'\n')));
        QCOMPARE(ValueTable::checksum(*m_bridge, m_source->name(), name),
                 ValueTable::checksum(*m_bridge, m_source->name(), u"fk_child"_s));
    }
    QCOMPARE(m_prompts->entries(u"critical"_s), QStringList());
    const QueryResult keys = m_bridge->executeNativeQuerySync(
        u"SELECT TABLE_NAME, CONSTRAINT_NAME, REFERENCED_TABLE_NAME FROM "
        "information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = '%1' AND "
        "TABLE_NAME LIKE 'fk\\_child%' ORDER BY TABLE_NAME"_s.arg(m_source->name()));
    QCOMPARE(keys.error, QString());
    QCOMPARE(keys.rows.size(), 3);
    QCOMPARE(keys.rows[1].value(1).toString(), keys.rows[0].value(1).toString() + u"_copy"_s);
    QCOMPARE(keys.rows[2].value(1).toString(), keys.rows[0].value(1).toString() + u"_copy_1"_s);
    for (const QList<QVariant> &key : keys.rows)
        QCOMPARE(key.value(2).toString(), u"fk_parent"_s);
    // The pasted keys hold: a child without its parent is refused.
    QVERIFY(!m_bridge->executeUpdateSync(
        u"INSERT INTO %1.fk_child_copy VALUES (30, 99)"_s.arg(quoted(m_source->name())), {}));
    QVERIFY(m_source->exec(u"DROP TABLE fk_child_copy, fk_child_copy_1"_s));
}

void tst_TableClipboard::pastedKeysFollowPastedTables_data()
{
    QTest::addColumn<QList<QString>>("tables"); // copied, in this order
    QTest::addColumn<QString>("name");          // the answer to the one table's name prompt
    QTest::addColumn<bool>("intoSource");       // else into an empty database
    QTest::addColumn<QStringList>("keys");      // of the target database afterwards

    const QStringList source = {u"cats.parent_id -> cats"_s, u"orders.customer_id -> customers"_s};
    const auto with = [&source](const QStringList &pasted) {
        QStringList keys = source + pasted;
        keys.sort();
        return keys;
    };
    QTest::newRow("self_referencing") << QList<QString>{u"cats"_s} << u"cats_copy"_s << true
                                      << with({u"cats_copy.parent_id -> cats_copy"_s});
    QTest::newRow("one_table_named_by_the_user")
        << QList<QString>{u"cats"_s} << u"felines"_s << true
        << with({u"felines.parent_id -> felines"_s});
    QTest::newRow("referenced_table_first")
        << QList<QString>{u"customers"_s, u"orders"_s} << QString() << true
        << with({u"orders_copy.customer_id -> customers_copy"_s});
    QTest::newRow("referencing_table_first")
        << QList<QString>{u"orders"_s, u"customers"_s} << QString() << true
        << with({u"orders_copy.customer_id -> customers_copy"_s});
    // The copy of orders still references the original customers, which the paste left out.
    QTest::newRow("self_referencing_and_a_table_outside")
        << QList<QString>{u"orders"_s, u"cats"_s} << QString() << true
        << with({u"cats_copy.parent_id -> cats_copy"_s, u"orders_copy.customer_id -> customers"_s});
    QTest::newRow("reference_outside_the_paste")
        << QList<QString>{u"orders"_s} << u"orders_copy"_s << true
        << with({u"orders_copy.customer_id -> customers"_s});
    QTest::newRow("into_an_empty_database")
        << QList<QString>{u"orders"_s, u"customers"_s, u"cats"_s} << QString() << false << source;
}

// A paste that renames tables points the foreign keys between the pasted tables at the new
// names: deleting rows of an original no longer cascades into its copy, and a copy takes a row
// whose parent is only in the copy. References to tables left out of the paste stay, and a
// paste into an empty database writes the tables as they were.
void tst_TableClipboard::pastedKeysFollowPastedTables()
{
    QFETCH(QList<QString>, tables);
    QFETCH(QString, name);
    QFETCH(bool, intoSource);
    QFETCH(QStringList, keys);
    ScratchDatabase source(u"clipfk"_s);
    QVERIFY(source.exec(
        u"CREATE TABLE cats (id INT PRIMARY KEY, parent_id INT, FOREIGN KEY (parent_id) "
        "REFERENCES cats (id) ON DELETE CASCADE) ENGINE=InnoDB;"
        "CREATE TABLE customers (id INT PRIMARY KEY) ENGINE=InnoDB;"
        "CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, FOREIGN KEY (customer_id) "
        "REFERENCES customers (id) ON DELETE CASCADE) ENGINE=InnoDB;"
        "INSERT INTO cats VALUES (1, NULL), (2, 1), (3, 2);"
        "INSERT INTO customers VALUES (1), (2);"
        "INSERT INTO orders VALUES (10, 1), (20, 2), (30, 1)"_s));
    std::optional<ScratchDatabase> empty;
    if (!intoSource)
        empty.emplace(u"cliptgt"_s);
    const QString target = intoSource ? source.name() : empty->name();
    const QStringList before = tablesOf(*m_bridge, target);

    QVERIFY(copy(source.name(), tables));
    m_prompts->questionAnswers = {QMessageBox::Yes};
    m_prompts->textAnswers = {name};
    QVERIFY2(paste(target, m_bridge.get()), qPrintable(m_prompts->log.join(u'\n')));
    QCOMPARE(foreignKeysOf(*m_bridge, target), keys);
    QStringList pasted = tablesOf(*m_bridge, target);
    for (const QString &table : before)
        pasted.removeOne(table);
    QCOMPARE(pasted.size(), tables.size());
    const auto show = [this](const QString &database, const QString &table) {
        return m_bridge->executeNativeQuerySync(u"SHOW CREATE TABLE "_s + quoted(database) + u'.' +
                                                quoted(table));
    };
    if (!intoSource) {
        for (const QString &table : tables)
            QCOMPARE(show(target, table).rows, show(source.name(), table).rows);
    }

    const auto count = [this, &target](const QString &table) {
        return m_bridge
            ->executeScalar(u"SELECT COUNT(*) FROM "_s + quoted(target) + u'.' + quoted(table))
            .toInt();
    };
    QList<int> counts;
    for (const QString &table : pasted)
        counts.append(count(table));
    QCOMPARE(m_bridge->executeScalar(u"SELECT @@foreign_key_checks"_s).toInt(), 1);
    for (const QString &table : tables)
        QVERIFY(source.exec(u"DELETE FROM "_s + quoted(table)));
    for (qsizetype i = 0; i < pasted.size(); ++i)
        QCOMPARE(count(pasted[i]), counts[i]);

    // A parent and its child inserted only in the copies, foreign-key checks on.
    for (const QString &key : foreignKeysOf(*m_bridge, target)) {
        const QString table = key.section(u'.', 0, 0);
        const QString column = key.section(u'.', 1).section(u" -> "_s, 0, 0);
        const QString parent = key.section(u" -> "_s, 1);
        if (!pasted.contains(table) || !pasted.contains(parent))
            continue;
        const QString in = quoted(target) + u'.';
        QVERIFY(m_bridge->executeUpdateSync(
            u"INSERT IGNORE INTO "_s + in + quoted(parent) + u" (id) VALUES (100)"_s, {}));
        QVERIFY2(m_bridge->executeUpdateSync(u"INSERT INTO "_s + in + quoted(table) + u" (id, "_s +
                                                 quoted(column) + u") VALUES (101, 100)"_s,
                                             {}),
                 qPrintable(m_bridge->lastError()));
    }
}

// A name chosen for an earlier table of the paste is taken for the later ones, and a table
// that references the earlier one follows it there.
void tst_TableClipboard::namesChosenForEarlierTablesAreTaken()
{
    ScratchDatabase target(u"cliptgt"_s);
    QVERIFY(target.exec(u"CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"_s));
    const QJsonObject t{{u"table_name"_s, u"t"_s},
                        {u"create_sql"_s, u"CREATE TABLE `t` (`id` int PRIMARY KEY)"_s},
                        {u"data"_s, QJsonArray{QJsonArray{1}}}};
    const QJsonObject tCopy{{u"table_name"_s, u"t_copy"_s},
                            {u"create_sql"_s,
                             u"CREATE TABLE `t_copy` (`id` int PRIMARY KEY, `t_id` int, FOREIGN "
                             "KEY (`t_id`) REFERENCES `t` (`id`)) ENGINE=InnoDB"_s},
                            {u"data"_s, QJsonArray{QJsonArray{5, 1}}}};
    setClipboard(QString::fromUtf8(QJsonDocument(QJsonObject{{u"type"_s, u"vadrel_tables"_s},
                                                             {u"tables"_s, QJsonArray{t, tCopy}}})
                                       .toJson()));
    m_prompts->questionAnswers = {QMessageBox::Yes};
    QVERIFY2(paste(target.name(), m_bridge.get()), qPrintable(m_prompts->log.join(u'\n')));
    QCOMPARE(tablesOf(*m_bridge, target.name()),
             (QStringList{u"t"_s, u"t_copy"_s, u"t_copy_copy"_s}));
    QCOMPARE(foreignKeysOf(*m_bridge, target.name()), QStringList{u"t_copy_copy.t_id -> t_copy"_s});
}

QTEST_MAIN(tst_TableClipboard)
#include "tst_TableClipboard.moc"
