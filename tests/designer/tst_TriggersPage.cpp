/*
 * Drives TriggersPage as a widget. applyTriggers fills a grid with one row per trigger, and an
 * SqlCodeEditor shows the current row's statement. Edits in either emit DesignerPage::edited.
 * pendingChanges turns the rows into TriggerChange entries. applySavedChanges takes the changes a
 * save got through and updates the loaded list, so only the rest stay pending. The Page fixture
 * bundles the loads, a page for table t of database db, and a spy on edited.
 */
#include "DesignerLoads.h"
#include "SqlCodeEditor.h"
#include "TriggersPage.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_TriggersPage : public QObject
{
    Q_OBJECT

private slots:
    void emptyTable();
    void rowsKeepTheirStatements();
    void addAndRemove();
    void partlySavedChangesAreNotDoneAgain();
};

namespace {

// Members are built in declaration order, so loads exists before page takes its address, and the
// spy is made after page.
struct Page
{
    DesignerLoads loads;
    TriggersPage page{u"db"_s, u"t"_s, nullptr, &loads};
    QSignalSpy edited{&page, &DesignerPage::edited};

    QString editorText() const { return page.editor()->toPlainText(); }
    // Column 0 holds the name. Column 1 holds a combo box with the timing, as the check further
    // down reads.
    QString rowName(int row) const { return page.grid()->item(row, 0)->text(); }
};

// The braces give the trigger list, then an empty error string.
TriggersLoad twoTriggers()
{
    return {{{u"a"_s, u"a"_s, u"BEFORE"_s, u"INSERT"_s, u"SET NEW.x = 1"_s},
             {u"b"_s, u"b"_s, u"AFTER"_s, u"DELETE"_s, u"BEGIN\n  DELETE FROM log;\nEND"_s}},
            {}};
}

} // namespace

void tst_TriggersPage::emptyTable()
{
    Page p;
    p.page.applyTriggers({});
    QCOMPARE(p.page.grid()->rowCount(), 0);
    QVERIFY(!p.page.editor()->isEnabled());
    QVERIFY(p.editorText().isEmpty());
    QVERIFY(p.page.pendingChanges().isEmpty());

    // A failed load empties a page that was filled.
    p.page.applyTriggers(twoTriggers());
    // An error with no triggers, after a filled load, is expected to clear the page without
    // emitting edited.
    p.page.applyTriggers({{}, u"denied"_s});
    QCOMPARE(p.page.grid()->rowCount(), 0);
    QVERIFY(p.page.loadedTriggers().isEmpty());
    QVERIFY(!p.page.editor()->isEnabled());
    QCOMPARE(p.edited.count(), 0);
}

void tst_TriggersPage::rowsKeepTheirStatements()
{
    Page p;
    p.page.applyTriggers(twoTriggers());
    QCOMPARE(p.page.grid()->rowCount(), 2);
    QCOMPARE(p.page.grid()->currentRow(), 0);
    QCOMPARE(p.editorText(), u"SET NEW.x = 1"_s);
    QVERIFY(p.page.editor()->isEnabled());
    QCOMPARE(qobject_cast<QComboBox *>(p.page.grid()->cellWidget(1, 1))->currentText(), u"AFTER"_s);

    // Showing a row's statement is no edit; typing one is, and it stays with its row.
    p.page.grid()->setCurrentCell(1, 0);
    QCOMPARE(p.editorText(), u"BEGIN\n  DELETE FROM log;\nEND"_s);
    QCOMPARE(p.edited.count(), 0);
    // The editor keeps the text with its blanks, while readTriggerRow returns it trimmed.
    p.page.editor()->setPlainText(u"  SET @n = 2  \n"_s);
    QVERIFY(p.edited.count() > 0);
    p.page.grid()->setCurrentCell(0, 0);
    QCOMPARE(p.editorText(), u"SET NEW.x = 1"_s);
    p.page.grid()->setCurrentCell(1, 0);
    QCOMPARE(p.editorText(), u"  SET @n = 2  \n"_s);
    QCOMPARE(p.page.readTriggerRow(1).statement, u"SET @n = 2"_s);

    const QList<TriggerChange> changes = p.page.pendingChanges();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().loaded.name, u"b"_s);
    QCOMPARE(changes.first().wanted.statement, u"SET @n = 2"_s);

    // Only blanks around the statement differ: unchanged.
    p.page.editor()->setPlainText(u"\nBEGIN\n  DELETE FROM log;\nEND  "_s);
    QVERIFY(p.page.pendingChanges().isEmpty());
}

void tst_TriggersPage::addAndRemove()
{
    Page p;
    // The loaded name TRG_T_2 makes addTrigger pick trg_t_3, by the highest number with case
    // ignored. The new row defaults to BEFORE INSERT with an empty BEGIN/END body and no server
    // name.
    p.page.applyTriggers(
        {{{u"TRG_T_2"_s, u"TRG_T_2"_s, u"BEFORE"_s, u"UPDATE"_s, u"SET @a = 1"_s}}, {}});
    p.page.addTrigger();
    QCOMPARE(p.page.grid()->rowCount(), 2);
    QCOMPARE(p.rowName(1), u"trg_t_3"_s);
    QCOMPARE(p.page.grid()->currentRow(), 1);
    QCOMPARE(p.editorText(), u"BEGIN\nEND"_s);
    QVERIFY(p.edited.count() > 0);
    const TriggerDefinition added = p.page.readTriggerRow(1);
    QCOMPARE(added, (TriggerDefinition{QString(), u"trg_t_3"_s, u"BEFORE"_s, u"INSERT"_s,
                                       u"BEGIN\nEND"_s}));

    // Removing the current row shows the statement of the row that becomes current.
    p.page.grid()->setCurrentCell(0, 0);
    // Row 0 is current, so the loaded trigger goes and trg_t_3 moves up to row 0.
    p.page.removeTrigger();
    QCOMPARE(p.page.grid()->rowCount(), 1);
    QCOMPARE(p.rowName(0), u"trg_t_3"_s);
    QCOMPARE(p.editorText(), p.page.readTriggerRow(p.page.grid()->currentRow()).statement);
    QCOMPARE(p.page.readTriggerRow(0).statement, u"BEGIN\nEND"_s);
    const QList<TriggerChange> changes = p.page.pendingChanges();
    // The drop of the loaded trigger comes first, then the create of the new row.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).loaded.name, u"TRG_T_2"_s);
    QVERIFY(!changes.at(0).createsWanted());
    QCOMPARE(changes.at(1).wanted.name, u"trg_t_3"_s);
    QVERIFY(!changes.at(1).dropsLoaded());

    p.page.removeTrigger();
    QCOMPARE(p.page.grid()->rowCount(), 0);
    QVERIFY(!p.page.editor()->isEnabled());
    p.page.removeTrigger(); // no row: nothing
    QCOMPARE(p.page.grid()->rowCount(), 0);
}

// A save stopped at its second trigger: the first one took effect and the second is gone from
// the server. The next save creates the second one and leaves the first alone.
void tst_TriggersPage::partlySavedChangesAreNotDoneAgain()
{
    Page p;
    p.page.applyTriggers(twoTriggers());
    p.page.grid()->item(0, 0)->setText(u"a2"_s);
    p.page.grid()->setCurrentCell(1, 0);
    p.page.editor()->setPlainText(u"SET @b = 1"_s);
    const QList<TriggerChange> changes = p.page.pendingChanges();
    QCOMPARE(changes.size(), 2);

    // One change, the rename to a2, counts as done. With true, b's loaded trigger counts as gone
    // from the server, so only a2 stays loaded and b is left as a create with no drop.
    p.page.applySavedChanges(changes, 1, true);
    QCOMPARE(p.page.loadedTriggers().size(), 1);
    QCOMPARE(p.page.loadedTriggers().first().serverName, u"a2"_s);
    const QList<TriggerChange> left = p.page.pendingChanges();
    QCOMPARE(left.size(), 1);
    QVERIFY(!left.first().dropsLoaded());
    QCOMPARE(left.first().wanted.statement, u"SET @b = 1"_s);

    // The failing change put its trigger back: it is still to be done, as a change.
    p.page.applyTriggers(twoTriggers());
    p.page.grid()->item(0, 0)->setText(u"a2"_s);
    p.page.grid()->item(1, 0)->setText(u"b2"_s);
    // With false, b stays loaded, so the second change still drops b and creates b2.
    p.page.applySavedChanges(p.page.pendingChanges(), 1, false);
    const QList<TriggerChange> again = p.page.pendingChanges();
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.first().loaded.serverName, u"b"_s);
    QCOMPARE(again.first().wanted.name, u"b2"_s);
}

QTEST_MAIN(tst_TriggersPage)
#include "tst_TriggersPage.moc"
