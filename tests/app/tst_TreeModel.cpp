/*
 * Checks TreeModel, the item model behind the connection tree. The tests cover where each node
 * added by addGroup, addConnection, addDatabase and addTable lands, what every role returns, and
 * which signals setLoading, a first child and clear emit. They also check that node ids stay
 * distinct for awkward names. populate() builds a small shared tree, and find() locates nodes by
 * their id, so tests address nodes by id rather than by position. QAbstractItemModelTester watches
 * two of the tests, so every insertion and reset there is checked against the item model contract.
 */
#include "TreeModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Searches depth first: each row is compared before its subtree, so the first match in that order
// wins, and an invalid index means no node has the id.
QModelIndex find(const TreeModel &model, const QString &id, const QModelIndex &parent = {})
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data(TreeModel::IdRole).toString() == id)
            return index;
        const QModelIndex below = find(model, id, index);
        if (below.isValid())
            return below;
    }
    return {};
}

// Two groups of the same name, a connection inside the first, one at the top level, a database
// with two tables.
void populate(TreeModel &model)
{
    // Both groups named "Prod" become separate rows; the tests below show that "shop" goes only
    // into the first one.
    model.addGroup(QStringLiteral("Prod"));
    model.addGroup(QStringLiteral("Prod"));
    model.addConnection(QStringLiteral("Prod"), QStringLiteral("shop"), QStringLiteral("Shop"));
    // No group is named "Nowhere", so this connection ends up as the third top-level row.
    model.addConnection(QStringLiteral("Nowhere"), QStringLiteral("local"),
                        QStringLiteral("Local"));
    // Database and table ids join the parent ids with "/", giving "shop/sales" and
    // "shop/sales/orders".
    model.addDatabase(QStringLiteral("shop"), QStringLiteral("sales"));
    model.addTable(QStringLiteral("shop"), QStringLiteral("sales"), QStringLiteral("orders"));
    model.addTable(QStringLiteral("shop"), QStringLiteral("sales"), QStringLiteral("items"));
}

} // namespace

class tst_TreeModel : public QObject
{
    Q_OBJECT

private slots:
    void modelStaysConsistent();
    void nodesLandWhereTheirIdsSay();
    void rolesReportNodeFields();
    void unknownParentsAddNothing();
    void emptyConnectionIdMeansTheRoot();
    void setLoadingAnnouncesOnlyThatRole();
    void firstChildAnnouncesHasChildren();
    void clearStartsAgainAtRowZero();
    void idsStayUniqueForAnyNames();
};

// The tester flags any contract breach while the model fills, changes loading flags (including for
// an empty id), clears and refills. The final count of three proves that clear() dropped the
// earlier tree rather than keeping it.
void tst_TreeModel::modelStaysConsistent()
{
    TreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    populate(model);
    model.setLoading(QStringLiteral("shop/sales"), true);
    model.setLoading(QString(), true);
    model.clear();
    populate(model);
    QCOMPARE(model.rowCount(), 3);
}

void tst_TreeModel::nodesLandWhereTheirIdsSay()
{
    TreeModel model;
    populate(model);

    // The three top-level rows are the two groups and "local"; only the first group holds "shop".
    QCOMPARE(model.rowCount(), 3);
    const QModelIndex firstGroup = model.index(0, 0);
    QCOMPARE(model.rowCount(firstGroup), 1);
    QCOMPARE(model.rowCount(model.index(1, 0)), 0);

    const QModelIndex shop = model.index(0, 0, firstGroup);
    QCOMPARE(shop.data(TreeModel::IdRole).toString(), QStringLiteral("shop"));
    QCOMPARE(shop.parent(), firstGroup);
    QVERIFY(!firstGroup.parent().isValid());

    const QModelIndex local = model.index(2, 0);
    QCOMPARE(local.data(TreeModel::IdRole).toString(), QStringLiteral("local"));
    // Kinds are numbered as throughout these tests: 0 group, 1 connection, 2 database, 3 table.
    QCOMPARE(local.data(TreeModel::KindRole).toInt(), 1);

    const QModelIndex items = find(model, QStringLiteral("shop/sales/items"));
    QVERIFY(items.isValid());
    QCOMPARE(items.row(), 1);
    QCOMPARE(items.parent(), find(model, QStringLiteral("shop/sales")));

    // Only column 0 exists, and rows outside 0..2 at the top level give invalid indexes.
    QVERIFY(!model.index(0, 1).isValid());
    QVERIFY(!model.index(3, 0).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
}

void tst_TreeModel::rolesReportNodeFields()
{
    TreeModel model;
    populate(model);

    // The custom roles run from 257, one past Qt::UserRole (256), and carry these names.
    const QHash<int, QByteArray> names = model.roleNames();
    const QHash<int, QByteArray> expected{
        {257, "label"},   {258, "kind"},     {259, "nodeId"},      {260, "icon"},
        {261, "loading"}, {262, "expanded"}, {263, "hasChildren"},
    };
    QCOMPARE(names, expected);

    // DisplayRole mirrors the label, the icon is a resource path returned through IconRole while
    // DecorationRole stays empty, and expanded and loading start false. Only the table, which has
    // no children, reports hasChildren false.
    const struct
    {
        const char *id;
        int kind;
        const char *label;
        const char *icon;
        bool hasChildren;
    } rows[] = {
        {"Prod", 0, "Prod", ":/icons/folder.svg", true},
        {"shop", 1, "Shop", ":/icons/connection.svg", true},
        {"shop/sales", 2, "sales", ":/icons/database.svg", true},
        {"shop/sales/orders", 3, "orders", ":/icons/table.svg", false},
    };
    for (const auto &row : rows) {
        const QModelIndex index = find(model, QString::fromLatin1(row.id));
        QVERIFY2(index.isValid(), row.id);
        QCOMPARE(index.data(TreeModel::KindRole).toInt(), row.kind);
        QCOMPARE(index.data(TreeModel::LabelRole).toString(), QString::fromLatin1(row.label));
        QCOMPARE(index.data(Qt::DisplayRole).toString(), QString::fromLatin1(row.label));
        QCOMPARE(index.data(TreeModel::IconRole).toString(), QString::fromLatin1(row.icon));
        QCOMPARE(index.data(TreeModel::HasChildrenRole).toBool(), row.hasChildren);
        QCOMPARE(index.data(TreeModel::ExpandedRole).toBool(), false);
        QCOMPARE(index.data(TreeModel::LoadingRole).toBool(), false);
        QVERIFY(!index.data(Qt::DecorationRole).isValid());
    }
}

// An unknown connection, an unknown database and an empty database id must each insert no row.
void tst_TreeModel::unknownParentsAddNothing()
{
    TreeModel model;
    populate(model);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.addDatabase(QStringLiteral("missing"), QStringLiteral("db"));
    model.addTable(QStringLiteral("shop"), QStringLiteral("missing"), QStringLiteral("t"));
    // A table is found only through its database's id, never by the connection alone.
    model.addTable(QStringLiteral("shop"), QString(), QStringLiteral("t"));
    QCOMPARE(inserted.count(), 0);
}

// An empty connection id puts the database at the root, yet its id is still joined with "/",
// giving "/loose".
void tst_TreeModel::emptyConnectionIdMeansTheRoot()
{
    TreeModel model;
    model.addDatabase(QString(), QStringLiteral("loose"));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data(TreeModel::IdRole).toString(), QStringLiteral("/loose"));
    QCOMPARE(model.index(0, 0).data(TreeModel::KindRole).toInt(), 2);
}

// dataChanged arguments are topLeft, bottomRight and roles; exactly one emission must name only
// LoadingRole. Unknown or empty ids must emit nothing.
void tst_TreeModel::setLoadingAnnouncesOnlyThatRole()
{
    TreeModel model;
    populate(model);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.setLoading(QStringLiteral("shop/sales"), true);
    QCOMPARE(changed.count(), 1);
    const QModelIndex sales = find(model, QStringLiteral("shop/sales"));
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), sales);
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{TreeModel::LoadingRole});
    QCOMPARE(sales.data(TreeModel::LoadingRole).toBool(), true);

    model.setLoading(QStringLiteral("missing"), true);
    model.setLoading(QString(), true);
    QCOMPARE(changed.count(), 1);
}

// The parent is told only when its first child arrives, since that is the only time hasChildren
// flips from false to true.
void tst_TreeModel::firstChildAnnouncesHasChildren()
{
    TreeModel model;
    model.addConnection(QString(), QStringLiteral("local"), QStringLiteral("Local"));
    const QModelIndex local = find(model, QStringLiteral("local"));
    QCOMPARE(local.data(TreeModel::HasChildrenRole).toBool(), false);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.addDatabase(QStringLiteral("local"), QStringLiteral("scratch"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), local);
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{TreeModel::HasChildrenRole});
    QCOMPARE(local.data(TreeModel::HasChildrenRole).toBool(), true);

    // Further children change nothing the parent shows; top-level rows have no parent to tell.
    model.addDatabase(QStringLiteral("local"), QStringLiteral("other"));
    model.addGroup(QStringLiteral("Prod"));
    QCOMPARE(changed.count(), 1);
}

// clear() emits a single modelReset. The next insert is then announced at row 0 (argument 1) under
// the invalid root parent (argument 0).
void tst_TreeModel::clearStartsAgainAtRowZero()
{
    TreeModel model;
    populate(model);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.clear();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 0);

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.addGroup(QStringLiteral("Next"));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QVERIFY(!inserted.at(0).at(0).value<QModelIndex>().isValid());
}

// A plain "/" join would give the id "c/a/b/c" both to table "b/c" in database "a" and to table
// "c" in database "a/b". The database "a%2Fb" must also stay apart from an escaped "a/b", so the
// escaping has to tell a literal "%2F" from an escaped separator.
void tst_TreeModel::idsStayUniqueForAnyNames()
{
    TreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A connection named like its group, databases and tables whose names hold the separator
    // and the escape character.
    model.addGroup(QStringLiteral("c"));
    model.addConnection(QStringLiteral("c"), QStringLiteral("c"), QStringLiteral("C"));
    model.addDatabase(QStringLiteral("c"), QStringLiteral("a/b"));
    model.addDatabase(QStringLiteral("c"), QStringLiteral("a"));
    model.addDatabase(QStringLiteral("c"), QStringLiteral("a%2Fb"));
    model.addTable(QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b/c"));
    model.addTable(QStringLiteral("c"), QStringLiteral("a/b"), QStringLiteral("c"));
    model.addTable(QStringLiteral("c"), QStringLiteral("a%2Fb"), QStringLiteral("c"));

    const QModelIndex group = model.index(0, 0);
    const QModelIndex connection = model.index(0, 0, group);
    QCOMPARE(connection.data(TreeModel::KindRole).toInt(), 1);
    QCOMPARE(model.rowCount(group), 1);
    // Connection "c" goes inside group "c" rather than beside it, and it holds all three
    // databases.
    QCOMPARE(model.rowCount(connection), 3);

    QSet<QString> ids;
    // Walks the whole tree with a stack of parents, gathering ids; only databases and tables must
    // be unique.
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            const QString id = index.data(TreeModel::IdRole).toString();
            // The group and its connection share the name the user gave both.
            if (index.data(TreeModel::KindRole).toInt() >= 2)
                QVERIFY2(!ids.contains(id), qPrintable(id));
            ids.insert(id);
            pending.append(index);
        }
    }
    // Feeding each table's id back into setLoading must touch exactly that table, so ids lead back
    // to their own nodes and do not merely differ.
    for (int row = 0; row < 3; ++row) {
        const QModelIndex database = model.index(row, 0, connection);
        QCOMPARE(model.rowCount(database), 1);
        const QModelIndex table = model.index(0, 0, database);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setLoading(table.data(TreeModel::IdRole).toString(), true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), table);
    }
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_TreeModel)
#include "tst_TreeModel.moc"
