#include "ConnectionProfiles.h"
#include "ConnectionTreeItems.h"

#include <QTest>
#include <QTreeWidget>

namespace {

ConnectionInfo profile(const QString &name, const QString &group = {})
{
    ConnectionInfo info;
    info.displayName = name;
    info.group = group;
    return info;
}

QStringList names(const QList<ConnectionInfo> &profiles)
{
    QStringList names;
    for (const ConnectionInfo &info : profiles)
        names.append(info.displayName);
    return names;
}

// A tree of group "G" with connections "a" and "b", and the top-level connection "c"; every
// item the profiles forget is recorded by address (never read again: it may be gone).
struct Fixture
{
    QTreeWidget tree;
    ConnectionProfiles profiles{&tree};
    QTreeWidgetItem *group = appendGroupItem(&tree, "G");
    QTreeWidgetItem *a = profiles.append(group, profile("a", "G"));
    QTreeWidgetItem *b = profiles.append(group, profile("b", "G"));
    QTreeWidgetItem *c = profiles.append(nullptr, profile("c"));
    QList<const QTreeWidgetItem *> forgotten;

    Fixture()
    {
        profiles.onForget([this](QTreeWidgetItem *item) {
            // Handlers run while the item and its profile are still there.
            QVERIFY(profiles.contains(item));
            QVERIFY(tree.indexOfTopLevelItem(item) >= 0 || item->parent());
            forgotten.append(item);
        });
    }
};

} // namespace

class tst_ConnectionProfiles : public QObject
{
    Q_OBJECT

private slots:
    void removingAnItemForgetsItsConnections();
    void clearForgetsEveryConnection();
    void profilesFollowTreeOrder();
    void uniqueDisplayName_data();
    void uniqueDisplayName();
};

void tst_ConnectionProfiles::removingAnItemForgetsItsConnections()
{
    Fixture f;
    QTreeWidgetItem *a = f.a;
    QTreeWidgetItem *b = f.b;
    f.profiles.remove(f.group);
    QCOMPARE(f.forgotten, (QList<const QTreeWidgetItem *>{a, b}));
    QVERIFY(!f.profiles.contains(a));
    QVERIFY(!f.profiles.contains(b));
    QVERIFY(!f.profiles.profile(a));
    QVERIFY(!f.profiles.find(b));
    QCOMPARE(f.tree.topLevelItemCount(), 1);
    QCOMPARE(names(f.profiles.inTreeOrder()), QStringList{"c"});

    // A new item may be given a deleted one's address: it starts without a profile.
    auto *reused = new QTreeWidgetItem(&f.tree);
    QVERIFY(!f.profiles.contains(reused));

    QTreeWidgetItem *c = f.c;
    f.profiles.remove(c);
    QCOMPARE(f.forgotten.size(), 3);
    QCOMPARE(f.forgotten.last(), c);
    QVERIFY(f.profiles.isEmpty());
    QCOMPARE(f.tree.topLevelItemCount(), 1);
}

void tst_ConnectionProfiles::clearForgetsEveryConnection()
{
    Fixture f;
    const QList<const QTreeWidgetItem *> all{f.a, f.b, f.c};
    f.profiles.clear();
    QCOMPARE(f.forgotten.size(), 3);
    for (const QTreeWidgetItem *item : all) {
        QVERIFY(f.forgotten.contains(item));
        QVERIFY(!f.profiles.contains(item));
    }
    QVERIFY(f.profiles.isEmpty());
    QCOMPARE(f.tree.topLevelItemCount(), 0);
}

void tst_ConnectionProfiles::profilesFollowTreeOrder()
{
    QTreeWidget tree;
    ConnectionProfiles profiles(&tree);
    // Items made in an order unlike the tree's, so that pointer order and tree order differ.
    QTreeWidgetItem *group = appendGroupItem(&tree, "G");
    profiles.append(nullptr, profile("third"));
    profiles.append(group, profile("first"));
    profiles.append(group, profile("second"));
    tree.insertTopLevelItem(0, tree.takeTopLevelItem(tree.indexOfTopLevelItem(group)));

    // A profile whose item left the tree is still written, at the end.
    QTreeWidgetItem *detached = profiles.append(nullptr, profile("detached"));
    detachTreeItem(&tree, detached);

    QCOMPARE(names(profiles.inTreeOrder()), (QStringList{"first", "second", "third", "detached"}));
    profiles.remove(detached);
}

void tst_ConnectionProfiles::uniqueDisplayName_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exceptFirst");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << QStringList{"Other"} << "Shop" << false << "Shop";
    QTest::newRow("taken") << QStringList{"Shop"} << "Shop" << false << "Shop (2)";
    QTest::newRow("suffix_taken") << QStringList{"Shop", "Shop (2)"} << "Shop" << false
                                  << "Shop (3)";
    QTest::newRow("case_differs") << QStringList{"shop"} << "Shop" << false << "Shop";
    // A profile keeps its own name when it is renamed.
    QTest::newRow("own_name") << QStringList{"Shop", "Other"} << "Shop" << true << "Shop";
    QTest::newRow("other_name") << QStringList{"Shop", "Other"} << "Other" << true << "Other (2)";
}

void tst_ConnectionProfiles::uniqueDisplayName()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, name);
    QFETCH(bool, exceptFirst);
    QFETCH(QString, expected);

    QTreeWidget tree;
    ConnectionProfiles profiles(&tree);
    QList<QTreeWidgetItem *> items;
    for (const QString &takenName : std::as_const(taken))
        items.append(profiles.append(nullptr, profile(takenName)));
    QCOMPARE(profiles.uniqueDisplayName(name, exceptFirst ? items.first() : nullptr), expected);
}

QTEST_MAIN(tst_ConnectionProfiles)
#include "tst_ConnectionProfiles.moc"
