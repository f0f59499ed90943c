/*
 * Tests the free functions that work on a QTreeWidget of connection-tree items: the search filter
 * that hides and shows rows, naming and checking groups, and finding items by kind and name. Each
 * test builds its own small tree, either through addItem, which sets a kind with setTreeItemKind,
 * or through appendGroupItem and appendConnectionItem. It then checks either the texts left
 * visible or the values the functions return.
 */
#include "ConnectionTreeItems.h"
#include "TreeSearchFilter.h"

#include <QTest>
#include <QTreeWidget>

namespace {

QTreeWidgetItem *addItem(QTreeWidget &tree, QTreeWidgetItem *parent, const QString &text,
                         TreeItemKind kind)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
    item->setText(0, text);
    setTreeItemKind(item, kind);
    return item;
}

// Texts of the items a user can see: not hidden themselves and not under a hidden item.
QStringList visibleTexts(const QTreeWidget &tree)
{
    QStringList texts;
    // A std::function is used so the lambda can call itself. The texts come out depth-first in
    // tree order, which is the order the expected lists in searchFilter_data use.
    const std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        if (item->isHidden())
            return;
        texts.append(item->text(0));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i));
    return texts;
}

// Builds a profile with only a display name and a group set.
ConnectionInfo profile(const QString &name, const QString &group = {})
{
    ConnectionInfo info;
    info.displayName = name;
    info.group = group;
    return info;
}

} // namespace

class tst_ConnectionTreeItems : public QObject
{
    Q_OBJECT

private slots:
    void searchFilter_data();
    void searchFilter();
    void searchFilterKeepsExpansion();
    void newGroupName_data();
    void newGroupName();
    void groupNameCheck();
    void groupLookupIsExactAndOnlyAmongGroups();
    void lookupsUpTheTree();
};

// The tree built in searchFilter is Production (group) holding shop-db and Billing, Billing >
// orders > invoice, then the top-level Local and the empty group Empty. Each row gives the search
// text and the texts expected to stay visible, in tree order.
void tst_ConnectionTreeItems::searchFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("visible");

    const QStringList all{"Production", "shop-db", "Billing", "orders",
                          "invoice",    "Local",   "Empty"};
    QTest::newRow("empty_shows_all") << QString() << all;
    // "SHOP" finds shop-db regardless of case. Its group Production stays visible as an ancestor,
    // while Billing, Local and Empty are hidden.
    QTest::newRow("capitals_find_small_letters") << "SHOP" << QStringList{"Production", "shop-db"};
    // Only the group matches "prod", so both of its connections are hidden.
    QTest::newRow("group_matching_alone_shows_alone") << "prod" << QStringList{"Production"};
    QTest::newRow("deep_match_shows_ancestors")
        << "voice" << QStringList{"Production", "Billing", "orders", "invoice"};
    QTest::newRow("matching_parent_hides_other_children")
        << "billing" << QStringList{"Production", "Billing"};
    QTest::newRow("top_level_connection") << "loc" << QStringList{"Local"};
    // Nothing matches, so every top-level row is hidden and the list is empty.
    QTest::newRow("no_match") << "zzz" << QStringList{};
}

void tst_ConnectionTreeItems::searchFilter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, visible);

    QTreeWidget tree;
    QTreeWidgetItem *production = addItem(tree, nullptr, "Production", TreeItemKind::Group);
    addItem(tree, production, "shop-db", TreeItemKind::Connection);
    QTreeWidgetItem *billing = addItem(tree, production, "Billing", TreeItemKind::Connection);
    QTreeWidgetItem *orders = addItem(tree, billing, "orders", TreeItemKind::Database);
    addItem(tree, orders, "invoice", TreeItemKind::Table);
    addItem(tree, nullptr, "Local", TreeItemKind::Connection);
    addItem(tree, nullptr, "Empty", TreeItemKind::Group);

    // A search first, so that each case also shows that a new text undoes the last one.
    applyTreeSearchFilter(&tree, "invoice");
    applyTreeSearchFilter(&tree, text);
    QCOMPARE(visibleTexts(tree), visible);
    applyTreeSearchFilter(&tree, QString());
    // An empty text shows all seven rows again.
    QCOMPARE(visibleTexts(tree).size(), 7);
}

// The collapsed group holds a match ("alpha two"). Clearing the search must leave Open expanded
// and Closed collapsed as they were before it.
void tst_ConnectionTreeItems::searchFilterKeepsExpansion()
{
    QTreeWidget tree;
    QTreeWidgetItem *open = addItem(tree, nullptr, "Open", TreeItemKind::Group);
    addItem(tree, open, "alpha", TreeItemKind::Connection);
    QTreeWidgetItem *closed = addItem(tree, nullptr, "Closed", TreeItemKind::Group);
    addItem(tree, closed, "alpha two", TreeItemKind::Connection);
    open->setExpanded(true);
    closed->setExpanded(false);

    applyTreeSearchFilter(&tree, "alpha");
    applyTreeSearchFilter(&tree, QString());
    QVERIFY(open->isExpanded());
    QVERIFY(!closed->isExpanded());
}

// The expected name is the first free one among "New Group", "New Group 2", "New Group 3"...,
// compared with case. So "New Group" is still free beside "New Group 2" or "new group".
void tst_ConnectionTreeItems::newGroupName_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << QStringList{} << "New Group";
    QTest::newRow("plain_taken") << QStringList{"New Group"} << "New Group 2";
    QTest::newRow("two_taken") << QStringList{"New Group 2", "New Group"} << "New Group 3";
    QTest::newRow("plain_free") << QStringList{"New Group 2"} << "New Group";
    QTest::newRow("other_case_is_free") << QStringList{"new group"} << "New Group";
}

void tst_ConnectionTreeItems::newGroupName()
{
    QFETCH(QStringList, groups);
    QFETCH(QString, expected);

    QTreeWidget tree;
    for (const QString &group : std::as_const(groups))
        appendGroupItem(&tree, group);
    // A connection with the plain name does not take it from the groups.
    addItem(tree, nullptr, "New Group", TreeItemKind::Connection);
    QCOMPARE(nextNewGroupName(&tree), expected);
}

// Checks names for renaming the group Dev. Empty is refused, and so is another group's exact name.
// A name differing only in case passes, Dev's own name passes, and a connection's name passes
// because only groups count.
void tst_ConnectionTreeItems::groupNameCheck()
{
    QTreeWidget tree;
    QTreeWidgetItem *dev = appendGroupItem(&tree, "Dev");
    appendGroupItem(&tree, "Prod");
    addItem(tree, nullptr, "Staging", TreeItemKind::Connection);

    QCOMPARE(checkGroupName(&tree, dev, QString()), GroupNameCheck::Empty);
    QCOMPARE(checkGroupName(&tree, dev, "Prod"), GroupNameCheck::Duplicate);
    QCOMPARE(checkGroupName(&tree, dev, "prod"), GroupNameCheck::Valid);
    QCOMPARE(checkGroupName(&tree, dev, "Dev"), GroupNameCheck::Valid);
    QCOMPARE(checkGroupName(&tree, dev, "Staging"), GroupNameCheck::Valid);
}

// The connection named "Dev" comes first in the tree, yet the lookup returns the group. Names are
// matched exactly, with no case folding or trimming, so "dev" finds nothing and "Dev " is a
// separate group.
void tst_ConnectionTreeItems::groupLookupIsExactAndOnlyAmongGroups()
{
    QTreeWidget tree;
    addItem(tree, nullptr, "Dev", TreeItemKind::Connection);
    QTreeWidgetItem *dev = appendGroupItem(&tree, "Dev");
    appendGroupItem(&tree, "Dev ");

    QCOMPARE(findGroupItem(&tree, "Dev"), dev);
    QCOMPARE(findGroupItem(&tree, "dev"), nullptr);
    QCOMPARE(groupNamesInTreeOrder(&tree), (QStringList{"Dev", "Dev "}));
    // A group made by appendGroupItem is editable and expanded.
    QVERIFY(dev->flags() & Qt::ItemIsEditable);
    QVERIFY(dev->isExpanded());
    QCOMPARE(acceptedGroupName(dev), QString("Dev"));
}

// connectionItemOf walks up from a database or table to its connection. A group, which has no
// connection above it, and nullptr both give nullptr.
void tst_ConnectionTreeItems::lookupsUpTheTree()
{
    QTreeWidget tree;
    QTreeWidgetItem *group = appendGroupItem(&tree, "G");
    QTreeWidgetItem *connection = appendConnectionItem(&tree, group, profile("c"));
    QTreeWidgetItem *shop = addItem(tree, connection, "Shop", TreeItemKind::Database);
    QTreeWidgetItem *table = addItem(tree, shop, "orders", TreeItemKind::Table);
    // Built directly rather than through addItem, so it stores no kind.
    auto *placeholder = new QTreeWidgetItem(connection, QStringList{"Loading databases..."});

    QCOMPARE(connectionItemOf(table), connection);
    QCOMPARE(connectionItemOf(shop), connection);
    QCOMPARE(connectionItemOf(group), nullptr);
    QCOMPARE(connectionItemOf(nullptr), nullptr);
    // A placeholder stores no kind: it reads as a connection item of its own.
    QCOMPARE(connectionItemOf(placeholder), placeholder);

    // findDatabaseItem matches database children by exact text. It finds nothing for another case,
    // for the placeholder even under its own text, or for a null connection.
    QCOMPARE(findDatabaseItem(connection, "Shop"), shop);
    QCOMPARE(findDatabaseItem(connection, "shop"), nullptr);
    QCOMPARE(findDatabaseItem(connection, "Loading databases..."), nullptr);
    QCOMPARE(findDatabaseItem(nullptr, "Shop"), nullptr);
}

QTEST_MAIN(tst_ConnectionTreeItems)
#include "tst_ConnectionTreeItems.moc"
