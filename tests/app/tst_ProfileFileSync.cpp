#include "ConnectionDialog.h"
#include "ConnectionTree.h"
#include "ConnectionTreeItems.h"
#include "MainWindow.h"
#include "ScreenshotFolder.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "TestProfiles.h"
#include "TestWindow.h"

#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One copy of the program, started over the profile file and group list as they are stored.
class Copy : public TestWindow
{
public:
    Copy()
        : TestWindow(TestProfiles::stored(), TestProfiles::storedGroups(), Shown::Yes,
                     std::make_unique<ScriptedAppPrompts>())
    {}

    // Runs `change` as the user of this copy: its questions and messages are this copy's.
    void act(const std::function<void(Copy &)> &change)
    {
        UserPrompts *others = UserPrompts::install(prompts.get());
        change(*this);
        UserPrompts::install(others);
    }

    ProfileChange add(const QString &name, const QString &group = {}) const
    {
        return window->addConnectionProfile(TestProfiles::offline(name, group));
    }

    void setHost(const QString &name, const QString &host) const
    {
        QTreeWidgetItem *connection = item(name);
        ConnectionInfo profile = *window->connectionProfile(connection);
        profile.host = host;
        (void)window->updateConnectionProfile(connection, profile);
    }

    void remove(const QString &name) const
    {
        prompts->questionAnswers = {QMessageBox::Yes};
        menu(item(name), u"Delete Connection"_s);
    }

    void move(const QString &name, const QString &group) const
    {
        emit qobject_cast<ConnectionTree *>(tree())->itemMoved(item(name), item(group));
    }

    void newGroup() const { QMetaObject::invokeMethod(window.get(), "handleNewGroup"); }

    void renameGroup(const QString &name, const QString &newName) const
    {
        item(name)->setText(0, newName);
    }

    void removeGroup(const QString &name) const
    {
        prompts->questionAnswers = {QMessageBox::Yes};
        menu(item(name), u"Delete Group"_s);
    }

    // "name @group" for every connection of the tree, sorted.
    QStringList shownProfiles() const
    {
        QStringList shown;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *top = tree()->topLevelItem(i);
            if (treeItemKind(top) != TreeItemKind::Group) {
                shown.append(top->text(0) + u" @"_s);
                continue;
            }
            for (int c = 0; c < top->childCount(); ++c)
                shown.append(top->child(c)->text(0) + u" @"_s + top->text(0));
        }
        shown.sort();
        return shown;
    }

    QStringList shownGroups() const { return groupNamesInTreeOrder(tree()); }

    // "name=host" for every connection of the tree, sorted.
    QStringList shownHosts() const
    {
        QStringList hosts;
        for (QTreeWidgetItem *found :
             tree()->findItems(u"*"_s, Qt::MatchWildcard | Qt::MatchRecursive)) {
            if (const std::optional<ConnectionInfo> profile = window->connectionProfile(found))
                hosts.append(profile->displayName + u'=' + profile->host);
        }
        hosts.sort();
        return hosts;
    }

    QStringList saveErrors() const
    {
        return prompts->entries(u"warning"_s).filter(QRegularExpression(u"^Save Error\\|"_s));
    }
};

using Change = std::function<void(Copy &)>;

struct Row
{
    const char *tag;
    Change first;
    Change second;
    QStringList profiles;   // the file's "name @group", in its order, after both saves
    QStringList groups;     // the stored group list after both saves
    QString refusal;        // what the second copy says when it writes nothing
    QStringList hosts = {}; // "name=host" of edited profiles, as the file holds them afterwards
};

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The groups a tree shows for the row's result: those stored, and those its profiles name.
QStringList groupsOf(const Row &row)
{
    QStringList groups = row.groups;
    for (const QString &profile : row.profiles) {
        const QString group = profile.section(u" @"_s, 1);
        if (!group.isEmpty() && !groups.contains(group))
            groups.append(group);
    }
    return sorted(groups);
}

QStringList storedHosts()
{
    QStringList hosts;
    for (const ConnectionInfo &profile : TestProfiles::stored())
        hosts.append(profile.displayName + u'=' + profile.host);
    return sorted(hosts);
}

// Both copies start with alpha and beta in Web, gamma at the top, and the empty group Empty.
QList<Row> rows()
{
    const QStringList initial{u"alpha @Web"_s, u"beta @Web"_s, u"gamma @"_s};
    const QStringList groups{u"Web"_s, u"Empty"_s};
    return {
        {"add_add",
         [](Copy &c) { (void)c.add(u"Twin-2"_s); },
         [](Copy &c) { (void)c.add(u"Twin-1"_s); },
         initial + QStringList{u"Twin-2 @"_s, u"Twin-1 @"_s},
         groups,
         {}},
        {"add_add_same_name",
         [](Copy &c) { (void)c.add(u"Prod"_s, u"Web"_s); },
         [](Copy &c) { (void)c.add(u"Prod"_s); },
         {u"alpha @Web"_s, u"beta @Web"_s, u"Prod @Web"_s, u"gamma @"_s, u"Prod (2) @"_s},
         groups,
         {}},
        {"add_in_new_group_edit",
         [](Copy &c) { (void)c.add(u"delta"_s, u"Batch"_s); },
         [](Copy &c) { c.setHost(u"gamma"_s, u"moved.example"_s); },
         initial + QStringList{u"delta @Batch"_s},
         groups + QStringList{u"Batch"_s},
         {},
         {u"gamma=moved.example"_s}},
        {"edit_edit",
         [](Copy &c) { c.setHost(u"alpha"_s, u"first.example"_s); },
         [](Copy &c) { c.setHost(u"gamma"_s, u"second.example"_s); },
         initial,
         groups,
         {},
         {u"alpha=first.example"_s, u"gamma=second.example"_s}},
        {"edit_edit_same",
         [](Copy &c) { c.setHost(u"alpha"_s, u"first.example"_s); },
         [](Copy &c) { c.setHost(u"alpha"_s, u"second.example"_s); },
         initial,
         groups,
         u"'alpha' was changed in another copy of the program."_s,
         {u"alpha=first.example"_s}},
        {"delete_edit",
         [](Copy &c) { c.remove(u"beta"_s); },
         [](Copy &c) { c.setHost(u"gamma"_s, u"second.example"_s); },
         {u"alpha @Web"_s, u"gamma @"_s},
         groups,
         {},
         {u"gamma=second.example"_s}},
        {"delete_edit_same",
         [](Copy &c) { c.remove(u"alpha"_s); },
         [](Copy &c) { c.setHost(u"alpha"_s, u"second.example"_s); },
         {u"beta @Web"_s, u"gamma @"_s},
         groups,
         u"'alpha' was deleted in another copy of the program."_s},
        {"edit_delete_same",
         [](Copy &c) { c.setHost(u"alpha"_s, u"first.example"_s); },
         [](Copy &c) { c.remove(u"alpha"_s); },
         initial,
         groups,
         u"'alpha' was changed in another copy of the program."_s,
         {u"alpha=first.example"_s}},
        {"delete_delete_same",
         [](Copy &c) { c.remove(u"beta"_s); },
         [](Copy &c) { c.remove(u"beta"_s); },
         {u"alpha @Web"_s, u"gamma @"_s},
         groups,
         {}},
        {"move_add",
         [](Copy &c) { c.move(u"gamma"_s, u"Empty"_s); },
         [](Copy &c) { (void)c.add(u"delta"_s); },
         {u"alpha @Web"_s, u"beta @Web"_s, u"gamma @Empty"_s, u"delta @"_s},
         groups,
         {}},
        {"new_group_rename_group",
         [](Copy &c) { c.newGroup(); },
         [](Copy &c) { c.renameGroup(u"Web"_s, u"Sites"_s); },
         {u"alpha @Sites"_s, u"beta @Sites"_s, u"gamma @"_s},
         {u"Empty"_s, u"New Group"_s, u"Sites"_s},
         {}},
        {"rename_group_add_into_it",
         [](Copy &c) { c.renameGroup(u"Web"_s, u"Sites"_s); },
         [](Copy &c) { (void)c.add(u"delta"_s, u"Web"_s); },
         {u"alpha @Sites"_s, u"beta @Sites"_s, u"gamma @"_s, u"delta @Web"_s},
         {u"Sites"_s, u"Empty"_s},
         {}},
        {"delete_group_add",
         [](Copy &c) { c.removeGroup(u"Web"_s); },
         [](Copy &c) { (void)c.add(u"delta"_s); },
         {u"gamma @"_s, u"delta @"_s},
         {u"Empty"_s},
         {}},
        {"delete_empty_group_new_group",
         [](Copy &c) { c.removeGroup(u"Empty"_s); },
         [](Copy &c) { c.newGroup(); },
         initial,
         {u"Web"_s, u"New Group"_s},
         {}},
    };
}

} // namespace

class tst_ProfileFileSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void twoCopies_data();
    void twoCopies();
    void openConnectionStaysWhenDeletedElsewhere();
    void editorOfConnectionDeletedElsewhereChangesNothing();
    void screenshots();
};

void tst_ProfileFileSync::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(u"VadrelTeam"_s);
    QCoreApplication::setApplicationName(u"Vadrel"_s);
}

void tst_ProfileFileSync::init()
{
    QDir(QFileInfo(TestProfiles::filePath()).path()).removeRecursively();
    QSettings(u"Vadrel"_s, u"Vadrel"_s).remove(u"groups"_s);
}

void tst_ProfileFileSync::twoCopies_data()
{
    QTest::addColumn<int>("row");
    const QList<Row> all = rows();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].tag) << i;
}

// Two copies of the program read the same file; the first saves a change, then the second,
// which never read the first one's. Each change is in the file afterwards, or the second copy
// says why it wrote nothing; either way its tree then shows what the file holds.
void tst_ProfileFileSync::twoCopies()
{
    QFETCH(int, row);
    const Row expected = rows().at(row);
    QVERIFY(TestProfiles::store({TestProfiles::offline(u"alpha"_s, u"Web"_s),
                                 TestProfiles::offline(u"beta"_s, u"Web"_s),
                                 TestProfiles::offline(u"gamma"_s)},
                                {u"Web"_s, u"Empty"_s}));
    Copy first;
    Copy second;

    first.act(expected.first);
    QCOMPARE(first.saveErrors(), QStringList());
    const QStringList afterFirst = TestProfiles::storedNamesAndGroups();
    second.act(expected.second);

    QCOMPARE(TestProfiles::storedNamesAndGroups(), expected.profiles);
    for (const QString &host : expected.hosts)
        QVERIFY2(storedHosts().contains(host), qPrintable(host));
    QCOMPARE(sorted(TestProfiles::storedGroups()), sorted(expected.groups));
    if (expected.refusal.isEmpty()) {
        QCOMPARE(second.saveErrors(), QStringList());
    } else {
        QCOMPARE(TestProfiles::storedNamesAndGroups(), afterFirst);
        QCOMPARE(second.saveErrors().size(), 1);
        QVERIFY2(second.saveErrors().first().startsWith(
                     u"Save Error|The connection profiles could not be saved.\n"_s +
                     expected.refusal + u"\n"_s),
                 qPrintable(second.saveErrors().first()));
    }
    // The second copy shows what the file holds, the first copy's change included.
    QCOMPARE(second.shownProfiles(), sorted(expected.profiles));
    QCOMPARE(second.shownHosts(), storedHosts());
    QCOMPARE(sorted(second.shownGroups()), groupsOf(expected));

    Copy restarted;
    QCOMPARE(restarted.shownProfiles(), sorted(expected.profiles));
}

// A connection that is open in one copy stays there, and in the file, when another copy deletes
// its profile; a closed one goes.
void tst_ProfileFileSync::openConnectionStaysWhenDeletedElsewhere()
{
    QVERIFY(TestProfiles::store({TestProfiles::server(u"A"_s), TestProfiles::server(u"B"_s),
                                 TestProfiles::server(u"D"_s)}));
    Copy first;
    Copy second;
    QTreeWidgetItem *open = first.item(u"B"_s);
    first.activate(open);
    QTRY_VERIFY_WITH_TIMEOUT(open->childCount() > 0 && first.window->getBridgeForItem(open),
                             serverWait);

    second.act([](Copy &c) {
        c.remove(u"B"_s);
        c.remove(u"D"_s);
    });
    QCOMPARE(TestProfiles::storedNamesAndGroups(), QStringList{u"A @"_s});
    first.act([](Copy &c) { (void)c.add(u"C"_s); });

    QCOMPARE(TestProfiles::storedNamesAndGroups(), (QStringList{u"A @"_s, u"B @"_s, u"C @"_s}));
    QCOMPARE(first.shownProfiles(), (QStringList{u"A @"_s, u"B @"_s, u"C @"_s}));
    QCOMPARE(first.item(u"B"_s), open);
    QVERIFY(first.window->getBridgeForItem(open));
    QCOMPARE(first.saveErrors(), QStringList());
}

// The connection editor stays open after a refused save, with what the user entered; when the
// refusal was for a connection another copy deleted, OK again closes it and changes nothing.
void tst_ProfileFileSync::editorOfConnectionDeletedElsewhereChangesNothing()
{
    QVERIFY(
        TestProfiles::store({TestProfiles::offline(u"alpha"_s), TestProfiles::offline(u"beta"_s)}));
    Copy first;
    Copy second;
    second.act([](Copy &c) { c.remove(u"alpha"_s); });

    auto *editor = static_cast<ScriptedAppPrompts *>(first.appPrompts);
    editor->editorHandler = [](ConnectionDialog *dialog) {
        ConnectionInfo entered = dialog->getConnectionInfo();
        entered.host = u"edited.example"_s;
        dialog->setConnectionInfo(entered);
        return int(QDialog::Accepted);
    };
    first.act([](Copy &c) { c.window->editConnection(c.item(u"alpha"_s)); });

    QCOMPARE(editor->editorRuns, 2);
    QCOMPARE(first.saveErrors().size(), 1);
    QVERIFY2(first.saveErrors().first().contains(
                 u"'alpha' was deleted in another copy of the program."_s),
             qPrintable(first.saveErrors().first()));
    QCOMPARE(TestProfiles::storedNamesAndGroups(), QStringList{u"beta @"_s});
    QCOMPARE(storedHosts(), QStringList{u"beta=beta.example"_s});
    QCOMPARE(first.shownProfiles(), QStringList{u"beta @"_s});
}

// For review by eye: the second copy's tree after both added a connection, and what it says when
// both changed one profile, drawn as the real message box draws it.
void tst_ProfileFileSync::screenshots()
{
    QVERIFY(TestProfiles::store({TestProfiles::offline(u"shop-production"_s, u"Production"_s),
                                 TestProfiles::offline(u"billing"_s, u"Production"_s),
                                 TestProfiles::offline(u"local-dev"_s)},
                                {u"Production"_s}));
    const QString folder = screenshotFolder();
    Copy first;
    Copy second;
    first.act([](Copy &c) { (void)c.add(u"Twin-1"_s, u"Production"_s); });
    second.act([](Copy &c) { (void)c.add(u"Twin-2"_s); });
    second.window->resize(1200, 800);
    QVERIFY(second.window->grab().save(folder + u"/profiles-two-copies-merged.png"_s));

    first.act([](Copy &c) { c.setHost(u"billing"_s, u"first.example"_s); });
    second.act([](Copy &c) { c.setHost(u"billing"_s, u"second.example"_s); });
    QCOMPARE(second.saveErrors().size(), 1);
    const QString error = second.saveErrors().first();
    const QString text = error.mid(error.indexOf(u'|') + 1);
    QMessageBox box(QMessageBox::Warning, u"Save Error"_s, text, QMessageBox::Ok,
                    second.window.get());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.grab().save(folder + u"/profiles-two-copies-refused.png"_s));
    QVERIFY(second.window->grab().save(folder + u"/profiles-two-copies-after-refusal.png"_s));
}

QTEST_MAIN(tst_ProfileFileSync)
#include "tst_ProfileFileSync.moc"
