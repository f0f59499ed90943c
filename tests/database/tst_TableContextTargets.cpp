/*
 * Tests resolveTableListContextTargets and resolveTreeTableContextTargets, which pick the tables a
 * context menu acts on from the clicked item and the current selection. A click on a selected row
 * or table takes all the visible selected ones, in the tree only those under the clicked database;
 * a click elsewhere takes that item alone, and no item gives an empty list.
 */
#include "TableContextTargets.h"

#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

// The choice of the tables a menu acts on.
class tst_TableContextTargets : public QObject
{
    Q_OBJECT

private slots:
    void listTargetsFollowTheClickedRow();
    void treeTargetsStayInTheClickedDatabase();
};

void tst_TableContextTargets::listTargetsFollowTheClickedRow()
{
    // Two columns per row, so a selected row counts as two selected items.
    QTableWidget list(4, 2);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int row = 0; row < 4; ++row) {
        list.setItem(row, 0, new QTableWidgetItem(QString("t%1").arg(row)));
        list.setItem(row, 1, new QTableWidgetItem("x"));
    }
    list.selectRow(3);
    // Rows 3 and 1 are selected, in that order, to show the result follows row order, not the
    // order of selection.
    list.setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 1), true);

    // One of the selected rows: all of them, in row order, whichever cell was clicked.
    QCOMPARE(resolveTableListContextTargets(&list, list.item(3, 1)), (QStringList{"t1", "t3"}));
    // Another row: that row alone, and the selection stays.
    QCOMPARE(resolveTableListContextTargets(&list, list.item(2, 0)), QStringList{"t2"});
    // Four items are two rows of two cells, so resolving a click did not change the selection.
    QCOMPARE(list.selectedItems().size(), 4);
    QCOMPARE(resolveTableListContextTargets(&list, nullptr), QStringList());
    // A selected row the filter hid since is left out.
    list.setRowHidden(1, true);
    QCOMPARE(resolveTableListContextTargets(&list, list.item(3, 1)), QStringList{"t3"});
}

void tst_TableContextTargets::treeTargetsStayInTheClickedDatabase()
{
    QTreeWidget tree;
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *connection = new QTreeWidgetItem(&tree, {"local"});
    // The kind is stored in Qt::UserRole: 1 marks a database item and 2 a table item.
    const auto child = [](QTreeWidgetItem *parent, const QString &text, int kind) {
        auto *item = new QTreeWidgetItem(parent, {text});
        item->setData(0, Qt::UserRole, kind);
        return item;
    };
    QTreeWidgetItem *shop = child(connection, "shop", 1);
    QTreeWidgetItem *other = child(connection, "other", 1);
    QTreeWidgetItem *orders = child(shop, "orders", 2);
    QTreeWidgetItem *beta = child(shop, "Beta", 2);
    QTreeWidgetItem *alpha = child(shop, "alpha", 2);
    QTreeWidgetItem *elsewhere = child(other, "accounts", 2);
    tree.expandAll();
    // accounts is selected too, but it lies in the other database.
    for (QTreeWidgetItem *item : {orders, beta, alpha, elsewhere})
        item->setSelected(true);

    // Only the tables of shop, sorted without regard to case: alpha, Beta, orders.
    QCOMPARE(resolveTreeTableContextTargets(&tree, orders),
             (QStringList{"alpha", "Beta", "orders"}));
    // A selected table the filter hid since is left out.
    beta->setHidden(true);
    QCOMPARE(resolveTreeTableContextTargets(&tree, orders), (QStringList{"alpha", "orders"}));
    beta->setHidden(false);
    alpha->setSelected(false);
    // alpha is no longer selected, so a click on it gives alpha alone.
    QCOMPARE(resolveTreeTableContextTargets(&tree, alpha), QStringList{"alpha"});
    // A click on a database item gives its own name.
    QCOMPARE(resolveTreeTableContextTargets(&tree, shop), QStringList{"shop"});
    QCOMPARE(resolveTreeTableContextTargets(&tree, nullptr), QStringList());
}

QTEST_MAIN(tst_TableContextTargets)
#include "tst_TableContextTargets.moc"
