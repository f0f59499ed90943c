#include "ConnectionDialog.h"
#include "ConnectionTree.h"
#include "ConnectionTreeItems.h"
#include "MainWindow.h"
#include "ScreenshotFolder.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "ShownBoxes.h"
#include "SmallFilesystem.h"
#include "TestProfiles.h"
#include "TestWindow.h"
#include "TreeOutline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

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

    void edit(const QString &name, const std::function<void(ConnectionInfo &)> &change) const
    {
        QTreeWidgetItem *connection = item(name);
        ConnectionInfo profile = *window->connectionProfile(connection);
        change(profile);
        (void)window->updateConnectionProfile(connection, profile);
    }

    void setHost(const QString &name, const QString &host) const
    {
        edit(name, [&](ConnectionInfo &profile) { profile.host = host; });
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

    // New Group, with `name` typed into its name editor and Return pressed.
    void newGroupNamed(const QString &name) const
    {
        newGroup();
        QLineEdit *editor = nameEditor();
        QVERIFY(editor);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(status(), u"Group renamed to '"_s + name + u'\'');
    }

    // New Connection from the group's menu (or the empty area's, for no group), with `name`
    // typed into the editor and OK pressed once; a refused OK leaves the editor open, and it is
    // then cancelled. `whileOpen` runs while the editor is open, before OK.
    void newConnection(const QString &name, const QString &group,
                       const std::function<void()> &whileOpen = {}) const
    {
        auto *editor = static_cast<ScriptedAppPrompts *>(appPrompts);
        editor->editorHandler = [name, group, whileOpen,
                                 runs = 0](ConnectionDialog *dialog) mutable {
            if (++runs > 1)
                return int(QDialog::Rejected);
            if (whileOpen)
                whileOpen();
            ConnectionInfo entered = TestProfiles::offline(name, group);
            dialog->setConnectionInfo(entered);
            return int(QDialog::Accepted);
        };
        menu(group.isEmpty() ? nullptr : item(group), u"New Connection"_s);
    }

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

    // The in-place editor of a tree item, while one is open.
    QLineEdit *nameEditor() const
    {
        QLineEdit *editor = tree()->viewport()->findChild<QLineEdit *>();
        return editor && editor->isVisible() ? editor : nullptr;
    }
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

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

// Stores alpha and beta in Web, gamma at the top, and the empty group Empty.
bool storeAlphaBetaGamma()
{
    return TestProfiles::store({TestProfiles::offline(u"alpha"_s, u"Web"_s),
                                TestProfiles::offline(u"beta"_s, u"Web"_s),
                                TestProfiles::offline(u"gamma"_s)},
                               {u"Web"_s, u"Empty"_s});
}

// A data row per element of `all` (a list of rows with a `tag`), holding its index.
template <typename RowType> void addRowIndices(const QList<RowType> &all)
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].tag) << i;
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
        {"rename_edit_same",
         [](Copy &c) {
             c.edit(u"alpha"_s,
                    [](ConnectionInfo &profile) { profile.displayName = u"alpha-2"_s; });
         },
         [](Copy &c) { c.setHost(u"alpha"_s, u"second.example"_s); },
         {u"alpha-2 @Web"_s, u"beta @Web"_s, u"gamma @"_s},
         groups,
         u"'alpha' was renamed to 'alpha-2' in another copy of the program."_s},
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
        // The group is not brought back: the second copy says it is gone, and adds nothing.
        {"rename_group_add_into_it",
         [](Copy &c) { c.renameGroup(u"Web"_s, u"Sites"_s); },
         [](Copy &c) { (void)c.add(u"delta"_s, u"Web"_s); },
         {u"alpha @Sites"_s, u"beta @Sites"_s, u"gamma @"_s},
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
        // The empty group shows in the second copy after its save, which had nothing to do
        // with groups.
        {"new_group_add",
         [](Copy &c) { c.newGroup(); },
         [](Copy &c) { (void)c.add(u"delta"_s); },
         initial + QStringList{u"delta @"_s},
         groups + QStringList{u"New Group"_s},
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
    void openConnectionIsNotWrittenBack_data();
    void openConnectionIsNotWrittenBack();
    void editorOfConnectionDeletedElsewhereCloses();
    void editorShowsTheProfileAsItIsNowAfterAConflict();
    void groupCommandsActOnTheGroupAsItIsNow_data();
    void groupCommandsActOnTheGroupAsItIsNow();
    void groupActionsWithAFailedSave_data();
    void groupActionsWithAFailedSave();
    void groupDeletedElsewhereIsNotBroughtBack();
    void actionsNamingAGroupActOnTheGroupsAsStored_data();
    void actionsNamingAGroupActOnTheGroupsAsStored();
    void namesWithMarkupShowAsTyped();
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
    addRowIndices(rows());
}

// Two copies of the program read the same file; the first saves a change, then the second,
// which never read the first one's. Each change is in the file afterwards, or the second copy
// says why it wrote nothing; either way its tree then shows what the file holds.
void tst_ProfileFileSync::twoCopies()
{
    QFETCH(int, row);
    const Row expected = rows().at(row);
    QVERIFY(storeAlphaBetaGamma());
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

void tst_ProfileFileSync::openConnectionIsNotWrittenBack_data()
{
    QTest::addColumn<bool>("renamed");
    QTest::newRow("deleted_elsewhere") << false;
    QTest::newRow("renamed_elsewhere") << true;
}

// A connection open in one copy stays in its tree while another copy deletes or renames its
// profile, but is never written back; once disconnected, it leaves the tree.
void tst_ProfileFileSync::openConnectionIsNotWrittenBack()
{
    QFETCH(bool, renamed);
    QVERIFY(TestProfiles::store({TestProfiles::server(u"A"_s), TestProfiles::server(u"B"_s),
                                 TestProfiles::server(u"D"_s)}));
    Copy first;
    Copy second;
    QTreeWidgetItem *open = first.item(u"B"_s);
    first.activate(open);
    QTRY_VERIFY_WITH_TIMEOUT(open->childCount() > 0 && first.window->getBridgeForItem(open),
                             serverWait);

    second.act([renamed](Copy &c) {
        if (renamed)
            c.edit(u"B"_s, [](ConnectionInfo &profile) { profile.displayName = u"B-2"_s; });
        else
            c.remove(u"B"_s);
        c.remove(u"D"_s);
    });
    const QStringList elsewhere =
        renamed ? QStringList{u"A @"_s, u"B-2 @"_s} : QStringList{u"A @"_s};
    QCOMPARE(TestProfiles::storedNamesAndGroups(), elsewhere);
    first.act([](Copy &c) { (void)c.add(u"C"_s); });
    first.act([](Copy &c) { c.setHost(u"A"_s, u"a.example"_s); });

    QCOMPARE(TestProfiles::storedNamesAndGroups(), elsewhere + QStringList{u"C @"_s});
    QCOMPARE(first.shownProfiles(), sorted(elsewhere + QStringList{u"B @"_s, u"C @"_s}));
    QCOMPARE(first.item(u"B"_s), open);
    QVERIFY(first.window->getBridgeForItem(open));
    QCOMPARE(first.saveErrors(), QStringList());

    first.act([open](Copy &c) { QVERIFY(c.menu(open, u"Disconnect"_s)); });
    QTRY_VERIFY(!first.item(u"B"_s));
    QCOMPARE(first.shownProfiles(), sorted(elsewhere + QStringList{u"C @"_s}));
    QCOMPARE(TestProfiles::storedNamesAndGroups(), elsewhere + QStringList{u"C @"_s});
}

// A connection editor whose save was refused because another copy deleted the connection closes
// at once: the refusal said why, and there is nothing left to edit.
void tst_ProfileFileSync::editorOfConnectionDeletedElsewhereCloses()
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

    QCOMPARE(editor->editorRuns, 1);
    QCOMPARE(first.saveErrors().size(), 1);
    QVERIFY2(first.saveErrors().first().contains(
                 u"'alpha' was deleted in another copy of the program."_s),
             qPrintable(first.saveErrors().first()));
    QCOMPARE(TestProfiles::storedNamesAndGroups(), QStringList{u"beta @"_s});
    QCOMPARE(storedHosts(), QStringList{u"beta=beta.example"_s});
    QCOMPARE(first.shownProfiles(), QStringList{u"beta @"_s});
}

// Another copy changes the port and the password of the profile open in this copy's editor.
// The refused OK shows the profile as it is now, and the next OK writes the user's change over
// that, never the values the user saw before.
void tst_ProfileFileSync::editorShowsTheProfileAsItIsNowAfterAConflict()
{
    ConnectionInfo pw = TestProfiles::offline(u"P-pw"_s);
    pw.password = u"pw1"_s;
    QVERIFY(TestProfiles::store({pw, TestProfiles::offline(u"beta"_s)}));
    Copy first;
    Copy second;

    QList<ConnectionInfo> shown;
    auto *editor = static_cast<ScriptedAppPrompts *>(first.appPrompts);
    editor->editorHandler = [&](ConnectionDialog *dialog) {
        shown.append(dialog->getConnectionInfo());
        if (shown.size() == 1) {
            second.act([](Copy &c) {
                c.edit(u"P-pw"_s, [](ConnectionInfo &profile) {
                    profile.port = 3399;
                    profile.password = u"pw2"_s;
                });
            });
        }
        ConnectionInfo entered = dialog->getConnectionInfo();
        entered.host = u"edited.example"_s;
        dialog->setConnectionInfo(entered);
        return int(QDialog::Accepted);
    };
    first.act([](Copy &c) { c.window->editConnection(c.item(u"P-pw"_s)); });

    QCOMPARE(shown.size(), 2);
    QCOMPARE(first.saveErrors().size(), 1);
    QVERIFY2(first.saveErrors().first().contains(
                 u"'P-pw' was changed in another copy of the program."_s),
             qPrintable(first.saveErrors().first()));
    QCOMPARE(shown[1].host, u"P-pw.example"_s);
    QCOMPARE(shown[1].port, 3399);
    QCOMPARE(shown[1].password, u"pw2"_s);
    const ConnectionInfo stored = TestProfiles::stored().first();
    QCOMPARE(stored.host, u"edited.example"_s);
    QCOMPARE(stored.port, 3399);
    QCOMPARE(stored.password, u"pw2"_s);
    QCOMPARE(first.status(), u"Connection 'P-pw' updated."_s);
}

void tst_ProfileFileSync::groupCommandsActOnTheGroupAsItIsNow_data()
{
    QTest::addColumn<QString>("elsewhere"); // what the second copy did
    QTest::addColumn<QString>("command");   // what the first copy's user chose, on the group
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("stored"); // the file afterwards

    const QStringList sites{u"alpha @Sites"_s, u"beta @Sites"_s, u"gamma @"_s};
    QTest::newRow("rename_group_renamed_elsewhere")
        << u"rename Web"_s << u"Rename Group"_s << u"Web"_s << sites;
    QTest::newRow("rename_group_deleted_elsewhere")
        << u"delete Empty"_s << u"Rename Group"_s << u"Empty"_s
        << QStringList{u"alpha @Web"_s, u"beta @Web"_s, u"gamma @"_s};
    QTest::newRow("delete_group_renamed_elsewhere")
        << u"rename Web"_s << u"Delete Group"_s << u"Web"_s << sites;
    QTest::newRow("rename_group_added_to_elsewhere")
        << u"add to Web"_s << u"Rename Group"_s << u"Web"_s
        << QStringList{u"alpha @Sites"_s, u"beta @Sites"_s, u"delta @Sites"_s, u"gamma @"_s};
    QTest::newRow("new_group_after_delete_elsewhere")
        << u"delete Empty"_s << u"New Group"_s << QString()
        << QStringList{u"alpha @Web"_s, u"beta @Web"_s, u"gamma @"_s};
}

// Another copy renamed or deleted a group, or added to it, and this copy has not read the file
// since. A group command here acts on the group as it is now: it says that the group is gone, or
// opens the name editor on it with what it holds now.
void tst_ProfileFileSync::groupCommandsActOnTheGroupAsItIsNow()
{
    QFETCH(QString, elsewhere);
    QFETCH(QString, command);
    QFETCH(QString, group);
    QFETCH(QStringList, stored);
    QVERIFY(storeAlphaBetaGamma());
    Copy first;
    Copy second;
    second.act([elsewhere](Copy &c) {
        if (elsewhere == u"rename Web"_s)
            c.renameGroup(u"Web"_s, u"Sites"_s);
        else if (elsewhere == u"delete Empty"_s)
            c.removeGroup(u"Empty"_s);
        else
            (void)c.add(u"delta"_s, u"Web"_s);
    });
    const QStringList groups = TestProfiles::storedGroups();

    first.act([&](Copy &c) {
        c.prompts->questionAnswers = {QMessageBox::Yes};
        QVERIFY(c.menu(group.isEmpty() ? nullptr : c.item(group), command));
    });
    QCOMPARE(first.saveErrors(), QStringList());
    const bool gone = !groups.contains(group) && !group.isEmpty();
    if (gone) {
        QCOMPARE(first.prompts->entries(u"warning"_s),
                 QStringList{command + u"|The group '"_s + group +
                             u"' is not there any more: another copy of the program renamed or "
                             "deleted it."_s});
        QVERIFY(!first.nameEditor());
        QCOMPARE(sorted(first.shownGroups()), sorted(groups));
    } else {
        QCOMPARE(first.prompts->entries(u"warning"_s), QStringList());
        QLineEdit *editor = first.nameEditor();
        QVERIFY(editor);
        if (!group.isEmpty()) {
            // The item view takes the name in a moment.
            UserPrompts *others = UserPrompts::install(first.prompts.get());
            editor->setText(u"Sites"_s);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(first.status(), u"Group renamed to 'Sites'"_s);
            UserPrompts::install(others);
        }
    }
    QCOMPARE(TestProfiles::storedNamesAndGroups(), stored);
    QCOMPARE(first.shownProfiles(), sorted(stored));
    if (group.isEmpty())
        QCOMPARE(sorted(TestProfiles::storedGroups()), (QStringList{u"New Group"_s, u"Web"_s}));
}

namespace {

struct GroupAction
{
    const char *tag;
    Change action;
    QString done; // the status once the action could be saved
};

QList<GroupAction> groupActions()
{
    return {
        {"new_group", [](Copy &c) { c.newGroup(); },
         u"Group 'New Group' created. Press Enter to confirm or Esc to cancel."_s},
        {"rename_group", [](Copy &c) { c.renameGroup(u"Web"_s, u"Sites"_s); },
         u"Group renamed to 'Sites'"_s},
        {"rename_empty_group", [](Copy &c) { c.renameGroup(u"Empty"_s, u"Ghost"_s); },
         u"Group renamed to 'Ghost'"_s},
        {"delete_group", [](Copy &c) { c.removeGroup(u"Web"_s); }, u"Group deleted."_s},
        {"delete_empty_group", [](Copy &c) { c.removeGroup(u"Empty"_s); }, u"Group deleted."_s},
        {"new_connection_in_new_group", [](Copy &c) { c.newConnection(u"delta"_s, u"Batch"_s); },
         u"Connection 'delta' added and saved."_s},
    };
}

} // namespace

void tst_ProfileFileSync::groupActionsWithAFailedSave_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("failure");
    const QList<GroupAction> actions = groupActions();
    for (int i = 0; i < actions.size(); ++i) {
        QTest::addRow("%s_folder_in_place", actions[i].tag) << i << u"folder_in_place"_s;
        // The disk of the settings has room for the settings' lock file, not for the settings.
        QTest::addRow("%s_settings_disk_full", actions[i].tag) << i << u"settings_disk_full"_s;
        // The settings' folder refuses every write: the group list is refused alone.
        QTest::addRow("%s_settings_read_only", actions[i].tag) << i << u"settings_read_only"_s;
    }
}

// A group action whose save fails shows one box, saying what could not be saved, and takes back
// every part of its change: the tree, the stored group list, what the program holds of them, and
// the profile file are as they were, and stay so through a later save. Made possible, the same
// action then succeeds.
void tst_ProfileFileSync::groupActionsWithAFailedSave()
{
    QFETCH(int, action);
    QFETCH(QString, failure);
    const GroupAction row = groupActions().at(action);
    const QString settingsFile = QSettings(u"Vadrel"_s, u"Vadrel"_s).fileName();
    std::optional<SmallFilesystem> settingsDisk;
    if (failure.startsWith(u"settings_"_s)) {
        QVERIFY(QDir().mkpath(QFileInfo(settingsFile).path()));
        settingsDisk.emplace(64 * 1024, QFileInfo(settingsFile).path());
        if (!settingsDisk->isValid())
            QSKIP("cannot mount a small filesystem here (needs root)");
    }
    QVERIFY(storeAlphaBetaGamma());
    Copy first;
    const QString path = TestProfiles::filePath();
    const QByteArray readable = fileBytes(path);
    if (failure == u"settings_disk_full"_s) {
        QVERIFY(settingsDisk->fill(4096));
    } else if (failure == u"settings_read_only"_s) {
        QVERIFY(settingsDisk->setReadOnly(true));
    } else {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    }
    const QByteArray before = fileBytes(path);
    const QByteArray settingsBefore = fileBytes(settingsFile);
    const QStringList outline = treeOutline(first.tree());
    const QStringList groups = TestProfiles::storedGroups();
    const auto makePossible = [&] {
        if (failure == u"settings_disk_full"_s) {
            QFile::remove(settingsDisk->filePath(u"filler"_s));
        } else if (settingsDisk) {
            QVERIFY(settingsDisk->setReadOnly(false));
        } else if (QFileInfo(path).isDir()) {
            QDir(path).removeRecursively();
            QVERIFY(writeFileBytes(path, readable));
        }
    };
    // Code that shows the box again after every OK ends once the save is possible.
    first.prompts->afterWarning = [&, boxes = 0]() mutable {
        if (++boxes == 3)
            makePossible();
    };

    first.act(row.action);
    QCOMPARE(first.saveErrors().size(), 1);
    const QString said = settingsDisk ? u"The list of connection groups could not be saved.\n"_s
                                      : u"The connection profiles could not be saved.\n"_s;
    QVERIFY2(first.saveErrors().first().startsWith(u"Save Error|"_s + said),
             qPrintable(first.saveErrors().first()));
    QCOMPARE(treeOutline(first.tree()), outline);
    QCOMPARE(TestProfiles::storedGroups(), groups);
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(fileBytes(settingsFile), settingsBefore);
    QCOMPARE(QFileInfo(path).isDir(), failure == u"folder_in_place"_s);
    if (settingsDisk) {
        const QString reason = failure == u"settings_disk_full"_s ? u"No space left on device"_s
                                                                  : u"Read-only file system"_s;
        QVERIFY2(first.saveErrors().first().endsWith(settingsFile + u": "_s + reason),
                 qPrintable(first.saveErrors().first()));
    }
    QVERIFY2(first.status() != row.done, qPrintable(first.status()));

    // A later save of something else writes nothing of the refused change.
    makePossible();
    first.act([](Copy &c) { (void)c.add(u"later"_s); });
    QCOMPARE(first.saveErrors().size(), 1);
    QCOMPARE(TestProfiles::storedGroups(), groups);
    QCOMPARE(sorted(first.shownGroups()), sorted(groups));
    QVERIFY(!TestProfiles::storedNamesAndGroups().contains(u"delta @Batch"_s));

    first.act(row.action);
    QCOMPARE(first.saveErrors().size(), 1);
    QCOMPARE(first.status(), row.done);
    QVERIFY(TestProfiles::storedGroups() != groups);
}

// Another copy deletes a group whose connection is open here. The group stays in this tree while
// the connection is open, but no save writes it back, and it leaves with the connection.
void tst_ProfileFileSync::groupDeletedElsewhereIsNotBroughtBack()
{
    QVERIFY(TestProfiles::store(
        {TestProfiles::server(u"P"_s, u"Web"_s), TestProfiles::server(u"A"_s)}, {u"Web"_s}));
    Copy first;
    Copy second;
    QTreeWidgetItem *open = first.item(u"P"_s);
    first.activate(open);
    QTRY_VERIFY_WITH_TIMEOUT(open->childCount() > 0 && first.window->getBridgeForItem(open),
                             serverWait);

    second.act([](Copy &c) { c.removeGroup(u"Web"_s); });
    QCOMPARE(TestProfiles::storedGroups(), QStringList());
    // The first save learns that the group is gone; the second knows it no more.
    first.act([](Copy &c) { (void)c.add(u"C"_s); });
    first.act([](Copy &c) { (void)c.add(u"D"_s); });
    QCOMPARE(TestProfiles::storedGroups(), QStringList());
    QCOMPARE(first.item(u"P"_s), open);
    QCOMPARE(first.shownGroups(), QStringList{u"Web"_s});

    first.act([open](Copy &c) { QVERIFY(c.menu(open, u"Disconnect"_s)); });
    QTRY_VERIFY(!first.item(u"P"_s));
    QCOMPARE(first.shownGroups(), QStringList());
    first.act([](Copy &c) { (void)c.add(u"E"_s); });
    QCOMPARE(TestProfiles::storedGroups(), QStringList());
    QCOMPARE(TestProfiles::storedNamesAndGroups(),
             (QStringList{u"A @"_s, u"C @"_s, u"D @"_s, u"E @"_s}));
    QCOMPARE(first.shownGroups(), QStringList());
    QCOMPARE(first.saveErrors(), QStringList());
}

namespace {

// The second copy's change, then the first copy's action, made while the second copy is at hand.
using TwoCopies = std::function<void(Copy &first, Copy &second)>;

struct NamedGroupRow
{
    const char *tag;
    Change elsewhere;     // the second copy's, before the first reads the file again
    TwoCopies here;       // the first copy's action
    QStringList profiles; // the file's "name @group" afterwards
    QStringList groups;   // the stored group list afterwards, sorted
    QStringList warnings; // what the first copy says
    QString status = {};  // and its status bar, where the action ends with one
};

QString goneText(const QString &group)
{
    return u"The group '"_s + group +
           u"' is not there any more: another copy of the program renamed or deleted it."_s;
}

void renameWebToAlpha(Copy &c)
{
    c.renameGroup(u"Web"_s, u"Alpha"_s);
}

// Both copies start with alpha and beta in Web, gamma at the top, and the empty group Empty.
QList<NamedGroupRow> namedGroupRows()
{
    const QStringList initial{u"alpha @Web"_s, u"beta @Web"_s, u"gamma @"_s};
    const QStringList renamed{u"alpha @Alpha"_s, u"beta @Alpha"_s, u"gamma @"_s};
    return {
        {"move_into_group_renamed_elsewhere",
         renameWebToAlpha,
         [](Copy &c, Copy &) { c.move(u"gamma"_s, u"Web"_s); },
         renamed,
         {u"Alpha"_s, u"Empty"_s},
         {u"Move Connection|"_s + goneText(u"Web"_s)}},
        {"move_into_group_deleted_elsewhere",
         [](Copy &c) { c.removeGroup(u"Empty"_s); },
         [](Copy &c, Copy &) { c.move(u"gamma"_s, u"Empty"_s); },
         initial,
         {u"Web"_s},
         {u"Move Connection|"_s + goneText(u"Empty"_s)}},
        {"new_connection_in_group_renamed_elsewhere",
         renameWebToAlpha,
         [](Copy &c, Copy &) { c.newConnection(u"delta"_s, u"Web"_s); },
         renamed,
         {u"Alpha"_s, u"Empty"_s},
         {u"New Connection|"_s + goneText(u"Web"_s)}},
        // The group goes while the editor is open: OK is refused, and the editor stays open.
        {"new_connection_ok_after_group_renamed_elsewhere",
         [](Copy &) {},
         [](Copy &c, Copy &other) {
             c.newConnection(u"delta"_s, u"Web"_s, [&other] { other.act(renameWebToAlpha); });
         },
         renamed,
         {u"Alpha"_s, u"Empty"_s},
         {u"New Connection|"_s + goneText(u"Web"_s)}},
        // The name typed in place (F2) renames the group with what it holds now.
        {"rename_group_added_to_elsewhere",
         [](Copy &c) { (void)c.add(u"delta"_s, u"Web"_s); },
         [](Copy &c, Copy &) { c.renameGroup(u"Web"_s, u"Sites"_s); },
         {u"alpha @Sites"_s, u"beta @Sites"_s, u"delta @Sites"_s, u"gamma @"_s},
         {u"Empty"_s, u"Sites"_s},
         {},
         u"Group renamed to 'Sites'"_s},
        {"rename_onto_group_made_elsewhere",
         [](Copy &c) { c.newGroupNamed(u"Prod"_s); },
         [](Copy &c, Copy &) { c.renameGroup(u"Web"_s, u"Prod"_s); },
         initial,
         {u"Empty"_s, u"Prod"_s, u"Web"_s},
         {u"Duplicate Name|A group with this name already exists."_s}},
        {"new_group_beside_new_group_made_elsewhere",
         [](Copy &c) {
             c.newGroup();
             c.move(u"gamma"_s, u"New Group"_s);
         },
         [](Copy &c, Copy &) { c.newGroupNamed(u"Mine"_s); },
         {u"alpha @Web"_s, u"beta @Web"_s, u"gamma @New Group"_s},
         {u"Empty"_s, u"Mine"_s, u"New Group"_s, u"Web"_s},
         {},
         u"Group renamed to 'Mine'"_s},
    };
}

} // namespace

void tst_ProfileFileSync::actionsNamingAGroupActOnTheGroupsAsStored_data()
{
    addRowIndices(namedGroupRows());
}

// Another copy renamed or deleted a group, or made one, and this copy has not read the file
// since. An action here that names a group (a move into it, a new connection in it, a rename
// onto a name, a new group) acts on the groups as stored now: a group that is gone is said to
// be, not brought back; a name that a stored group has is refused; a new group takes a free name.
void tst_ProfileFileSync::actionsNamingAGroupActOnTheGroupsAsStored()
{
    QFETCH(int, row);
    const NamedGroupRow expected = namedGroupRows().at(row);
    QVERIFY(storeAlphaBetaGamma());
    Copy first;
    Copy second;
    second.act(expected.elsewhere);
    QCOMPARE(second.saveErrors(), QStringList());

    first.act([&](Copy &c) { expected.here(c, second); });
    QCOMPARE(first.prompts->entries(u"warning"_s), expected.warnings);
    QCOMPARE(TestProfiles::storedNamesAndGroups(), expected.profiles);
    QCOMPARE(sorted(TestProfiles::storedGroups()), expected.groups);
    QCOMPARE(first.shownProfiles(), sorted(expected.profiles));
    QCOMPARE(sorted(first.shownGroups()), expected.groups);
    if (!expected.status.isEmpty())
        QCOMPARE(first.status(), expected.status);
}

// A group and a connection whose names hold markup signs: the questions and messages about them
// show the names exactly as typed.
void tst_ProfileFileSync::namesWithMarkupShowAsTyped()
{
    const QString group = u"<b>big</b> & <i>x</i>"_s;
    const QString connection = u"<i>shop</i> &amp; co"_s;
    QVERIFY(TestProfiles::store({TestProfiles::offline(connection, group)}, {group}));
    Copy first;
    Copy second;
    ShownBoxes boxes;
    boxes.answer = QMessageBox::No;

    QVERIFY(first.menu(first.item(group), u"Delete Group"_s, &boxes));
    QVERIFY(first.menu(first.item(connection), u"Delete Connection"_s, &boxes));
    second.act([&](Copy &c) { c.removeGroup(group); });
    QVERIFY(first.menu(first.item(group), u"Delete Group"_s, &boxes));

    QCOMPARE(boxes.shown,
             (QStringList{u"Delete Group|Are you sure you want to delete group '"_s + group +
                              u"' and all its connections?"_s,
                          u"Delete Connection|Are you sure you want to delete connection '"_s +
                              connection + u"'?"_s,
                          u"Delete Group|"_s + goneText(group)}));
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
