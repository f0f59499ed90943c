/*
 * Tests IndexFieldDialog, which turns an index's field list into grid rows and back. Each row
 * holds a column, an optional prefix length and a sort order. The data-driven case feeds field
 * strings against the fixed tableColumns and compares both the grid, read through rows, and
 * getResult. rowOperations checks moving, adding and removing rows, including the cases where
 * nothing may change.
 */
#include "IndexFieldDialog.h"

#include <QComboBox>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_IndexFieldDialog : public QObject
{
    Q_OBJECT

private slots:
    void readsAndWritesFieldLists_data();
    void readsAndWritesFieldLists();
    void rowOperations();
};

namespace {

// Includes one name with a backtick and one with a comma, so that quoting and list splitting can
// be seen to keep such names whole.
const QList<QString> tableColumns{u"id"_s,    u"a"_s,      u"b"_s,  u"c"_s,
                                  u"title"_s, u"we`ird"_s, u"x,y"_s};

// The grid is found by its object name, so renaming it in the dialog breaks every test here.
QTableWidget *grid(const IndexFieldDialog &dialog)
{
    return dialog.findChild<QTableWidget *>(u"indexFieldGrid"_s);
}

// Each row as "column|sub part|order".
QStringList rows(const IndexFieldDialog &dialog)
{
    QStringList rows;
    const QTableWidget *g = grid(dialog);
    for (int row = 0; row < g->rowCount(); ++row) {
        // Columns 0 and 2 are combo cell widgets, so their text comes from currentText; the sub
        // part is a plain item whose text is empty when there is no prefix.
        rows.append(qobject_cast<QComboBox *>(g->cellWidget(row, 0))->currentText() + u'|' +
                    g->item(row, 1)->text() + u'|' +
                    qobject_cast<QComboBox *>(g->cellWidget(row, 2))->currentText());
    }
    return rows;
}

} // namespace

void tst_IndexFieldDialog::readsAndWritesFieldLists_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("result");

    // An entry with no order shows ASC, and the result writes ASC out in full.
    QTest::newRow("loaded_list") << u"`a`, `b`"_s << QStringList{u"a||ASC"_s, u"b||ASC"_s}
                                 << u"`a` ASC, `b` ASC"_s;
    QTest::newRow("prefix_and_desc")
        << u"`title`(20) DESC"_s << QStringList{u"title|20|DESC"_s} << u"`title`(20) DESC"_s;
    QTest::newRow("lower_case_order")
        << u"`c` desc"_s << QStringList{u"c||DESC"_s} << u"`c` DESC"_s;
    // Only backtick-quoted names are read, so an unquoted list yields no rows and an empty result.
    QTest::newRow("unquoted_entries_skipped") << u"a, b"_s << QStringList{} << QString();
    // A name missing from tableColumns opens on the first column, id, and keeps its prefix of 4.
    QTest::newRow("unknown_column_opens_on_first")
        << u"`gone`(4)"_s << QStringList{u"id|4|ASC"_s} << u"`id`(4) ASC"_s;
    // The doubled backtick is read as one and doubled again on output, and the comma inside `x,y`
    // does not split the entry.
    QTest::newRow("odd_names") << u"`we``ird`(3), `x,y` DESC"_s
                               << QStringList{u"we`ird|3|ASC"_s, u"x,y||DESC"_s}
                               << u"`we``ird`(3) ASC, `x,y` DESC"_s;
}

void tst_IndexFieldDialog::readsAndWritesFieldLists()
{
    QFETCH(QString, fields);
    QFETCH(QStringList, rows);
    QFETCH(QString, result);
    IndexFieldDialog dialog(fields, tableColumns);
    QCOMPARE(dialog.windowTitle(), u"Fields"_s);
    QCOMPARE(::rows(dialog), rows);
    QCOMPARE(dialog.getResult(), result);
}

void tst_IndexFieldDialog::rowOperations()
{
    IndexFieldDialog dialog(u"`a`, `b`(5) DESC, `c`"_s, tableColumns);
    QTableWidget *g = grid(dialog);
    const QStringList loaded{u"a||ASC"_s, u"b|5|DESC"_s, u"c||ASC"_s};

    // Without a current row, and at the edges, nothing moves or goes.
    g->setCurrentCell(-1, -1);
    // With no current row both calls do nothing.
    dialog.moveDown();
    dialog.removeRow();
    QCOMPARE(rows(dialog), loaded);
    g->setCurrentCell(0, 0);
    dialog.moveUp();
    g->setCurrentCell(2, 0);
    dialog.moveDown();
    QCOMPARE(rows(dialog), loaded);

    // A moved row stays selected as it goes.
    g->setCurrentCell(1, 0);
    // Trace: a, b, c with b current. Up gives b, a, c with row 0 current, and two downs give a, c,
    // b with row 2 current.
    dialog.moveUp();
    QCOMPARE(g->currentRow(), 0);
    dialog.moveDown();
    dialog.moveDown();
    QCOMPARE(g->currentRow(), 2);
    QCOMPARE(rows(dialog), (QStringList{u"a||ASC"_s, u"c||ASC"_s, u"b|5|DESC"_s}));

    // A new row goes to the end with the first table column, id, and ASC.
    dialog.addRow();
    QCOMPARE(rows(dialog).last(), u"id||ASC"_s);
    // Removing row 0 (a) leaves c, b(5) DESC and id, in that order.
    g->setCurrentCell(0, 0);
    dialog.removeRow();
    QCOMPARE(dialog.getResult(), u"`c` ASC, `b`(5) DESC, `id` ASC"_s);
}

QTEST_MAIN(tst_IndexFieldDialog)
#include "tst_IndexFieldDialog.moc"
