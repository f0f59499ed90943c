#include "BridgeSession.h"
#include "ChecksPage.h"
#include "CommentPage.h"
#include "DatabaseBridge.h"
#include "DatabaseDumpJob.h"
#include "DesignerLoads.h"
#include "DesignerToolBar.h"
#include "FieldsGridRows.h"
#include "FieldsPage.h"
#include "ForeignKeysPage.h"
#include "HoldingProxy.h"
#include "IndexesPage.h"
#include "JobContext.h"
#include "OptionsPage.h"
#include "PrivateServer.h"
#include "SaveBlockade.h"
#include "ScreenshotFolder.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "ShownBoxes.h"
#include "SqlCodeEditor.h"
#include "SqlPreviewPage.h"
#include "SqlTextHelpers.h"
#include "TableDesigner.h"
#include "TestDatabase.h"
#include "TriggersPage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

// Saving a design against the server: a save changes exactly what the user changed, and one
// that fails leaves the table, and every trigger, as they were.
class tst_DesignSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void untouchedSaveChangesNothing();
    void commentSaveKeepsTheRestAsLoaded();
    void constraintsTriggerAndCharsetChangeInOtherDatabase();
    void saveAgainAtOnceSendsNothing();
    void renamedColumnTakesItsChecksAndIndexes();
    void failedAlterLeavesEverythingAsItWas();
    void failedTriggerIsPutBack();
    void editedTriggerKeepsItsPlace();
    void severalTriggerChangesKeepTheOrder();
    void triggerKeepsItsSqlModeWhenPutBackOrEdited();
    void windowStaysResponsiveAndMayCloseDuringSave();
    void stopEndsASaveThatWaits_data();
    void stopEndsASaveThatWaits();
    void aLateStopSaysWhenItCame_data();
    void aLateStopSaysWhenItCame();
    void aPutBackSaysWhatItWaitsFor_data();
    void aPutBackSaysWhatItWaitsFor();
    void oddNamesAreSavedAsTheyAre();
    void namesKeepTheirBlanks();
    void savedTriggersRestoreIntoAnotherDatabase();
    void triggerKeepsItsDefiner();
    void typeChangeKeepsWhatStillApplies();
    void decimalsGoWithTheLength();
    void decimalsWithoutAPlaceAreRefused_data();
    void decimalsWithoutAPlaceAreRefused();
    void spatialColumnsKeepTheirSrid();

private:
    QString insertNote();

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<ScratchDatabase> m_other;
    DatabaseBridge m_bridge;
};

namespace {

const auto fixtureDdl = uR"(CREATE TABLE items (
  id int NOT NULL AUTO_INCREMENT,
  customer int DEFAULT NULL,
  changed timestamp NOT NULL DEFAULT current_timestamp() ON UPDATE current_timestamp(),
  code varchar(20) CHARACTER SET latin1 COLLATE latin1_bin DEFAULT NULL,
  label varchar(30) NOT NULL DEFAULT '',
  qty int DEFAULT NULL CHECK (qty > 0),
  doubled int GENERATED ALWAYS AS (qty * 2) VIRTUAL,
  title varchar(200) DEFAULT NULL,
  PRIMARY KEY (id),
  KEY idx_title (title(10)),
  KEY fk_customer (customer),
  CONSTRAINT fk_customer FOREIGN KEY (customer) REFERENCES customers (id) ON DELETE RESTRICT,
  CONSTRAINT chk_label CHECK (label <> 'x')
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci COMMENT='the items')"_s;

const auto fixtureTrigger = uR"(CREATE TRIGGER items_touch BEFORE INSERT ON items FOR EACH ROW
BEGIN
  SET NEW.label = CONCAT(NEW.label, '');
END)"_s;

// What keeps a save of the design waiting until it is stopped.
enum class SaveWait {
    Connection,          // a unit of the test's own holds the program's connection
    Lock,                // another session's transaction holds a lock on the table
    LockInANewSession,   // the same, after another client ended the program's idle session
    LockOnAPausedServer, // the same, on a server that gives no answer for a while after the Stop
};

// Saves the design and returns once the save has run, its outcome was shown and every page shows
// the table as the save left it.
void save(TableDesigner *designer)
{
    designer->saveChanges();
    QVERIFY(QTest::qWaitFor([designer] { return !designer->isSaving(); }, 20000));
}

QString quotedIdentifierForTest(const QString &name)
{
    return u'`' + sqlEscapeIdentifier(name) + u'`';
}

struct Tab
{
    QTabWidget tabs;
    QPointer<TableDesigner> designer;

    Tab(const QString &database, DatabaseBridge *bridge)
        : designer(new TableDesigner(database, u"items"_s, bridge, &tabs))
    {
        tabs.addTab(designer, u"Design: items"_s);
    }
    QString title() const { return tabs.tabText(0); }
    template <typename Page> Page *page() const { return designer->findChild<Page *>(); }
    QTableWidget *fields() const { return page<FieldsPage>()->grid(); }
    QTableWidget *triggers() const { return page<TriggersPage>()->grid(); }
    QComboBox *combo(QTableWidget *grid, int row, int column) const
    {
        return qobject_cast<QComboBox *>(grid->cellWidget(row, column));
    }
    // Waits until every page shows what the server holds.
    void waitUntilLoaded() const
    {
        QTRY_COMPARE_WITH_TIMEOUT(fields()->rowCount(), 8, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(page<IndexesPage>()->grid()->rowCount(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(page<ForeignKeysPage>()->grid()->rowCount(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(page<ChecksPage>()->grid()->rowCount(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(triggers()->rowCount(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(page<OptionsPage>()->optionsLoaded(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(page<CommentPage>()->loadedComment(), u"the items"_s, 20000);
    }
    int fieldRow(const QString &name) const
    {
        for (int row = 0; row < fields()->rowCount(); ++row) {
            if (FieldsGrid::cellText(fields(), row, FieldsGrid::Name) == name)
                return row;
        }
        return -1;
    }
};

#define WAIT_UNTIL_LOADED(tab)                                                                     \
    do {                                                                                           \
        (tab).waitUntilLoaded();                                                                   \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

QString showCreate(DatabaseBridge &bridge, const QString &what)
{
    const QueryResult result = bridge.executeNativeQuerySync("SHOW CREATE "_L1 + what);
    if (!result.error.isEmpty())
        qWarning() << what << result.error;
    // A trigger's row: name, sql_mode, statement, ... and when it was created.
    const qsizetype column = what.startsWith("TRIGGER"_L1) ? 2 : 1;
    return result.rows.value(0).value(column).toString();
}

QString triggerCreated(DatabaseBridge &bridge, const QString &trigger)
{
    return bridge.executeNativeQuerySync("SHOW CREATE TRIGGER "_L1 + trigger)
        .rows.value(0)
        .value(6)
        .toString();
}

// What a trigger does, whichever text it was created with.
QString triggerDefinition(DatabaseBridge &bridge, const QString &database, const QString &trigger)
{
    const QueryResult result = bridge.executeNativeQuerySync(
        "SELECT ACTION_TIMING, EVENT_MANIPULATION, EVENT_OBJECT_TABLE, ACTION_STATEMENT "
        "FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "_L1 +
        toSqlLiteral(database) + " AND TRIGGER_NAME = "_L1 + toSqlLiteral(trigger));
    QStringList values;
    for (const QVariant &value : result.rows.value(0))
        values.append(value.toString());
    return values.join(u'|');
}

// A designer of the table `notes` (id, s), whose triggers each add a mark to `s`.
struct NotesTab
{
    QTabWidget tabs;
    QPointer<TableDesigner> designer;

    NotesTab(const QString &database, DatabaseBridge *bridge)
        : designer(new TableDesigner(database, u"notes"_s, bridge, &tabs))
    {
        tabs.addTab(designer, u"Design: notes"_s);
    }
    TriggersPage *triggers() const { return designer->findChild<TriggersPage *>(); }
    int row(const QString &trigger) const
    {
        for (int row = 0; row < triggers()->grid()->rowCount(); ++row) {
            if (triggers()->readTriggerRow(row).name == trigger)
                return row;
        }
        return -1;
    }
    void setStatement(int row, const QString &statement) const
    {
        triggers()->grid()->setCurrentCell(row, 0);
        triggers()->editor()->setPlainText(statement);
    }
};

// Waits until the Fields and Triggers pages show what the server holds.
#define WAIT_FOR_NOTES(tab, triggerCount)                                                          \
    do {                                                                                           \
        QTRY_COMPARE_WITH_TIMEOUT((tab).designer->findChild<FieldsPage *>()->grid()->rowCount(),   \
                                  2, 20000);                                                       \
        QTRY_COMPARE((tab).triggers()->grid()->rowCount(), triggerCount);                          \
    } while (false)

QString appendMark(const QString &mark)
{
    return u"SET NEW.s = CONCAT(NEW.s, '%1')"_s.arg(mark);
}

// The triggers of `notes` of each timing and event, in the order the server runs them.
QStringList triggerOrder(DatabaseBridge &bridge, const QString &database)
{
    const QueryResult result = bridge.executeNativeQuerySync(
        "SELECT CONCAT(ACTION_TIMING, ' ', EVENT_MANIPULATION, ' ', ACTION_ORDER, ' ', "
        "TRIGGER_NAME) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "_L1 +
        toSqlLiteral(database) +
        " AND EVENT_OBJECT_TABLE = 'notes' ORDER BY ACTION_TIMING, EVENT_MANIPULATION, "
        "ACTION_ORDER"_L1);
    QStringList names;
    for (const QList<QVariant> &row : result.rows)
        names.append(row.value(0).toString());
    return names;
}

QString sqlModeOf(DatabaseBridge &bridge, const QString &database, const QString &trigger)
{
    return bridge
        .executeNativeQuerySync(
            "SELECT SQL_MODE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "_L1 +
            toSqlLiteral(database) + " AND TRIGGER_NAME = "_L1 + toSqlLiteral(trigger))
        .rows.value(0)
        .value(0)
        .toString();
}

QString triggerDefiner(DatabaseBridge &bridge, const QString &database, const QString &trigger)
{
    return bridge
        .executeNativeQuerySync(
            "SELECT DEFINER FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "_L1 +
            toSqlLiteral(database) + " AND TRIGGER_NAME = "_L1 + toSqlLiteral(trigger))
        .rows.value(0)
        .value(0)
        .toString();
}

// What the triggers of `notes` in `database` make of an empty `s`.
QString insertNoteInto(DatabaseBridge &bridge, const QString &database)
{
    const QString table = quotedIdentifierForTest(database) + ".notes"_L1;
    if (!bridge.executeUpdateSync("INSERT INTO "_L1 + table + " (s) VALUES ('')"_L1, {}))
        return u"(insert failed: %1)"_s.arg(bridge.lastError());
    return bridge
        .executeNativeQuerySync("SELECT s FROM "_L1 + table + " ORDER BY id DESC LIMIT 1"_L1)
        .rows.value(0)
        .value(0)
        .toString();
}

// A designer of the table `amounts` (id, amount int).
struct AmountsTab
{
    QTabWidget tabs;
    QPointer<TableDesigner> designer;

    AmountsTab(const QString &database, DatabaseBridge *bridge)
        : designer(new TableDesigner(database, u"amounts"_s, bridge, &tabs))
    {
        tabs.addTab(designer, u"Design: amounts"_s);
    }
    QTableWidget *fields() const { return designer->findChild<FieldsPage *>()->grid(); }
    bool loaded() const
    {
        return fields()->rowCount() >= 2 && designer->findChild<DesignerLoads *>()->idle();
    }
    QString cell(int row, int column) const { return FieldsGrid::cellText(fields(), row, column); }
    // Types a type, a Length and Decimals into row `row`.
    void setScale(int row, const QString &type, const QString &length,
                  const QString &decimals) const
    {
        FieldsGrid::typeCombo(fields(), row)->setCurrentText(type);
        fields()->item(row, FieldsGrid::Length)->setText(length);
        fields()->item(row, FieldsGrid::Decimals)->setText(decimals);
    }
};

// Accounts made for one test, gone with it.
struct Accounts
{
    DatabaseBridge &bridge;
    QStringList names; // as 'user'@'host'
    ~Accounts()
    {
        for (const QString &name : std::as_const(names))
            bridge.executeUpdateSync("DROP USER IF EXISTS "_L1 + name, {});
    }
    bool create(const QString &name, const QString &rest = {})
    {
        names.append(name);
        return bridge.executeUpdateSync("CREATE USER "_L1 + name + rest, {});
    }
};

QString sessionSqlMode(DatabaseBridge &bridge)
{
    return bridge.executeNativeQuerySync(u"SELECT @@SESSION.sql_mode"_s)
        .rows.value(0)
        .value(0)
        .toString();
}

// The tables `customers`, `items` (with its trigger and a row) and `notes` in `db`.
bool createFixture(const ScratchDatabase &db)
{
    return db.isValid() && db.exec(u"CREATE TABLE customers (id int PRIMARY KEY)"_s) &&
           db.exec(fixtureDdl) && db.exec(fixtureTrigger) &&
           db.exec(u"INSERT INTO customers VALUES (1); INSERT INTO items (customer, label, "
                   "qty, title) VALUES (1, 'a', 5, 'a title')"_s) &&
           db.exec(u"CREATE TABLE notes (id int AUTO_INCREMENT PRIMARY KEY, "
                   "s varchar(100) NOT NULL DEFAULT '')"_s);
}

// Points the test helpers (TestDatabase, ScratchDatabase, ServerQueryLog, SaveBlockade) at a
// private server while it lives, and back at the fixture's server after.
class PrivateServerInUse
{
public:
    explicit PrivateServerInUse(const PrivateServer &server)
        : m_fixtureServer(qgetenv("VADREL_TEST_DB_DIR"))
    {
        server.useForTests();
    }
    ~PrivateServerInUse() { qputenv("VADREL_TEST_DB_DIR", m_fixtureServer); }
    PrivateServerInUse(const PrivateServerInUse &) = delete;
    PrivateServerInUse &operator=(const PrivateServerInUse &) = delete;

private:
    QByteArray m_fixtureServer;
};

} // namespace

void tst_DesignSave::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(TestDatabase::connect(m_bridge));
}

void tst_DesignSave::init()
{
    m_db = std::make_unique<ScratchDatabase>(u"design_save"_s);
    m_other = std::make_unique<ScratchDatabase>(u"elsewhere"_s);
    QVERIFY(m_other->isValid());
    QVERIFY(createFixture(*m_db));
    // The connection works in another database, as a query tab may have left it.
    QVERIFY(m_bridge.executeNativeQuerySync(u"USE "_s + m_other->quotedName()).error.isEmpty());
}

// What the triggers of `notes` make of an empty `s`, in the order they run.
QString tst_DesignSave::insertNote()
{
    if (!m_db->exec(u"INSERT INTO notes (s) VALUES ('')"_s))
        return u"(insert failed)"_s;
    return m_bridge
        .executeNativeQuerySync("SELECT s FROM "_L1 + m_db->quotedName() +
                                ".notes ORDER BY id DESC LIMIT 1"_L1)
        .rows.value(0)
        .value(0)
        .toString();
}

void tst_DesignSave::cleanup()
{
    m_db.reset();
    m_other.reset();
}

void tst_DesignSave::untouchedSaveChangesNothing()
{
    ScriptedPrompts prompts;
    const QString table = m_db->quotedName() + ".items"_L1;
    const QString trigger = u"TRIGGER "_s + m_db->quotedName() + ".items_touch"_L1;
    const QString tableBefore = showCreate(m_bridge, u"TABLE "_s + table);
    const QString triggerBefore = showCreate(m_bridge, trigger);
    const QString createdBefore = triggerCreated(m_bridge, trigger.mid(8));

    Tab tab(m_db->name(), &m_bridge);
    WAIT_UNTIL_LOADED(tab);
    QSignalSpy executed(&m_bridge, &DatabaseBridge::queryExecuted);
    save(tab.designer);
    QCOMPARE(prompts.log, QStringList{u"information|No Changes|No changes detected."_s});
    QCOMPARE(showCreate(m_bridge, u"TABLE "_s + table), tableBefore);
    QCOMPARE(showCreate(m_bridge, trigger), triggerBefore);
    QCOMPARE(triggerCreated(m_bridge, trigger.mid(8)), createdBefore);
    QVERIFY(!tab.designer->isDirty());

    // Edits undone are no edits either: the design is marked, the save still sends nothing.
    QTableWidgetItem *comment = tab.fields()->item(tab.fieldRow(u"qty"_s), FieldsGrid::Comment);
    comment->setText(u"for a moment"_s);
    comment->setText(QString());
    QVERIFY(tab.designer->isDirty());
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|No Changes|No changes detected."_s);
    QCOMPARE(showCreate(m_bridge, u"TABLE "_s + table), tableBefore);
    // ...and the design is clean again, so that closing its tab through Save closes it.
    QVERIFY(!tab.designer->isDirty());
    QCOMPARE(tab.title(), u"Design: items"_s);
}

// A save that only sets a column's comment reads the columns back but leaves the other pages
// as they are: what they and the columns hold must still describe the table for later saves.
void tst_DesignSave::commentSaveKeepsTheRestAsLoaded()
{
    ScriptedPrompts prompts;
    const QString table = u"TABLE "_s + m_db->quotedName() + ".items"_L1;
    Tab tab(m_db->name(), &m_bridge);
    WAIT_UNTIL_LOADED(tab);
    SqlCodeEditor *preview = tab.page<SqlPreviewPage>()->editor();

    tab.fields()->item(tab.fieldRow(u"label"_s), FieldsGrid::Comment)->setText(u"it's shown"_s);
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    QVERIFY(showCreate(m_bridge, table).contains("DEFAULT '' COMMENT 'it''s shown'"_L1));
    QVERIFY(!tab.designer->isDirty());
    QCOMPARE(FieldsGrid::cellText(tab.fields(), tab.fieldRow(u"label"_s), FieldsGrid::Comment),
             u"it's shown"_s);
    QTRY_VERIFY(preview->toPlainText().contains("COMMENT 'it''s shown'"_L1));
    tab.waitUntilLoaded();

    // The column with a check of its own takes the other road; its check stays.
    tab.fields()->item(tab.fieldRow(u"qty"_s), FieldsGrid::Comment)->setText(u"counted"_s);
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    const QString after = showCreate(m_bridge, table);
    QVERIFY2(after.contains("COMMENT 'counted' CHECK (`qty` > 0)"_L1), qPrintable(after));
    tab.waitUntilLoaded();
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|No Changes|No changes detected."_s);
    QCOMPARE(showCreate(m_bridge, table), after);
}

void tst_DesignSave::constraintsTriggerAndCharsetChangeInOtherDatabase()
{
    ScriptedPrompts prompts;
    Tab tab(m_db->name(), &m_bridge);
    WAIT_UNTIL_LOADED(tab);
    QSignalSpy updated(tab.designer, &TableDesigner::schemaUpdated);

    QTableWidget *keys = tab.page<ForeignKeysPage>()->grid();
    tab.combo(keys, 0, 5)->setCurrentText(u"CASCADE"_s);
    QTableWidget *checks = tab.page<ChecksPage>()->grid();
    const int labelCheck = checks->item(0, 0)->text() == "chk_label"_L1 ? 0 : 1;
    checks->item(labelCheck, 1)->setText(u"`label` <> 'y'"_s);
    tab.triggers()->setCurrentCell(0, 0);
    tab.page<TriggersPage>()->editor()->setPlainText(u"SET NEW.label = UPPER(NEW.label)"_s);
    QComboBox *charset = tab.page<OptionsPage>()->charsetCombo();
    charset->setCurrentIndex(charset->findText(u"latin1"_s));
    tab.page<CommentPage>()->findChild<QPlainTextEdit *>()->setPlainText(u"it's \"?\" \\"_s);
    QCOMPARE(tab.title(), u"* Design: items"_s);
    tab.fields()->setCurrentCell(tab.fieldRow(u"label"_s), FieldsGrid::Name);

    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    QCOMPARE(updated, QList<QList<QVariant>>{{u"items"_s}});
    // The rows show the saved columns already: the user stays on the row they were on.
    QCOMPARE(tab.fields()->currentRow(), tab.fieldRow(u"label"_s));
    QVERIFY(!tab.designer->isDirty());
    QCOMPARE(tab.title(), u"Design: items"_s);

    const QString created = showCreate(m_bridge, u"TABLE "_s + m_db->quotedName() + ".items"_L1);
    QVERIFY2(created.contains("REFERENCES `customers` (`id`) ON DELETE CASCADE"_L1),
             qPrintable(created));
    QVERIFY(created.contains("CONSTRAINT `chk_label` CHECK (`label` <> 'y')"_L1));
    QVERIFY(created.contains("DEFAULT CHARSET=latin1 COLLATE=latin1_swedish_ci"_L1));
    QVERIFY(created.contains("COMMENT='it''s \"?\" \\\\'"_L1));
    // What no page changed is still there: the column check, ON UPDATE, the prefix index.
    QVERIFY(created.contains("`qty` int(11) DEFAULT NULL CHECK (`qty` > 0)"_L1));
    QVERIFY(created.contains("ON UPDATE current_timestamp()"_L1));
    QVERIFY(created.contains("KEY `idx_title` (`title`(10))"_L1));
    const QString trigger =
        showCreate(m_bridge, u"TRIGGER "_s + m_db->quotedName() + ".items_touch"_L1);
    QVERIFY2(trigger.endsWith("FOR EACH ROW\nSET NEW.label = UPPER(NEW.label)"_L1),
             qPrintable(trigger));

    // Once the save is over the pages show the saved table, and a second save has nothing to do.
    QCOMPARE(tab.page<OptionsPage>()->loadedOptions().charset, u"latin1"_s);
    QCOMPARE(tab.page<TriggersPage>()->loadedTriggers().value(0).statement,
             u"SET NEW.label = UPPER(NEW.label)"_s);
    QCOMPARE(tab.page<CommentPage>()->loadedComment(), u"it's \"?\" \\"_s);
    QCOMPARE(tab.page<ForeignKeysPage>()->loadedForeignKeys().value(0).onDelete, u"CASCADE"_s);
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|No Changes|No changes detected."_s);
}

// Save pressed again the moment the design takes input after a save finds nothing to change:
// by then every page shows the table as the save left it, so no page offers the user's rows a
// second time against what it read before the save.
void tst_DesignSave::saveAgainAtOnceSendsNothing()
{
    ScriptedPrompts prompts;
    const ServerQueryLog log;
    QVERIFY(log.isValid());
    // The log is on while any test program runs with one, so it may hold the earlier tests'
    // statements of this connection, the same change among them.
    const qulonglong session = m_bridge.serverConnectionId();
    const qsizetype earlier = log.statementsOf(session).size();
    Tab tab(m_db->name(), &m_bridge);
    WAIT_UNTIL_LOADED(tab);
    QTableWidget *checks = tab.page<ChecksPage>()->grid();
    const int labelCheck = checks->item(0, 0)->text() == "chk_label"_L1 ? 0 : 1;
    checks->item(labelCheck, 1)->setText(u"`label` <> 'y'"_s);
    tab.combo(tab.page<ForeignKeysPage>()->grid(), 0, 5)->setCurrentText(u"CASCADE"_s);
    tab.triggers()->setCurrentCell(0, 0);
    tab.page<TriggersPage>()->editor()->setPlainText(u"SET NEW.label = UPPER(NEW.label)"_s);

    connect(
        tab.designer, &TableDesigner::saveFinished, tab.designer,
        [&tab] { tab.designer->saveChanges(); }, Qt::SingleShotConnection);
    save(tab.designer);
    QTRY_COMPARE_WITH_TIMEOUT(prompts.log.size(), 2, 20000);
    QCOMPARE(prompts.log, (QStringList{u"information|Success|Saved successfully."_s,
                                       u"information|No Changes|No changes detected."_s}));
    // Each change went to the server once.
    QCOMPARE(m_bridge.serverConnectionId(), session);
    const QStringList sent = log.statementsOf(session).mid(earlier);
    const auto sentWith = [&sent](const QString &start, const QString &part) {
        return int(std::count_if(sent.cbegin(), sent.cend(), [&](const QString &sql) {
            return sql.startsWith(start) && sql.contains(part);
        }));
    };
    QCOMPARE(sentWith(u"ALTER TABLE"_s, u"CHECK (`label` <> 'y')"_s), 1);
    QCOMPARE(sentWith(u"ALTER TABLE"_s, u"ON DELETE CASCADE"_s), 1);
    QCOMPARE(sentWith(u"CREATE"_s, u"UPPER(NEW.label)"_s), 1);
}

void tst_DesignSave::renamedColumnTakesItsChecksAndIndexes()
{
    ScriptedPrompts prompts;
    Tab tab(m_db->name(), &m_bridge);
    WAIT_UNTIL_LOADED(tab);
    tab.fields()->item(tab.fieldRow(u"qty"_s), FieldsGrid::Name)->setText(u"amount"_s);
    tab.fields()->item(tab.fieldRow(u"title"_s), FieldsGrid::Name)->setText(u"heading"_s);
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    const QString created = showCreate(m_bridge, u"TABLE "_s + m_db->quotedName() + ".items"_L1);
    QVERIFY2(created.contains("`amount` int(11) DEFAULT NULL CHECK (`amount` > 0)"_L1),
             qPrintable(created));
    QVERIFY(created.contains("KEY `idx_title` (`heading`(10))"_L1));
    QCOMPARE(tab.fieldRow(u"amount"_s), 5);
    QCOMPARE(FieldsGrid::serverName(tab.fields(), 5), u"amount"_s);
}

void tst_DesignSave::failedAlterLeavesEverythingAsItWas()
{
    ScriptedPrompts prompts;
    const QString table = u"TABLE "_s + m_db->quotedName() + ".items"_L1;
    const QString trigger = u"TRIGGER "_s + m_db->quotedName() + ".items_touch"_L1;
    const QString tableBefore = showCreate(m_bridge, table);
    const QString createdBefore = triggerCreated(m_bridge, trigger.mid(8));

    Tab tab(m_db->name(), &m_bridge);
    WAIT_UNTIL_LOADED(tab);
    QSignalSpy updated(tab.designer, &TableDesigner::schemaUpdated);
    // The changed foreign key is dropped on its own first; the check the row breaks then fails
    // the main statement, which must bring the key back.
    tab.combo(tab.page<ForeignKeysPage>()->grid(), 0, 5)->setCurrentText(u"CASCADE"_s);
    tab.page<ChecksPage>()->addCheck();
    QTableWidget *checks = tab.page<ChecksPage>()->grid();
    checks->item(checks->rowCount() - 1, 1)->setText(u"qty > 100"_s);
    tab.triggers()->setCurrentCell(0, 0);
    tab.page<TriggersPage>()->editor()->setPlainText(u"SET NEW.label = 'changed'"_s);

    save(tab.designer);
    QCOMPARE(prompts.log.size(), 1);
    QVERIFY2(prompts.log.last().startsWith("critical|Save Failed|Query failed: "_L1),
             qPrintable(prompts.log.last()));
    QCOMPARE(showCreate(m_bridge, table), tableBefore);
    QCOMPARE(triggerCreated(m_bridge, trigger.mid(8)), createdBefore);
    QVERIFY(tab.designer->isDirty());
    QCOMPARE(tab.title(), u"* Design: items"_s);
    QCOMPARE(updated.count(), 0);

    // Nothing was lost on the pages: with the check put right, the same save goes through.
    checks->item(checks->rowCount() - 1, 1)->setText(u"qty > 0"_s);
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    QVERIFY(showCreate(m_bridge, trigger).endsWith("SET NEW.label = 'changed'"_L1));
    QVERIFY(showCreate(m_bridge, table).contains("ON DELETE CASCADE"_L1));
}

void tst_DesignSave::failedTriggerIsPutBack()
{
    ScriptedPrompts prompts;
    const QString trigger = u"TRIGGER "_s + m_db->quotedName() + ".items_touch"_L1;
    const QString triggerBefore = triggerDefinition(m_bridge, m_db->name(), u"items_touch"_s);
    QVERIFY(triggerBefore.startsWith("BEFORE|INSERT|items|BEGIN"_L1));
    Tab tab(m_db->name(), &m_bridge);
    WAIT_UNTIL_LOADED(tab);
    QSignalSpy updated(tab.designer, &TableDesigner::schemaUpdated);

    // The ALTER goes through; the trigger's new statement does not, and the old one comes back.
    tab.fields()->item(tab.fieldRow(u"label"_s), FieldsGrid::Comment)->setText(u"kept"_s);
    tab.triggers()->setCurrentCell(0, 0);
    tab.page<TriggersPage>()->editor()->setPlainText(u"SET NEW.nothing = 1"_s);
    save(tab.designer);
    QCOMPARE(prompts.log.size(), 1);
    const QString message = prompts.log.last();
    QVERIFY2(message.startsWith("critical|Save Failed|Trigger `items_touch` could not be saved:\n"
                                "Query failed: "_L1),
             qPrintable(message));
    QVERIFY(message.contains("Trigger `items_touch` was put back as it was."_L1));
    QVERIFY(message.contains("The changes before it were saved."_L1));
    QCOMPARE(triggerDefinition(m_bridge, m_db->name(), u"items_touch"_s), triggerBefore);
    QVERIFY(showCreate(m_bridge, u"TABLE "_s + m_db->quotedName() + ".items"_L1)
                .contains("COMMENT 'kept'"_L1));
    QCOMPARE(updated.count(), 1); // the table did change
    QVERIFY(tab.designer->isDirty());
    QCOMPARE(tab.title(), u"* Design: items"_s);
    QCOMPARE(tab.page<TriggersPage>()->readTriggerRow(0).statement, u"SET NEW.nothing = 1"_s);

    // Put right, the next save does the trigger alone.
    tab.page<TriggersPage>()->editor()->setPlainText(u"SET NEW.label = 'ok'"_s);
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    QVERIFY(showCreate(m_bridge, trigger).endsWith("SET NEW.label = 'ok'"_L1));
    QVERIFY(!tab.designer->isDirty());
}

// The server runs a created trigger after its siblings unless told otherwise: an edited trigger
// must still run where it ran before.
void tst_DesignSave::editedTriggerKeepsItsPlace()
{
    ScriptedPrompts prompts;
    QVERIFY(m_db->exec(u"CREATE TRIGGER z_first BEFORE INSERT ON notes FOR EACH ROW "_s +
                       appendMark(u"1"_s)));
    QVERIFY(m_db->exec(u"CREATE TRIGGER a_second BEFORE INSERT ON notes FOR EACH ROW "_s +
                       appendMark(u"2"_s)));
    QCOMPARE(insertNote(), u"12"_s);
    NotesTab tab(m_db->name(), &m_bridge);
    WAIT_FOR_NOTES(tab, 2);

    tab.setStatement(tab.row(u"z_first"_s), appendMark(u"A"_s));
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    QCOMPARE(triggerOrder(m_bridge, m_db->name()),
             (QStringList{u"BEFORE INSERT 1 z_first"_s, u"BEFORE INSERT 2 a_second"_s}));
    QCOMPARE(insertNote(), u"A2"_s);
    // The statement the server keeps is the trigger's own, without where it was put.
    QVERIFY(showCreate(m_bridge, u"TRIGGER "_s + m_db->quotedName() + ".z_first"_L1)
                .endsWith("FOR EACH ROW\n"_L1 + appendMark(u"A"_s)));
}

// Edits, a rename and a new trigger in one save: each trigger created again goes where it was,
// whatever its siblings went through before it; the new one goes last.
void tst_DesignSave::severalTriggerChangesKeepTheOrder()
{
    ScriptedPrompts prompts;
    const QList<std::pair<QString, QString>> created{
        {u"c_one"_s, u"1"_s}, {u"a_two"_s, u"2"_s}, {u"b_three"_s, u"3"_s}};
    for (const auto &[name, mark] : created) {
        QVERIFY(m_db->exec("CREATE TRIGGER "_L1 + name +
                           " BEFORE INSERT ON notes FOR EACH ROW "_L1 + appendMark(mark)));
    }
    QVERIFY(m_db->exec(u"CREATE TRIGGER after_insert AFTER INSERT ON notes FOR EACH ROW "
                       "SET @seen = NEW.s"_s));
    NotesTab tab(m_db->name(), &m_bridge);
    WAIT_FOR_NOTES(tab, 4);
    const QString modeBefore = sessionSqlMode(m_bridge);

    tab.setStatement(tab.row(u"c_one"_s), appendMark(u"1!"_s));
    tab.triggers()->grid()->item(tab.row(u"a_two"_s), 0)->setText(u"d_two"_s);
    tab.setStatement(tab.row(u"b_three"_s), appendMark(u"3!"_s));
    tab.triggers()->addTrigger();
    tab.setStatement(tab.triggers()->grid()->rowCount() - 1, appendMark(u"N"_s));
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);

    QCOMPARE(triggerOrder(m_bridge, m_db->name()),
             (QStringList{u"AFTER INSERT 1 after_insert"_s, u"BEFORE INSERT 1 c_one"_s,
                          u"BEFORE INSERT 2 d_two"_s, u"BEFORE INSERT 3 b_three"_s,
                          u"BEFORE INSERT 4 trg_notes_5"_s}));
    QCOMPARE(insertNote(), u"1!23!N"_s);
    QCOMPARE(sessionSqlMode(m_bridge), modeBefore);
    QTRY_COMPARE(tab.triggers()->loadedTriggers().size(), 5);
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|No Changes|No changes detected."_s);
}

// A trigger's body is parsed and run under the sql_mode it was created with: here `||` joins
// strings only under PIPES_AS_CONCAT. Put back after a failed edit, or saved with a new body,
// it keeps that mode and its place, and the connection keeps its own mode.
void tst_DesignSave::triggerKeepsItsSqlModeWhenPutBackOrEdited()
{
    ScriptedPrompts prompts;
    QVERIFY(m_db->exec(u"SET SESSION sql_mode = CONCAT(@@sql_mode, ',PIPES_AS_CONCAT'); "
                       "CREATE TRIGGER p_first BEFORE INSERT ON notes FOR EACH ROW "
                       "SET NEW.s = NEW.s || 'p'"_s));
    QVERIFY(m_db->exec(u"CREATE TRIGGER a_next BEFORE INSERT ON notes FOR EACH ROW "_s +
                       appendMark(u"n"_s)));
    const QString storedMode = sqlModeOf(m_bridge, m_db->name(), u"p_first"_s);
    QVERIFY2(storedMode.contains("PIPES_AS_CONCAT"_L1), qPrintable(storedMode));
    const QString modeBefore = sessionSqlMode(m_bridge);
    QVERIFY(!modeBefore.contains("PIPES_AS_CONCAT"_L1));
    QCOMPARE(insertNote(), u"pn"_s);
    const QStringList order{u"BEFORE INSERT 1 p_first"_s, u"BEFORE INSERT 2 a_next"_s};

    NotesTab tab(m_db->name(), &m_bridge);
    WAIT_FOR_NOTES(tab, 2);
    tab.setStatement(tab.row(u"p_first"_s), u"SET NEW.nothing = NEW.s || 'x'"_s);
    save(tab.designer);
    QVERIFY2(prompts.log.last().contains("Trigger `p_first` was put back as it was."_L1),
             qPrintable(prompts.log.last()));
    QCOMPARE(sqlModeOf(m_bridge, m_db->name(), u"p_first"_s), storedMode);
    QCOMPARE(triggerOrder(m_bridge, m_db->name()), order);
    QCOMPARE(insertNote(), u"pn"_s);
    QCOMPARE(sessionSqlMode(m_bridge), modeBefore);

    tab.setStatement(tab.row(u"p_first"_s), u"SET NEW.s = NEW.s || 'P'"_s);
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    QCOMPARE(sqlModeOf(m_bridge, m_db->name(), u"p_first"_s), storedMode);
    QCOMPARE(triggerOrder(m_bridge, m_db->name()), order);
    QCOMPARE(insertNote(), u"Pn"_s);
    QCOMPARE(sessionSqlMode(m_bridge), modeBefore);
}

// The save waits for a connection that another task holds: meanwhile the window goes on
// handling events, and closing the tab does not break the save or the program.
void tst_DesignSave::windowStaysResponsiveAndMayCloseDuringSave()
{
    ScriptedPrompts prompts;
    Tab tab(m_db->name(), &m_bridge);
    WAIT_UNTIL_LOADED(tab);
    tab.fields()->item(tab.fieldRow(u"label"_s), FieldsGrid::Comment)->setText(u"late"_s);

    QSemaphore hold;
    QSemaphore held;
    QFuture<void> busy = m_bridge.runExclusive([&](BridgeSession &) {
        held.release();
        hold.acquire();
    });
    held.acquire();
    // The save waits for the connection; the call does not.
    tab.designer->saveChanges();
    QVERIFY(tab.designer->isSaving());
    // No second edit while the first is saved: the design takes no keys, and a save that lasts
    // is drawn disabled, all but the save's Stop.
    auto *comment = tab.designer->findChild<QPlainTextEdit *>(u"tableCommentEditor"_s);
    QTest::keyClicks(comment, u"typed"_s);
    QCOMPARE(comment->toPlainText(), u"the items"_s);
    QVERIFY(QTest::qWaitFor([&] { return !tab.fields()->isEnabled(); }));
    QVERIFY(!comment->isEnabled());
    QVERIFY(!tab.designer->findChild<DesignerToolBar *>()->saveButton()->isEnabled());
    // Closed before the save is done: nothing is told to the gone designer.
    delete tab.designer;
    hold.release();
    busy.waitForFinished();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(prompts.log, QStringList{});
    QVERIFY(showCreate(m_bridge, u"TABLE "_s + m_db->quotedName() + ".items"_L1)
                .contains("COMMENT 'late'"_L1));
}

void tst_DesignSave::stopEndsASaveThatWaits_data()
{
    QTest::addColumn<SaveWait>("wait");

    QTest::newRow("waiting_for_the_connection") << SaveWait::Connection;
    QTest::newRow("waiting_for_the_table_lock") << SaveWait::Lock;
    QTest::newRow("waiting_in_a_new_session") << SaveWait::LockInANewSession;
    QTest::newRow("server_paused_after_the_stop") << SaveWait::LockOnAPausedServer;
}

// A save that the server keeps waiting is stopped with the Stop beside Save, the one control of
// the design that takes clicks while it is saved. One that waits for the connection sends
// nothing; an ALTER TABLE that waits for the lock of another session's transaction on the table
// is stopped on the server, also in the session the save opened anew, and also when the server
// gives no answer for a while after the Stop. Either way the table is as it was, the design
// keeps the edit, and the next save writes it once.
void tst_DesignSave::stopEndsASaveThatWaits()
{
    QFETCH(SaveWait, wait);
    const bool locked = wait != SaveWait::Connection;

    // The last row pauses a server of its own.
    std::unique_ptr<PrivateServer> server;
    std::unique_ptr<PrivateServerInUse> serverInUse;
    std::unique_ptr<ScratchDatabase> privateDb;
    std::unique_ptr<DatabaseBridge> privateBridge;
    if (wait == SaveWait::LockOnAPausedServer) {
        server = std::make_unique<PrivateServer>();
        QVERIFY(server->isValid());
        serverInUse = std::make_unique<PrivateServerInUse>(*server);
        privateDb = std::make_unique<ScratchDatabase>(u"design_save"_s);
        QVERIFY(createFixture(*privateDb));
        privateBridge = std::make_unique<DatabaseBridge>();
        QVERIFY(TestDatabase::connect(*privateBridge));
    }
    DatabaseBridge &bridge = privateBridge ? *privateBridge : m_bridge;
    const ScratchDatabase &db = privateDb ? *privateDb : *m_db;

    ScriptedPrompts prompts;
    const ServerQueryLog log;
    QVERIFY(log.isValid());
    QList<qulonglong> sessions{bridge.serverConnectionId()};
    const QString table = u"TABLE "_s + db.quotedName() + ".items"_L1;
    const QString before = showCreate(bridge, table);
    const QString alterOfItems = "ALTER TABLE "_L1 + db.quotedName() + ".`items`"_L1;
    Tab tab(db.name(), &bridge);
    WAIT_UNTIL_LOADED(tab);
    const int label = tab.fieldRow(u"label"_s);
    tab.fields()->item(label, FieldsGrid::Comment)->setText(u"late"_s);
    const auto altersSent = [&] {
        qsizetype sent = 0;
        for (const qulonglong session : std::as_const(sessions))
            sent += log.statementsOf(session).filter(alterOfItems).size();
        return sent;
    };
    const qsizetype earlier = altersSent();
    // Another client ends the program's session while it is idle.
    if (wait == SaveWait::LockInANewSession)
        QVERIFY(TestDatabase::endSession(sessions.first()));

    SaveBlockade blockade(locked ? SaveBlockade::Holds::Lock : SaveBlockade::Holds::Connection,
                          bridge, db.name(), u"SELECT * FROM items FOR UPDATE"_s);
    QVERIFY(blockade.isValid());
    auto *stop = tab.designer->findChild<QToolButton *>(u"designerStopSaveButton"_s);
    QVERIFY(stop);
    QVERIFY(stop->isHidden());
    tab.designer->saveChanges();
    QVERIFY(tab.designer->isSaving());
    if (locked) {
        QTRY_VERIFY_WITH_TIMEOUT(
            TestDatabase::sessionRunning(blockade.otherSession(), alterOfItems) != 0, 20000);
        QCOMPARE(TestDatabase::sessionRunning(blockade.otherSession(), alterOfItems),
                 bridge.serverConnectionId());
    }
    if (wait == SaveWait::LockInANewSession) {
        QVERIFY(bridge.serverConnectionId() != sessions.first());
        sessions.append(bridge.serverConnectionId());
    }
    // Long enough for the design to be drawn disabled, the Stop aside.
    QVERIFY(QTest::qWaitFor([&] { return !tab.fields()->isEnabled(); }));
    QVERIFY(!stop->isHidden() && stop->isEnabled());

    const auto unpause = qScopeGuard([&server] {
        DatabaseBridge::setConnectTimeout(10);
        if (server)
            server->thaw();
    });
    if (wait == SaveWait::LockOnAPausedServer) {
        DatabaseBridge::setConnectTimeout(1);
        QVERIFY(server->freeze());
    }
    QTest::mouseClick(stop, Qt::LeftButton);
    if (wait == SaveWait::LockOnAPausedServer) {
        // Past the time a try to reach the server may take, and its retry.
        QTest::qWait(2500);
        QVERIFY(tab.designer->isSaving());
        QVERIFY(server->thaw());
    }
    QVERIFY2(QTest::qWaitFor([&] { return !tab.designer->isSaving(); }, 20000),
             "the stop never reached the ALTER TABLE, which still waits for the lock: only a "
             "hang breaks this");
    QCOMPARE(prompts.log,
             QStringList{u"information|Save Stopped|The save was stopped before it changed "
                         "anything: the table is as it was, and the design keeps your changes."_s});
    QVERIFY(stop->isHidden());
    QVERIFY(tab.fields()->isEnabled());
    QVERIFY(tab.designer->isDirty());
    QCOMPARE(FieldsGrid::cellText(tab.fields(), label, FieldsGrid::Comment), u"late"_s);

    blockade.release();
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(showCreate(bridge, table), before);
    QCOMPARE(altersSent(), earlier + (locked ? 1 : 0));

    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    QVERIFY(showCreate(bridge, table).contains("COMMENT 'late'"_L1));
    QCOMPARE(altersSent(), earlier + (locked ? 2 : 1));
}

void tst_DesignSave::aLateStopSaysWhenItCame_data()
{
    // The stop comes while the ALTER TABLE waits for another session's lock, and its kill gets
    // no answer until the lock has gone; else it comes after the save has run.
    QTest::addColumn<bool>("whileTheAlterWaits");
    QTest::addColumn<QString>("said");

    const QString came = u"The stop came %1 the server had answered the last statement of the "
                         "save that a stop can end"_s;
    QTest::newRow("after_the_save_had_run") << false << came.arg("after"_L1) + u'.';
    QTest::newRow("kill_held_back_until_the_alter_had_run")
        << true
        << came.arg("before"_L1) +
               ", but did not reach the server before that statement had run."_L1;
}

// A stop that comes too late to end a save says so with its success, in no more words than the
// program knows: when the stop came, and whether it reached the server.
void tst_DesignSave::aLateStopSaysWhenItCame()
{
    QFETCH(bool, whileTheAlterWaits);
    QFETCH(QString, said);

    ScriptedPrompts prompts;
    HoldingProxy proxy;
    QVERIFY(proxy.isValid());
    const auto releaseHeld = qScopeGuard([&proxy] { proxy.release(); });
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(proxy.connectionInfo(m_db->name())).ok());
    const QString table = u"TABLE "_s + m_db->quotedName() + ".items"_L1;
    Tab tab(m_db->name(), &bridge);
    WAIT_UNTIL_LOADED(tab);
    tab.fields()->item(tab.fieldRow(u"label"_s), FieldsGrid::Comment)->setText(u"late"_s);
    const auto saved = [&] {
        return showCreate(m_bridge, table).contains("COMMENT 'late'"_L1);
    };

    if (whileTheAlterWaits) {
        SaveBlockade blockade(SaveBlockade::Holds::Lock, bridge, m_db->name(),
                              u"SELECT * FROM items FOR UPDATE"_s);
        QVERIFY(blockade.isValid());
        tab.designer->saveChanges();
        QTRY_VERIFY_WITH_TIMEOUT(
            TestDatabase::sessionRunning(blockade.otherSession(),
                                         "ALTER TABLE "_L1 + m_db->quotedName()) != 0,
            20000);
        // The stop's own connection to the server is held back, until the ALTER has run.
        proxy.holdNextConnection();
        tab.designer->stopSave();
        QTRY_VERIFY_WITH_TIMEOUT(proxy.isHolding(), 20000);
        blockade.release();
    } else {
        tab.designer->saveChanges();
        // The window sees nothing of the save meanwhile: its outcome waits for the event loop.
        QDeadlineTimer deadline(20000);
        while (!(saved() && !bridge.runningStatementKiller()) && !deadline.hasExpired())
            QThread::msleep(10);
        QVERIFY(saved());
        tab.designer->stopSave();
    }
    QVERIFY2(QTest::qWaitFor([&] { return !tab.designer->isSaving(); }, 20000),
             "the save never ended: only a hang breaks this");
    QCOMPARE(prompts.log, QStringList{u"information|Success|Saved successfully.\n\n"_s + said});
    QVERIFY(saved());
    QVERIFY(!tab.designer->isDirty());
}

void tst_DesignSave::aPutBackSaysWhatItWaitsFor_data()
{
    // The design's Stop ends the save's ALTER TABLE; else the server gives up waiting for it.
    QTest::addColumn<bool>("stopped");

    QTest::newRow("stopped") << true;
    QTest::newRow("timed_out") << false;
}

// A changed foreign key goes in two statements: the first drops it, the save's ALTER TABLE adds
// it anew. When that ALTER TABLE ends without the key (stopped while it waits for another
// session's lock, or given up), the save puts the dropped key back, which no stop may end: the
// table would be left without the key. While that waits for the lock too, the design says what
// it puts back, what it waits for and why it cannot be stopped, beside its Stop greyed. Once the
// lock goes the key is back as it was, and the design keeps the edit.
void tst_DesignSave::aPutBackSaysWhatItWaitsFor()
{
    QFETCH(bool, stopped);

    ShownBoxes boxes;
    const ServerQueryLog log;
    QVERIFY(log.isValid());
    const qulonglong session = m_bridge.serverConnectionId();
    const QString table = u"TABLE "_s + m_db->quotedName() + ".items"_L1;
    const QString before = showCreate(m_bridge, table);
    const auto waitForLocks = [&](const QString &seconds) {
        return m_bridge
            .runExclusiveSync([&](BridgeSession &held) {
                return held.update("SET SESSION lock_wait_timeout = "_L1 + seconds);
            })
            .ok();
    };
    const auto waitAsBefore = qScopeGuard([&] { waitForLocks(u"DEFAULT"_s); });
    if (!stopped)
        QVERIFY(waitForLocks(u"5"_s));
    Tab tab(m_db->name(), &m_bridge);
    tab.tabs.resize(1000, 420);
    tab.tabs.show();
    WAIT_UNTIL_LOADED(tab);
    QComboBox *onDelete = tab.combo(tab.page<ForeignKeysPage>()->grid(), 0, 5);
    onDelete->setCurrentText(u"CASCADE"_s);
    auto *stop = tab.designer->findChild<QToolButton *>(u"designerStopSaveButton"_s);
    auto *notice = tab.designer->findChild<QLabel *>(u"designerPutBackNotice"_s);
    QVERIFY(stop && notice);
    QVERIFY(notice->isHidden());

    // Another session's lock on the rows of `customers`: the statement that drops the key passes
    // it, those that add the key wait for it.
    SaveBlockade blockade(SaveBlockade::Holds::Lock, m_bridge, m_db->name(),
                          u"SELECT * FROM customers FOR UPDATE"_s);
    QVERIFY(blockade.isValid());
    const auto adding = [&](const QString &rule) {
        return TestDatabase::sessionRunning(blockade.otherSession(), "ON DELETE "_L1 + rule) ==
               session;
    };
    tab.designer->saveChanges();
    QTRY_VERIFY_WITH_TIMEOUT(adding(u"CASCADE"_s), 20000);
    QVERIFY(QTest::qWaitFor([&] { return stop->isVisible(); }));
    if (stopped)
        QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(adding(u"RESTRICT"_s), 20000);
    const QString key = u"the foreign key `fk_customer`"_s;
    QTRY_COMPARE_WITH_TIMEOUT(
        notice->text(),
        (stopped ? u"The stopped save is"_s : u"The save failed and is"_s) +
            u" putting back %1 it had dropped. It waits for a lock that another session holds "
            "on the table, or on a table linked to it by a foreign key. It cannot be stopped: "
            "that would leave the table without %1."_s.arg(key),
        20000);
    QVERIFY(notice->isVisible() && notice->isEnabled());
    QVERIFY(stop->isVisible() && !stop->isEnabled());
    QVERIFY(tab.designer->isSaving());
    // A stop given now (as a close's Stop Save would) is not taken.
    if (!stopped)
        tab.designer->stopSave();
    if (stopped) {
        const QString folder = screenshotFolder();
        QVERIFY(QDir().mkpath(folder));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(tab.tabs.grab().save(folder + u"/design-put-back-wait.png"_s));
    }

    blockade.release();
    QVERIFY2(QTest::qWaitFor([&] { return !tab.designer->isSaving(); }, 20000),
             "the save never ended: only a hang breaks this");
    if (stopped) {
        QCOMPARE(boxes.shown, QStringList{u"Save Stopped|The save was stopped after it had dropped "
                                          "%1, which it put back: the table is as it was, and "
                                          "the design keeps your changes."_s.arg(key)});
    } else {
        QCOMPARE(boxes.shown, QStringList{u"Save Failed|Query failed: Lock wait timeout "
                                          "exceeded; try restarting transaction"_s});
    }
    QVERIFY(notice->isHidden());
    QCOMPARE(tab.designer->saveWasStopped(), stopped);
    QCOMPARE(showCreate(m_bridge, table), before);
    QVERIFY(tab.designer->isDirty());
    QCOMPARE(onDelete->currentText(), u"CASCADE"_s);
    // The key was dropped, added anew by the statement that ended without it, and put back;
    // nothing else was sent.
    const QStringList alters =
        log.statementsOf(session).filter("ALTER TABLE "_L1 + m_db->quotedName());
    QCOMPARE(alters.size(), 3);
    QVERIFY2(alters.at(0).endsWith("DROP FOREIGN KEY `fk_customer`"_L1), qPrintable(alters.at(0)));
    QVERIFY2(alters.at(1).contains("ON DELETE CASCADE"_L1), qPrintable(alters.at(1)));
    QVERIFY2(alters.at(2).contains("ON DELETE RESTRICT"_L1), qPrintable(alters.at(2)));
}

// Names with a backtick, a quote, a question mark and a backslash go into every statement of a
// save as they are: the table, a column, a trigger and the comment.
void tst_DesignSave::oddNamesAreSavedAsTheyAre()
{
    ScriptedPrompts prompts;
    const QString table = u"we`ird'?\\"_s;
    QVERIFY(m_db->exec(u"CREATE TABLE `we``ird'?\\` (`a``b` int PRIMARY KEY, `it's?` int)"_s));
    QVERIFY(m_db->exec(u"CREATE TRIGGER `t``r'?` BEFORE INSERT ON `we``ird'?\\` FOR EACH ROW "
                       "SET NEW.`it's?` = 1"_s));
    QTabWidget tabs;
    auto *designer = new TableDesigner(m_db->name(), table, &m_bridge, &tabs);
    tabs.addTab(designer, u"Design"_s);
    QTableWidget *fields = designer->findChild<FieldsPage *>()->grid();
    auto *triggers = designer->findChild<TriggersPage *>();
    QTRY_COMPARE_WITH_TIMEOUT(fields->rowCount(), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(triggers->grid()->rowCount(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(designer->findChild<OptionsPage *>()->optionsLoaded(), 20000);

    fields->item(0, FieldsGrid::Comment)->setText(u"it's a \\ \"?\""_s);
    triggers->grid()->setCurrentCell(0, 0);
    triggers->editor()->setPlainText(u"SET NEW.`it's?` = 2"_s);
    designer->findChild<CommentPage *>()->findChild<QPlainTextEdit *>()->setPlainText(u"odd?"_s);
    save(designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);

    const QString created =
        showCreate(m_bridge, u"TABLE "_s + m_db->quotedName() + u".`we``ird'?\\`"_s);
    QVERIFY2(created.contains("`a``b` int(11) NOT NULL COMMENT 'it''s a \\\\ \"?\"'"_L1),
             qPrintable(created));
    QVERIFY(created.endsWith("COMMENT='odd?'"_L1));
    QCOMPARE(triggerDefinition(m_bridge, m_db->name(), u"t`r'?"_s),
             u"BEFORE|INSERT|we`ird'?\\|SET NEW.`it's?` = 2"_s);
}

// Names that begin with blanks or a tab (and a check's that ends with one) are the server's
// names: a save that changes one column and one trigger leaves every other name as it was, and
// a name the user types keeps the blanks typed.
void tst_DesignSave::namesKeepTheirBlanks()
{
    ScriptedPrompts prompts;
    ScratchDatabase db(u" lead"_s);
    QVERIFY(db.isValid());
    QVERIFY(db.exec(u"CREATE TABLE ` lead p` (` lead id` int PRIMARY KEY)"_s));
    QVERIFY(
        db.exec(u"CREATE TABLE ` lead` (` lead` int NOT NULL PRIMARY KEY, "
                "` lead v` int DEFAULT NULL, `\tlead t` int DEFAULT NULL, "
                "KEY ` lead ix` (` lead v`, `\tlead t`), "
                "CONSTRAINT ` lead fk` FOREIGN KEY (`\tlead t`) REFERENCES ` lead p` (` lead id`), "
                "CONSTRAINT ` lead ck ` CHECK (` lead v` > 0))"_s));
    QVERIFY(db.exec(u"CREATE TRIGGER ` lead tg` BEFORE INSERT ON ` lead` FOR EACH ROW "
                    "SET NEW.` lead v` = 1"_s));
    const QString table = u"TABLE "_s + db.quotedName() + u".` lead`"_s;

    QTabWidget tabs;
    auto *designer = new TableDesigner(db.name(), u" lead"_s, &m_bridge, &tabs);
    tabs.addTab(designer, u"Design:  lead"_s);
    QTableWidget *fields = designer->findChild<FieldsPage *>()->grid();
    auto *triggers = designer->findChild<TriggersPage *>();
    QTRY_COMPARE_WITH_TIMEOUT(fields->rowCount(), 3, 20000);
    // The foreign key's own index is the first.
    QTRY_COMPARE_WITH_TIMEOUT(designer->findChild<IndexesPage *>()->grid()->rowCount(), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(designer->findChild<ForeignKeysPage *>()->grid()->rowCount(), 1,
                              20000);
    QTRY_COMPARE_WITH_TIMEOUT(designer->findChild<ChecksPage *>()->grid()->rowCount(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(triggers->grid()->rowCount(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(designer->findChild<OptionsPage *>()->optionsLoaded(), 20000);

    QCOMPARE(FieldsGrid::cellText(fields, 1, FieldsGrid::Name), u" lead v"_s);
    fields->item(1, FieldsGrid::Comment)->setText(u"renamed"_s);
    fields->item(1, FieldsGrid::Name)->setText(u" lead w"_s);
    triggers->grid()->setCurrentCell(0, 0);
    triggers->editor()->setPlainText(u"SET NEW.` lead w` = 2"_s);
    save(designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);

    const QString created = showCreate(m_bridge, table);
    for (const QString &part :
         {u"` lead` int(11) NOT NULL"_s, u"` lead w` int(11) DEFAULT NULL COMMENT 'renamed'"_s,
          u"`\tlead t` int(11) DEFAULT NULL"_s, u"KEY ` lead ix` (` lead w`,`\tlead t`)"_s,
          u"CONSTRAINT ` lead fk` FOREIGN KEY (`\tlead t`) REFERENCES ` lead p` (` lead id`)"_s,
          u"CONSTRAINT ` lead ck ` CHECK (` lead w` > 0)"_s}) {
        QVERIFY2(created.contains(part), qPrintable(part + u"\n\n"_s + created));
    }
    QCOMPARE(triggerDefinition(m_bridge, db.name(), u" lead tg"_s),
             u"BEFORE|INSERT| lead|SET NEW.` lead w` = 2"_s);

    // What the pages loaded back compares equal to the server: nothing is left to save.
    QTRY_COMPARE_WITH_TIMEOUT(triggers->loadedTriggers().value(0).statement,
                              u"SET NEW.` lead w` = 2"_s, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(designer->findChild<IndexesPage *>()->loadedIndexes().value(1).fields,
                              u"` lead w`, `\tlead t`"_s, 20000);
    save(designer);
    QCOMPARE(prompts.log.last(), u"information|No Changes|No changes detected."_s);
}

// The server keeps a trigger as the statement that created it, and a dump of the table carries
// that statement: a trigger the designer saved restores into another database, beside its source
// and after the source is gone, and belongs there to the restored table.
void tst_DesignSave::savedTriggersRestoreIntoAnotherDatabase()
{
    ScriptedPrompts prompts;
    QVERIFY(m_db->exec(u"CREATE TRIGGER mark_one BEFORE INSERT ON notes FOR EACH ROW "_s +
                       appendMark(u"1"_s)));
    {
        NotesTab tab(m_db->name(), &m_bridge);
        WAIT_FOR_NOTES(tab, 1);
        tab.setStatement(0, appendMark(u"2"_s));
        tab.triggers()->addTrigger();
        tab.setStatement(1, appendMark(u"3"_s));
        save(tab.designer);
        QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    }
    QCOMPARE(insertNote(), u"23"_s);
    // The save went to the table's database and came back to where the connection was.
    QCOMPARE(m_bridge.executeNativeQuerySync(u"SELECT DATABASE()"_s).rows.value(0).value(0),
             QVariant(m_other->name()));

    QTemporaryDir folder;
    const QString path = folder.filePath(u"notes.sql"_s);
    JobContext job;
    const JobOutcome dumped = dumpDatabaseToFile(
        job, {TestDatabase::connectionInfo(), m_db->name(), u"notes"_s, path, {}});
    QVERIFY2(dumped.isDone(), qPrintable(dumped.error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray dump = file.readAll();
    QVERIFY(dump.contains("DELIMITER ;;"));

    ScratchDatabase beside(u"restored"_s);
    QString output;
    QVERIFY2(TestDatabase::runClient(beside.name(), dump, &output), qPrintable(output));
    QCOMPARE(insertNoteInto(m_bridge, beside.name()), u"23"_s);
    QCOMPARE(insertNote(), u"23"_s);
    const QString owners = u"SELECT GROUP_CONCAT(DISTINCT EVENT_OBJECT_SCHEMA) FROM "
                           "information_schema.TRIGGERS WHERE TRIGGER_NAME IN "
                           "('mark_one', 'trg_notes_2') AND TRIGGER_SCHEMA = %1"_s;
    QCOMPARE(m_bridge.executeScalar(owners.arg(toSqlLiteral(beside.name()))).toString(),
             beside.name());

    m_db.reset();
    ScratchDatabase after(u"restored_after"_s);
    QVERIFY2(TestDatabase::runClient(after.name(), dump, &output), qPrintable(output));
    QCOMPARE(insertNoteInto(m_bridge, after.name()), u"23"_s);
}

// An edited or put-back trigger runs as the account it ran as. A user who may not create a
// trigger for another account gets it created as themselves, and is told so.
void tst_DesignSave::triggerKeepsItsDefiner()
{
    ScriptedPrompts prompts;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString owner = u"design_owner_"_s + pid;
    const QString plain = u"design_plain_"_s + pid;
    Accounts accounts{m_bridge, {}};
    QVERIFY(accounts.create(u"'%1'@'localhost'"_s.arg(owner)));
    QVERIFY(m_bridge.executeUpdateSync(
        u"GRANT ALL ON %1.* TO '%2'@'localhost'"_s.arg(m_db->quotedName(), owner), {}));
    QVERIFY(accounts.create(u"'%1'@'%'"_s.arg(plain), u" IDENTIFIED BY 'plain-Test-pw1'"_s));
    QVERIFY(m_bridge.executeUpdateSync(
        u"GRANT ALL ON %1.* TO '%2'@'%'"_s.arg(m_db->quotedName(), plain), {}));
    QVERIFY(m_db->exec(u"CREATE DEFINER = '%1'@'localhost' TRIGGER owned BEFORE INSERT ON notes "
                       "FOR EACH ROW "_s.arg(owner) +
                       appendMark(u"o"_s)));
    const QString ownerDefiner = owner + u"@localhost"_s;

    {
        NotesTab tab(m_db->name(), &m_bridge);
        WAIT_FOR_NOTES(tab, 1);
        tab.setStatement(0, appendMark(u"O"_s));
        save(tab.designer);
        QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
        QCOMPARE(triggerDefiner(m_bridge, m_db->name(), u"owned"_s), ownerDefiner);
        QCOMPARE(insertNote(), u"O"_s);

        QTRY_COMPARE(tab.triggers()->loadedTriggers().value(0).definer, ownerDefiner);
        tab.setStatement(0, u"SET NEW.nothing = 1"_s);
        save(tab.designer);
        QVERIFY2(prompts.log.last().contains("Trigger `owned` was put back as it was."_L1),
                 qPrintable(prompts.log.last()));
        QCOMPARE(triggerDefiner(m_bridge, m_db->name(), u"owned"_s), ownerDefiner);
    }

    DatabaseBridge plainBridge;
    ConnectionInfo info = TestDatabase::connectionInfo();
    info.username = plain;
    info.password = u"plain-Test-pw1"_s;
    const ConnectResult connected = plainBridge.connectSync(info);
    QVERIFY2(connected.ok(), qPrintable(connected.error));
    NotesTab tab(m_db->name(), &plainBridge);
    WAIT_FOR_NOTES(tab, 1);
    tab.setStatement(0, appendMark(u"P"_s));
    save(tab.designer);
    const QString message = prompts.log.last();
    QVERIFY2(message.startsWith(u"information|Success|Saved successfully.\n\nTrigger `owned` now "
                                "runs as `%1`@`%`, since the server refused to create it as "
                                "`%2`@`localhost`:\nQuery failed: "_s.arg(plain, owner)),
             qPrintable(message));
    QCOMPARE(triggerDefiner(m_bridge, m_db->name(), u"owned"_s), plain + u"@%"_s);
    QCOMPARE(insertNote(), u"P"_s);
}

// A new type keeps the character set and collation while both types are character types, and
// ON UPDATE while both are date-time types; a type typed in other letters is the same type.
void tst_DesignSave::typeChangeKeepsWhatStillApplies()
{
    ScriptedPrompts prompts;
    const QString table = u"TABLE "_s + m_db->quotedName() + ".items"_L1;
    Tab tab(m_db->name(), &m_bridge);
    WAIT_UNTIL_LOADED(tab);
    tab.combo(tab.fields(), tab.fieldRow(u"code"_s), FieldsGrid::Type)->setCurrentText(u"text"_s);
    tab.fields()->item(tab.fieldRow(u"code"_s), FieldsGrid::Length)->setText(QString());
    tab.combo(tab.fields(), tab.fieldRow(u"changed"_s), FieldsGrid::Type)
        ->setCurrentText(u"DATETIME"_s);
    tab.combo(tab.fields(), tab.fieldRow(u"label"_s), FieldsGrid::Type)
        ->setCurrentText(u"VARCHAR"_s);
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    const QString created = showCreate(m_bridge, table);
    for (const QString &part :
         {u"`code` text CHARACTER SET latin1 COLLATE latin1_bin DEFAULT NULL"_s,
          u"`changed` datetime NOT NULL DEFAULT current_timestamp() ON UPDATE "
          "current_timestamp()"_s,
          u"`label` varchar(30) NOT NULL DEFAULT ''"_s}) {
        QVERIFY2(created.contains(part), qPrintable(part + u"\n\n"_s + created));
    }

    // A type of another kind takes none of it.
    tab.waitUntilLoaded();
    tab.combo(tab.fields(), tab.fieldRow(u"code"_s), FieldsGrid::Type)->setCurrentText(u"blob"_s);
    tab.combo(tab.fields(), tab.fieldRow(u"changed"_s), FieldsGrid::Type)
        ->setCurrentText(u"date"_s);
    tab.fields()->item(tab.fieldRow(u"changed"_s), FieldsGrid::Default)->setText(QString());
    save(tab.designer);
    // The row's date-time lost its time, and the save says so.
    QCOMPARE(prompts.log.last(),
             u"warning|Warning|Changes saved, but the server changed a value (1 warning): Data "
             "truncated for column 'changed' at row 1."_s);
    const QString after = showCreate(m_bridge, table);
    QVERIFY2(after.contains("`code` blob DEFAULT NULL"_L1), qPrintable(after));
    QVERIFY2(after.contains("`changed` date NOT NULL,"_L1), qPrintable(after));
}

// The scale typed into Decimals goes with the Length, for a changed column and a new one, and
// the values written later keep their decimals. The load puts the scale back into the Length.
void tst_DesignSave::decimalsGoWithTheLength()
{
    ScriptedPrompts prompts;
    QVERIFY(m_db->exec(u"CREATE TABLE amounts (id int PRIMARY KEY, amount int DEFAULT NULL)"_s));
    const QString table = m_db->quotedName() + ".amounts"_L1;
    AmountsTab tab(m_db->name(), &m_bridge);
    QTRY_VERIFY_WITH_TIMEOUT(tab.loaded(), 20000);

    tab.setScale(1, u"decimal"_s, u"12"_s, u"2"_s);
    tab.designer->addColumn();
    tab.fields()->item(2, FieldsGrid::Name)->setText(u"ratio"_s);
    tab.setScale(2, u"DOUBLE"_s, u"16"_s, u" 6 "_s);
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    const QString created = showCreate(m_bridge, u"TABLE "_s + table);
    for (const QString &part :
         {u"`amount` decimal(12,2) DEFAULT NULL"_s, u"`ratio` double(16,6) DEFAULT NULL"_s}) {
        QVERIFY2(created.contains(part), qPrintable(part + u"\n\n"_s + created));
    }
    QVERIFY(m_db->exec(u"INSERT INTO amounts VALUES (1, 1234.567, 0.12345678)"_s));
    const QueryResult values = m_bridge.executeNativeQuerySync(
        "SELECT CAST(amount AS char), CAST(ratio AS char) FROM "_L1 + table);
    QCOMPARE(values.rows.value(0), (QList<QVariant>{u"1234.57"_s, u"0.123457"_s}));

    // Read back as the server has it: the scale in the Length. Saved again untouched, the
    // design sends nothing; the preview shows the saved column.
    QCOMPARE(tab.cell(1, FieldsGrid::Length), u"12,2"_s);
    QCOMPARE(tab.cell(1, FieldsGrid::Decimals), QString());
    QCOMPARE(tab.cell(2, FieldsGrid::Length), u"16,6"_s);
    QVERIFY(!tab.designer->isDirty());
    QTRY_VERIFY_WITH_TIMEOUT(tab.loaded(), 20000);
    QVERIFY(tab.designer->findChild<SqlPreviewPage *>()->editor()->toPlainText().contains(
        "`amount` decimal(12,2) DEFAULT NULL"_L1));
    save(tab.designer);
    QCOMPARE(prompts.log.last(), u"information|No Changes|No changes detected."_s);
    QCOMPARE(showCreate(m_bridge, u"TABLE "_s + table), created);
}

// Decimals that have no place in the column's definition stop the save before anything is
// sent, with a message that names the column; the design keeps what the user typed.
void tst_DesignSave::decimalsWithoutAPlaceAreRefused_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("error");

    QTest::newRow("no length") << u"decimal"_s << QString() << u"2"_s
                               << u"Column `amount`: Decimals needs a Length."_s;
    QTest::newRow("length with a scale")
        << u"decimal"_s << u"10,2"_s << u"2"_s
        << u"Column `amount`: Length 10,2 holds the decimals already; leave Decimals empty."_s;
    QTest::newRow("not a whole number")
        << u"decimal"_s << u"12"_s << u"2.5"_s
        << u"Column `amount`: Decimals must be a whole number, not 2.5."_s;
    // The cell would be dropped without a word: the column would not get what the user typed.
    QTest::newRow("type without a scale")
        << u"int"_s << u"11"_s << u"2"_s << u"Column `amount`: type int takes no decimals."_s;
}

void tst_DesignSave::decimalsWithoutAPlaceAreRefused()
{
    QFETCH(QString, type);
    QFETCH(QString, length);
    QFETCH(QString, decimals);
    QFETCH(QString, error);
    ScriptedPrompts prompts;
    QVERIFY(m_db->exec(u"CREATE TABLE amounts (id int PRIMARY KEY, amount int DEFAULT NULL)"_s));
    const QString table = u"TABLE "_s + m_db->quotedName() + ".amounts"_L1;
    const QString before = showCreate(m_bridge, table);
    AmountsTab tab(m_db->name(), &m_bridge);
    QTRY_VERIFY_WITH_TIMEOUT(tab.loaded(), 20000);

    tab.setScale(1, type, length, decimals);
    tab.designer->saveChanges();
    QVERIFY(!tab.designer->isSaving()); // nothing went to the connection
    QCOMPARE(prompts.log, QStringList{u"critical|Save Failed|"_s + error});
    QCOMPARE(showCreate(m_bridge, table), before);
    QVERIFY(tab.designer->isDirty());
    QCOMPARE(tab.tabs.tabText(0), u"* Design: amounts"_s);
    QCOMPARE(FieldsGrid::typeCombo(tab.fields(), 1)->currentText(), type);
    QCOMPARE(tab.cell(1, FieldsGrid::Length), length);
    QCOMPARE(tab.cell(1, FieldsGrid::Decimals), decimals);
}

// MariaDB's SHOW CREATE TABLE does not print a spatial column's SRID; a save that writes the
// column keeps it all the same, and so does the next save, built from what the first read back.
// A column that changes to another spatial type keeps its SRID too.
void tst_DesignSave::spatialColumnsKeepTheirSrid()
{
    ScriptedPrompts prompts;
    QVERIFY(m_db->exec(u"CREATE TABLE places (id int PRIMARY KEY, p POINT REF_SYSTEM_ID=4326 NOT "
                       "NULL, area GEOMETRY REF_SYSTEM_ID=3857 DEFAULT NULL); INSERT INTO places "
                       "VALUES (1, ST_GeomFromText('POINT(1 2)', 4326), NULL)"_s));
    const auto srids = [this] {
        return m_bridge
            .executeNativeQuerySync(
                "SELECT GROUP_CONCAT(G_GEOMETRY_COLUMN, '=', SRID ORDER BY G_GEOMETRY_COLUMN) "
                "FROM information_schema.GEOMETRY_COLUMNS WHERE G_TABLE_SCHEMA = "_L1 +
                toSqlLiteral(m_db->name()) + " AND G_TABLE_NAME = 'places'"_L1)
            .rows.value(0)
            .value(0)
            .toString();
    };
    QCOMPARE(srids(), u"area=3857,p=4326"_s);
    const QString table = u"TABLE "_s + m_db->quotedName() + ".places"_L1;

    QTabWidget tabs;
    auto *designer = new TableDesigner(m_db->name(), u"places"_s, &m_bridge, &tabs);
    tabs.addTab(designer, u"Design: places"_s);
    QTableWidget *fields = designer->findChild<FieldsPage *>()->grid();
    const auto loaded = [designer, fields] {
        return fields->rowCount() == 3 && designer->findChild<DesignerLoads *>()->idle();
    };
    QTRY_VERIFY_WITH_TIMEOUT(loaded(), 20000);
    fields->item(1, FieldsGrid::Comment)->setText(u"where"_s);
    save(designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    QVERIFY(showCreate(m_bridge, table).contains("`p` point NOT NULL COMMENT 'where'"_L1));
    QCOMPARE(srids(), u"area=3857,p=4326"_s);

    QTRY_VERIFY_WITH_TIMEOUT(loaded(), 20000);
    fields->item(1, FieldsGrid::Comment)->setText(u"where, again"_s);
    FieldsGrid::typeCombo(fields, 2)->setCurrentText(u"polygon"_s);
    save(designer);
    QCOMPARE(prompts.log.last(), u"information|Success|Saved successfully."_s);
    QVERIFY(showCreate(m_bridge, table).contains("`area` polygon DEFAULT NULL"_L1));
    QCOMPARE(srids(), u"area=3857,p=4326"_s);
    const QueryResult point = m_bridge.executeNativeQuerySync(
        "SELECT ST_AsText(p), ST_SRID(p) FROM "_L1 + m_db->quotedName() + ".places"_L1);
    QCOMPARE(point.rows.value(0), (QList<QVariant>{u"POINT(1 2)"_s, 4326}));
}

QTEST_MAIN(tst_DesignSave)
#include "tst_DesignSave.moc"
