/*
 * Tests the drop-table confirmation dialog and the drop run that follows it, against a scratch
 * database on a live connection. The dialog cases build a DropTableDialog directly and check its
 * text, size, default choice and how the confirm box gates Delete. The flow cases go through the
 * drop helper, with ScriptedPrompts answering the dialog in place of a user. They then check which
 * tables still exist, how often `done` ran and with which list, the messages recorded by kind, and
 * @@foreign_key_checks on the connection. initTestCase connects one bridge that every case shares,
 * while init gives each case a fresh scratch database, window and prompts, and cleanup destroys
 * them again.
 */
#include "DropTableDialog.h"
#include "TableDrop.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "ShownBoxes.h"
#include "TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFutureWatcher>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using Mode = DropTableDialog::ForeignKeyChecks;

namespace {

// Answers the dialog as a user would: picks the mode, ticks the box, presses Delete.
std::function<int(QDialog *)> confirmWith(const QString &mode)
{
    // The lambda captures the mode by value so it outlives the call. It assumes the dialog handed
    // in is a DropTableDialog, and it chooses the foreign-key item by its shown text ("On", "Off"
    // or "Default"). After the click it returns whatever result the dialog was left with.
    return [mode](QDialog *dialog) {
        auto *drop = qobject_cast<DropTableDialog *>(dialog);
        drop->foreignKeyBox()->setCurrentText(mode);
        drop->confirmBox()->setChecked(true);
        drop->deleteButton()->click();
        return dialog->result();
    };
}

} // namespace

class tst_TableDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dialog_data();
    void dialog();
    void deleteNeedsTheBox();
    void foreignKeyChoice_data();
    void foreignKeyChoice();
    void cancelSendsNothing();
    void callerCallsTheDropOffAfterTheDialog_data();
    void callerCallsTheDropOffAfterTheDialog();
    void severalTablesGoOnPastAFailure();
    void abortStopsBeforeTheNextTable();
    void namesAreEscaped();
    void connectionClosedDuringTheDialog_data();
    void connectionClosedDuringTheDialog();

private:
    // Counts matching rows in information_schema for the scratch schema, so the result is true
    // only when exactly one table of that name exists there.
    bool exists(const QString &table);
    // The dialogs for `tables` on the test's connection; returns once the drops have run and
    // their outcome was shown. `mayDrop` is asked once the dialog was confirmed.
    void drop(const QList<QString> &tables, const TableDrop::MayDrop &mayDrop = {});

    // A new scratch database is made for each case in init, while m_bridge is connected once and
    // serves every case, both for the drops and for the checks made afterwards.
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<DatabaseBridge> m_bridge;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Counts the calls of the `done` callback passed to showDropTableDialog; init resets it to 0.
    int m_done = 0;
    QList<QString> m_dropped; // as the last `done` was told
};

void tst_TableDrop::drop(const QList<QString> &tables, const TableDrop::MayDrop &mayDrop)
{
    // The bridge is handed over as a getter, so the flow reads it only when it needs it;
    // connectionClosedDuringTheDialog depends on this late lookup.
    TableDrop::showDropTableDialog(
        m_window.get(), m_db->name(), tables, [this] { return m_bridge.get(); }, mayDrop,
        [this](const QList<QString> &dropped) {
            ++m_done;
            m_dropped = dropped;
        });
    // The drops run behind QFutureWatcher children of the window, so an empty child list means
    // they have finished and their outcome was shown. After 20 s the QVERIFY fails; inside this
    // helper that returns only from the helper, and the calling case carries on.
    QVERIFY(QTest::qWaitFor(
        [this] { return m_window->findChildren<QFutureWatcherBase *>().isEmpty(); }, 20000));
}

void tst_TableDrop::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
}

void tst_TableDrop::init()
{
    // Each case gets its own database created from the "drop" stem, so tables from one case never
    // reach the next.
    m_db = std::make_unique<ScratchDatabase>(u"drop"_s);
    QVERIFY(m_db->isValid());
    m_window = std::make_unique<QWidget>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_done = 0;
    m_dropped.clear();
}

void tst_TableDrop::cleanup()
{
    // Destroys the prompts first, then the window together with any watcher children left on it,
    // and the scratch database last.
    m_prompts.reset();
    m_window.reset();
    m_db.reset();
}

bool tst_TableDrop::exists(const QString &table)
{
    // Single quotes in the table name are doubled, so a name such as o'x stays a string literal in
    // the query.
    return m_bridge
               ->executeScalar(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                               "TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2'"_s.arg(
                                   m_db->name(), QString(table).replace(u"'"_s, u"''"_s)))
               .toInt() == 1;
}

void tst_TableDrop::dialog_data()
{
    QTest::addColumn<QList<QString>>("tables");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // An empty string here stands for the dialog having no names label at all; dialog() maps a
    // null namesLabel to an empty QString.
    QTest::addColumn<QString>("names"); // empty: no names label

    QTest::newRow("one") << QList<QString>{u"orders"_s} << u"Confirm Delete"_s
                         << u"Are you sure you want to delete \"orders\"?"_s << QString();
    QTest::newRow("five_listed_in_full")
        << QList<QString>{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s} << u"Confirm Delete Multiple"_s
        << u"Are you sure you want to delete 5 tables?"_s << u"(a, b, c, d, e)"_s;
    // With six names only the first five are listed and "..." follows, so a, b, c, d, e, f shows
    // as "(a, b, c, d, e, ...)".
    QTest::newRow("six_cut_after_five")
        << QList<QString>{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s}
        << u"Confirm Delete Multiple"_s << u"Are you sure you want to delete 6 tables?"_s
        << u"(a, b, c, d, e, ...)"_s;
    // Names show as typed, never read as markup.
    QTest::newRow("one_with_markup_signs")
        << QList<QString>{u"<b>big</b> & <i>x</i>"_s} << u"Confirm Delete"_s
        << u"Are you sure you want to delete \"<b>big</b> & <i>x</i>\"?"_s << QString();
    // The entity "&amp;" must show literally and must not be turned into "&".
    QTest::newRow("several_with_markup_signs")
        << QList<QString>{u"<b>a</b>"_s, u"b &amp; c"_s} << u"Confirm Delete Multiple"_s
        << u"Are you sure you want to delete 2 tables?"_s << u"(<b>a</b>, b &amp; c)"_s;
}

void tst_TableDrop::dialog()
{
    QFETCH(QList<QString>, tables);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, names);
    DropTableDialog dialog(tables, nullptr);
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(shownText(dialog.messageLabel()), message);
    QCOMPARE(dialog.namesLabel() ? shownText(dialog.namesLabel()) : QString(), names);
    // The dialog is expected at a fixed width of 480 whatever the number of tables.
    QCOMPARE(dialog.width(), 480);
    QCOMPARE(dialog.foreignKeyBox()->currentText(), u"Default"_s);
    QCOMPARE(dialog.foreignKeyChecks(), Mode::Default);
}

void tst_TableDrop::deleteNeedsTheBox()
{
    // A new dialog starts with the box unchecked and Delete disabled, and Delete follows the box
    // both ways.
    DropTableDialog dialog({u"t"_s}, nullptr);
    QVERIFY(!dialog.confirmBox()->isChecked());
    QVERIFY(!dialog.deleteButton()->isEnabled());
    dialog.confirmBox()->setChecked(true);
    QVERIFY(dialog.deleteButton()->isEnabled());
    dialog.confirmBox()->setChecked(false);
    QVERIFY(!dialog.deleteButton()->isEnabled());
}

void tst_TableDrop::foreignKeyChoice_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("dropped");
    // parent is referenced by child's foreign key: with checks On the DROP fails and parent stays,
    // while with Off it is dropped.
    QTest::newRow("on_keeps_a_referenced_table") << u"On"_s << false;
    QTest::newRow("off_drops_it") << u"Off"_s << true;
}

// The choice is in force for the DROP even when another tab has switched the checks off on the
// same connection, and the connection is left with the checks on.
void tst_TableDrop::foreignKeyChoice()
{
    QFETCH(QString, mode);
    QFETCH(bool, dropped);
    QVERIFY(m_db->exec(u"CREATE TABLE parent (id INT PRIMARY KEY) ENGINE=InnoDB"_s));
    QVERIFY(m_db->exec(u"CREATE TABLE child (p INT, FOREIGN KEY (p) REFERENCES parent (id)) "
                       "ENGINE=InnoDB"_s));
    // Checks are switched off on the shared connection first, so the "On" row proves the dialog's
    // choice is what governs the DROP.
    QVERIFY(m_bridge->executeUpdateSync(u"SET FOREIGN_KEY_CHECKS = 0"_s, {}));

    m_prompts->dialogHandler = confirmWith(mode);
    drop({u"parent"_s});
    QCOMPARE(exists(u"parent"_s), !dropped);
    // In the "On" row the single drop fails, and `done` is not called at all.
    QCOMPARE(m_done, dropped ? 1 : 0);
    const QStringList critical = m_prompts->entries(u"critical"_s);
    if (dropped) {
        QCOMPARE(critical, QStringList());
    } else {
        QCOMPARE(critical.size(), 1);
        QVERIFY2(critical.first().startsWith(u"Error|Failed to drop table: Query failed: "_s) &&
                     critical.first().contains(u"foreign key"_s, Qt::CaseInsensitive),
                 qPrintable(critical.first()));
    }
    // The checks end at 1 even though they were 0 before the drop, so the run leaves them on
    // rather than putting back the earlier value.
    QCOMPARE(m_bridge->executeScalar(u"SELECT @@foreign_key_checks"_s).toInt(), 1);
}

void tst_TableDrop::cancelSendsNothing()
{
    QVERIFY(m_db->exec(u"CREATE TABLE t (id INT)"_s));
    QVERIFY(m_bridge->executeUpdateSync(u"SET FOREIGN_KEY_CHECKS = 0"_s, {}));
    m_prompts->dialogHandler = [](QDialog *dialog) {
        auto *drop = qobject_cast<DropTableDialog *>(dialog);
        drop->foreignKeyBox()->setCurrentText(u"Off"_s);
        drop->confirmBox()->setChecked(true);
        drop->cancelButton()->click();
        return dialog->result();
    };
    // The duplicated name and the choice of Off followed by Cancel must send nothing: the table
    // stays, `done` is not called, and the checks are still 0.
    drop({u"t"_s, u"t"_s});
    QVERIFY(exists(u"t"_s));
    QCOMPARE(m_done, 0);
    // Not even the foreign-key statement ran.
    QCOMPARE(m_bridge->executeScalar(u"SELECT @@foreign_key_checks"_s).toInt(), 0);
    // Puts the checks back on for the cases that follow on the same connection.
    QVERIFY(m_bridge->executeUpdateSync(u"SET FOREIGN_KEY_CHECKS = 1"_s, {}));

    // An empty list opens no dialog: the log still holds only the one entry from the cancelled
    // dialog, and `done` is not called.
    drop({});
    QCOMPARE(m_prompts->log.size(), 1);
    QCOMPARE(m_done, 0);
}

void tst_TableDrop::callerCallsTheDropOffAfterTheDialog_data()
{
    QTest::addColumn<QList<QString>>("tables");
    QTest::newRow("one_table") << QList<QString>{u"a"_s};
    QTest::newRow("several_tables") << QList<QString>{u"a"_s, u"b"_s};
}

// The caller is asked once the user has confirmed, with the dialog's choice made: when it calls
// the drop off, nothing at all is sent, not even the foreign-key statement.
void tst_TableDrop::callerCallsTheDropOffAfterTheDialog()
{
    QFETCH(QList<QString>, tables);
    QVERIFY(m_db->exec(u"CREATE TABLE a (id INT); CREATE TABLE b (id INT)"_s));
    QVERIFY(m_bridge->executeUpdateSync(u"SET FOREIGN_KEY_CHECKS = 0"_s, {}));
    m_prompts->dialogHandler = confirmWith(u"Off"_s);
    // Stays -1 if mayDrop is never asked. Once it is asked, it records how many dialogs had run by
    // then, so the value 1 shows it was asked after the dialog.
    qsizetype dialogsBefore = -1;
    drop(tables, [this, &dialogsBefore] {
        dialogsBefore = m_prompts->entries(u"execDialog"_s).size();
        return false;
    });
    QCOMPARE(dialogsBefore, 1);
    QVERIFY(exists(u"a"_s));
    QVERIFY(exists(u"b"_s));
    QCOMPARE(m_done, 0);
    // Still 0, so the Off statement chosen in the dialog was never sent once mayDrop refused.
    QCOMPARE(m_bridge->executeScalar(u"SELECT @@foreign_key_checks"_s).toInt(), 0);
    QVERIFY(m_bridge->executeUpdateSync(u"SET FOREIGN_KEY_CHECKS = 1"_s, {}));

    // Agreed: the drops run, and `done` hears which tables went.
    drop(tables, [] { return true; });
    // With mayDrop agreeing, `done` runs once with the whole list in the order given.
    QCOMPARE(m_done, 1);
    QCOMPARE(m_dropped, tables);
    QVERIFY(!exists(u"a"_s));
}

void tst_TableDrop::severalTablesGoOnPastAFailure()
{
    QVERIFY(m_db->exec(u"CREATE TABLE a (id INT)"_s));
    QVERIFY(m_db->exec(u"CREATE TABLE c (id INT)"_s));
    m_prompts->dialogHandler = confirmWith(u"Off"_s);
    // The missing middle table fails, but the drops go on: a and c are dropped, `done` receives
    // [a, c], and a single warning carries the last error, which names "missing".
    drop({u"a"_s, u"missing"_s, u"c"_s});
    QVERIFY(!exists(u"a"_s));
    QVERIFY(!exists(u"c"_s));
    QCOMPARE(m_done, 1);
    QCOMPARE(m_dropped, (QList<QString>{u"a"_s, u"c"_s}));
    const QStringList warnings = m_prompts->entries(u"warning"_s);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(u"Warning|Some tables could not be deleted. Last error: "
                                         "Query failed: "_s) &&
                 warnings.first().contains(u"missing"_s),
             qPrintable(warnings.first()));
    // The checks are back at 1 after a run in Off mode that had a failure in it.
    QCOMPARE(m_bridge->executeScalar(u"SELECT @@foreign_key_checks"_s).toInt(), 1);
}

// Abort is seen before each table: the drop under way completes, the rest are not attempted,
// and the checks are restored all the same.
void tst_TableDrop::abortStopsBeforeTheNextTable()
{
    for (const char *table : {"a", "b", "c", "d"})
        QVERIFY(m_db->exec(u"CREATE TABLE %1 (id INT)"_s.arg(QLatin1StringView(table))));
    const QList<QString> tables = {u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    // Calls dropTables directly so the abort predicate can be controlled. The predicate is asked
    // before each index: 0 and 1 return true, 2 returns false, so only a and b are tried. That
    // gives attempted 2, dropped [a, b] and ok() true, since nothing failed.
    const TableDrop::Result result = m_bridge->runExclusiveSync([&](BridgeSession &session) {
        return TableDrop::dropTables(session, m_db->name(), tables, Mode::Off,
                                     [](int index) { return index < 2; });
    });
    QCOMPARE(result.attempted, 2);
    QCOMPARE(result.dropped, (QList<QString>{u"a"_s, u"b"_s}));
    QVERIFY(result.ok());
    QVERIFY(!exists(u"b"_s));
    QVERIFY(exists(u"c"_s));
    QVERIFY(exists(u"d"_s));
    QCOMPARE(m_bridge->executeScalar(u"SELECT @@foreign_key_checks"_s).toInt(), 1);
}

// A name with backticks drops that table and no other.
void tst_TableDrop::namesAreEscaped()
{
    // Built unescaped, this name would close the identifier and name a second table,
    // `<db>`.`important`, as well. Here it is created as one table by doubling its backticks, and
    // the drop must remove that table alone.
    const QString awkward = u"x`, `%1`.`important"_s.arg(m_db->name());
    QVERIFY(m_db->exec(u"CREATE TABLE important (id INT)"_s));
    QVERIFY(m_db->exec(u"CREATE TABLE x (id INT)"_s));
    QVERIFY(
        m_db->exec(u"CREATE TABLE `%1` (id INT)"_s.arg(QString(awkward).replace(u"`"_s, u"``"_s))));
    m_prompts->dialogHandler = confirmWith(u"Default"_s);
    drop({awkward});
    QCOMPARE(m_done, 1);
    QCOMPARE(m_dropped, QList<QString>{awkward});
    QVERIFY(!exists(awkward));
    QVERIFY(exists(u"important"_s));
    QVERIFY(exists(u"x"_s));
}

void tst_TableDrop::connectionClosedDuringTheDialog_data()
{
    QTest::addColumn<QList<QString>>("tables");
    QTest::newRow("one_table") << QList<QString>{u"a"_s};
    QTest::newRow("several_tables") << QList<QString>{u"a"_s, u"b"_s};
}

// The connection closes while the dialog is open (its bridge is deleted): the drops look the
// bridge up afterwards, find none and do nothing.
void tst_TableDrop::connectionClosedDuringTheDialog()
{
    QFETCH(QList<QString>, tables);
    QVERIFY(m_db->exec(u"CREATE TABLE a (id INT); CREATE TABLE b (id INT)"_s));
    // A second bridge that the dialog handler deletes just before confirming, so the getter
    // returns null by the time the drops look the bridge up.
    auto closing = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*closing));
    m_prompts->dialogHandler = [&closing, confirm = confirmWith(u"Off"_s)](QDialog *dialog) {
        closing.reset();
        return confirm(dialog);
    };
    // Called without the helper, because nothing is expected to start that would need waiting for.
    TableDrop::showDropTableDialog(
        m_window.get(), m_db->name(), tables, [&closing] { return closing.get(); }, {},
        [this](const QList<QString> &) { ++m_done; });
    // Nothing was started that could still run.
    QVERIFY(m_window->findChildren<QFutureWatcherBase *>().isEmpty());
    QVERIFY(exists(u"a"_s));
    QVERIFY(exists(u"b"_s));
    QCOMPARE(m_done, 0);
    // The log holds only the dialog entry, so no error or warning was shown for the missing
    // bridge.
    QCOMPARE(m_prompts->log.size(), 1);
}

QTEST_MAIN(tst_TableDrop)
#include "tst_TableDrop.moc"
