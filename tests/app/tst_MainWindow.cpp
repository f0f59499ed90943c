/*
 * Drives a MainWindow through its slots, its tree widget's signals and a scripted AppPrompts, then
 * checks the tree, the status bar, the warnings raised and what TestProfiles reads back from the
 * profile file and group store. ScriptedPrompts stands in for the window's warnings, questions,
 * editor dialogs and context menus, so no test waits on a person. openWindow hands it to a new
 * window and keeps a pointer, so a test can script answers and read what was asked. init wipes
 * stored profiles and groups before each test, and many tests open a second window on the same
 * storage to show that changes survive a restart.
 */
#include "AppPrompts.h"
#include "AppTheme.h"
#include "ConnectionDialog.h"
#include "ConnectionTree.h"
#include "ConnectionTreeItems.h"
#include "MainWindow.h"
#include "ScreenshotFolder.h"
#include "SmallFilesystem.h"
#include "TestProfiles.h"
#include "ThemeManager.h"
#include "TreeOutline.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Answers the window's questions from a script and records what the window asked. The
// connection editor is the real widget dialog, filled in from the script.
class ScriptedPrompts final : public AppPrompts
{
public:
    QStringList warnings; // "title: text"
    // Entered in a connection editor when it opens; nothing cancels it. An editor that opens
    // again (because saving failed) enters `retryAnswer`.
    std::optional<ConnectionInfo> answer;
    std::optional<ConnectionInfo> retryAnswer;
    // Counts every editor run that reached the script, first openings and reopenings alike; a
    // dialog that is not a ConnectionDialog is not counted.
    int editorRuns = 0;
    // Title of the editor on its first opening only; a reopened editor does not overwrite it.
    QString editorTitle;
    ConnectionInfo editorShown; // what the editor showed when it opened
    ConnectionInfo retryShown;  // what it showed when it opened again
    // Text of the menu action execMenu picks; when it is empty or matches nothing, the menu counts
    // as closed without a choice.
    QString menuChoice;
    // Texts of every action in the last menu shown, with separators as empty strings, as the menu
    // checks expect.
    QStringList menuEntries;

    // Records the warning instead of showing a box, joined as "title: text", so tests can compare
    // whole messages and saveNoticeScreenshot can split them back at the first ": ".
    void warning(QWidget *, const QString &title, const QString &text) override
    {
        warnings.append(title + QStringLiteral(": ") + text);
    }

    // Every question (Delete Connection's) is answered Yes.
    QMessageBox::StandardButton question(QWidget *, const QString &, const QString &,
                                         QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override
    {
        return QMessageBox::Yes;
    }

    // Only a ConnectionDialog is scripted; any other dialog is rejected as if cancelled. The
    // dialog's own "scriptedRun" property tells a first opening from a reopening of the same
    // editor object, so a test can give another answer when a failed save brings the editor back.
    int execDialog(QDialog *dialog) override
    {
        auto *editor = qobject_cast<ConnectionDialog *>(dialog);
        if (!editor)
            return QDialog::Rejected;
        ++editorRuns;
        // Read before it is set: false on the first run of this dialog object, true on each later
        // run.
        const bool again = editor->property("scriptedRun").toBool();
        editor->setProperty("scriptedRun", true);
        if (again) {
            retryShown = editor->getConnectionInfo();
        } else {
            editorTitle = editor->windowTitle();
            editorShown = editor->getConnectionInfo();
        }
        // An unset answer rejects the editor, which is how a test scripts a cancel; a set one is
        // written into the editor's fields before accepting, so the window reads it back as if
        // typed.
        const std::optional<ConnectionInfo> &entered = again ? retryAnswer : answer;
        if (!entered)
            return QDialog::Rejected;
        editor->setConnectionInfo(*entered);
        return QDialog::Accepted;
    }

    // Walks every action so menuEntries lists the whole menu; with two actions of the same text
    // the last one wins. Returning nullptr stands for a menu dismissed without a choice.
    QAction *execMenu(QMenu *menu, const QPoint &) override
    {
        menuEntries.clear();
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            menuEntries.append(action->text());
            if (action->text() == menuChoice)
                chosen = action;
        }
        return chosen;
    }
};

// A window under test together with its prompts; prompts points into the object handed to window,
// so it is used only while window lives.
struct Window
{
    ScriptedPrompts *prompts = nullptr;
    std::unique_ptr<MainWindow> window;

    // Looked up by object name; tests use it as the tree that emits itemMoved, itemClicked and
    // context-menu signals.
    QTreeWidget *tree() const { return window->findChild<QTreeWidget *>("connectionTree"); }
    QString status() const { return window->statusBar()->currentMessage(); }
    // Calls a slot by name, and a name that does not resolve fails the test; QVERIFY returns only
    // from this helper, so the calling test carries on after recording the failure.
    void invoke(const char *slot) const { QVERIFY(QMetaObject::invokeMethod(window.get(), slot)); }
};

// Builds a fresh window over whatever the profile file and group settings hold now; calling it
// again after changes acts as a restart.
Window openWindow()
{
    auto prompts = std::make_unique<ScriptedPrompts>();
    Window opened;
    // Taken before the move, since afterwards the unique_ptr is empty and only the window holds
    // the prompts.
    opened.prompts = prompts.get();
    opened.window = std::make_unique<MainWindow>(std::move(prompts));
    return opened;
}

// First exact match anywhere in the tree, or nullptr; a text used twice gives whichever item
// findItems lists first.
QTreeWidgetItem *itemNamed(const QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found =
        tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The folder that holds the profile file; tests clear it, fill it or lay a small filesystem over
// it.
QString appDataFolder()
{
    return QFileInfo(TestProfiles::filePath()).path();
}

// Empty when the file cannot be opened, so here a missing file and an empty one read the same.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written in the one call.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// For review by eye: the window's last warning drawn as the real message box draws it, in front
// of the window.
void saveNoticeScreenshot(const Window &w, const char *name)
{
    w.window->resize(1200, 800);
    w.window->show();
    // Takes the last recorded warning, so the caller must have raised at least one.
    const QString warning = w.prompts->warnings.last();
    // Title is the part before the first ": ", text everything after it, so a message that itself
    // contains ": " keeps it.
    QMessageBox box(QMessageBox::Warning, warning.section(": ", 0, 0), warning.section(": ", 1),
                    QMessageBox::Ok, w.window.get());
    box.show();
    // Where the box cannot be shown, no picture is saved and the test is not failed.
    if (!QTest::qWaitForWindowExposed(&box))
        return;
    box.grab().save(screenshotFolder() + "/" + name + ".png");
}

// Lets the window's deferred work (a message said once it is up) run.
void letTheWindowSettle()
{
    // Several passes, so work posted while an earlier event was handled also runs before the test
    // checks.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Each private slot is one test; init runs before each test and before each data row.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void frame();
    void loadsGroupsAndConnectionsInStoredOrder();
    void searchBoxFiltersTheTree();
    void newGroups();
    void renameGroup_data();
    void renameGroup();
    void moveConnections();
    void newConnection_data();
    void newConnection();
    void takenDisplayNameGetsSuffix();
    void profileWriteFailures_data();
    void profileWriteFailures();
    void unreadableFileIsSaidOnceAtStart_data();
    void unreadableFileIsSaidOnceAtStart();
    void treeMenuOffersNewConnectionAndGroup();
    void clickFocusesTheItemsTab();
    void screenshots();
};

void tst_MainWindow::initTestCase()
{
    // Points the standard locations at test folders, so profiles and settings written here stay
    // apart from a real user's.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
    // One fixed style keeps sizes and screenshots alike on every desktop.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

void tst_MainWindow::init()
{
    // Every test starts with no profile file and no stored groups; tests that want them call
    // TestProfiles::store first.
    QDir(appDataFolder()).removeRecursively();
    QSettings("Vadrel", "Vadrel").remove("groups");
}

// Checks the window as built with no profiles: its size, the first page of the central stack, the
// splitter's limits, and how the tree, search box and tab widget are set up.
void tst_MainWindow::frame()
{
    Window w = openWindow();
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));

    QCOMPARE(w.window->size(), QSize(1200, 800));
    QCOMPARE(w.status(), QString("Ready"));
    auto *stack = w.window->findChild<QStackedWidget *>("centralStack");
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(stack->count(), 2);

    auto *splitter = w.window->findChild<QSplitter *>();
    QCOMPARE(splitter->sizes().first(), 250);
    QVERIFY(!splitter->isCollapsible(0) && !splitter->isCollapsible(1));
    QWidget *left = splitter->widget(0);
    QCOMPARE(left->minimumWidth(), 150);
    QCOMPARE(left->maximumWidth(), 900);

    QTreeWidget *tree = w.tree();
    QVERIFY(tree->isHeaderHidden());
    QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(!tree->expandsOnDoubleClick());
    QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
    auto *search = w.window->findChild<QLineEdit *>("searchEdit");
    QCOMPARE(search->placeholderText(), QString("Search"));
    QVERIFY(search->isClearButtonEnabled());
    auto *tabs = w.window->findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs->tabsClosable() && tabs->isMovable());
}

void tst_MainWindow::loadsGroupsAndConnectionsInStoredOrder()
{
    QVERIFY(TestProfiles::store(
        {TestProfiles::offline("alpha", "Web"), TestProfiles::offline("beta"),
         TestProfiles::offline("gamma", "Batch"), TestProfiles::offline("delta", "Web")},
        {"Batch", "Archive", "Batch", "Web"}));
    Window w = openWindow();

    // Groups that hold profiles come in the order of their first profile, then the other
    // stored groups; a name stored twice gives one group.
    const QStringList expected{"Web", "  alpha", "  delta", "beta", "Batch", "  gamma", "Archive"};
    // Trace: alpha names Web first and beta has no group, so the tree begins Web, beta; gamma
    // brings Batch; delta joins Web under alpha; Archive holds nothing and comes last, and Batch,
    // stored twice, shows once.
    QCOMPARE(treeOutline(w.tree()), expected);
    // Loading writes the group list back in tree order without the duplicate, while the profiles
    // themselves stay untouched.
    QCOMPARE(TestProfiles::storedGroups(), (QStringList{"Web", "Batch", "Archive"}));
    // The tooltip shows the host TestProfiles::offline gives a profile named beta.
    QCOMPARE(itemNamed(w.tree(), "beta")->toolTip(0), QString("Host: beta.example"));
    QCOMPARE(w.prompts->warnings, QStringList());

    // Loading made no group-rename side effects: the profile file is as it was.
    QCOMPARE(TestProfiles::storedNamesAndGroups(),
             (QStringList{"alpha @Web", "beta @", "gamma @Batch", "delta @Web"}));
}

// Matching ignores case: typing SHOP keeps shop-db and its group Production visible and hides the
// ungrouped Local; clearing the box shows everything again.
void tst_MainWindow::searchBoxFiltersTheTree()
{
    QVERIFY(TestProfiles::store(
        {TestProfiles::offline("shop-db", "Production"), TestProfiles::offline("Local")}, {}));
    Window w = openWindow();
    auto *search = w.window->findChild<QLineEdit *>("searchEdit");

    QTest::keyClicks(search, "SHOP");
    QVERIFY(!itemNamed(w.tree(), "Production")->isHidden());
    QVERIFY(!itemNamed(w.tree(), "shop-db")->isHidden());
    QVERIFY(itemNamed(w.tree(), "Local")->isHidden());
    search->clear();
    QVERIFY(!itemNamed(w.tree(), "Local")->isHidden());
}

// Each new group takes the first free name of the series New Group, New Group 2, New Group 3,
// becomes the current item for in-place editing, and is stored at once.
void tst_MainWindow::newGroups()
{
    Window w = openWindow();
    w.invoke("handleNewGroup");
    QCOMPARE(w.status(),
             QString("Group 'New Group' created. Press Enter to confirm or Esc to cancel."));
    QCOMPARE(w.tree()->currentItem()->text(0), QString("New Group"));
    w.invoke("handleNewGroup");
    w.invoke("handleNewGroup");

    QCOMPARE(treeOutline(w.tree()), (QStringList{"New Group", "New Group 2", "New Group 3"}));
    QCOMPARE(TestProfiles::storedGroups(),
             (QStringList{"New Group", "New Group 2", "New Group 3"}));
    QCOMPARE(w.prompts->warnings, QStringList());

    // Empty groups survive a restart.
    Window restarted = openWindow();
    // A second window over the same storage shows the same three groups, though none holds a
    // profile.
    QCOMPARE(treeOutline(restarted.tree()), treeOutline(w.tree()));
}

// Each row: the text confirmed in the editor, the name the group shows afterwards, and the
// expected warning, empty when the rename is accepted.
void tst_MainWindow::renameGroup_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("warning");

    QTest::newRow("new_name") << "Staging"
                              << "Staging" << QString();
    QTest::newRow("trimmed") << "  Staging  "
                             << "Staging" << QString();
    QTest::newRow("blank") << "   "
                           << "Web"
                           << "Invalid Name: Group name cannot be empty.";
    QTest::newRow("other_group") << "Batch"
                                 << "Web"
                                 << "Duplicate Name: A group with this name already exists.";
    // Padding is trimmed before the duplicate check, so " Batch " still collides with Batch.
    QTest::newRow("other_group_padded") << " Batch "
                                        << "Web"
                                        << "Duplicate Name: A group with this name already exists.";
}

// An accepted name rewrites the stored group and every profile in it; a rejected one puts the old
// name back, warns, and writes nothing.
void tst_MainWindow::renameGroup()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, warning);

    QVERIFY(TestProfiles::store(
        {TestProfiles::offline("alpha", "Web"), TestProfiles::offline("beta", "Batch")},
        {"Web", "Batch"}));
    Window w = openWindow();
    const QStringList profilesBefore = TestProfiles::storedNamesAndGroups();

    // What the in-place editor does when the user confirms a name.
    itemNamed(w.tree(), "Web")->setText(0, typed);

    // Web is the first top-level item, so this reads the renamed or restored group whatever its
    // text now is.
    QCOMPARE(w.tree()->topLevelItem(0)->text(0), shown);
    if (warning.isEmpty()) {
        QCOMPARE(w.prompts->warnings, QStringList());
        QCOMPARE(TestProfiles::storedGroups(), (QStringList{shown, "Batch"}));
        QCOMPARE(TestProfiles::storedNamesAndGroups(),
                 (QStringList{"alpha @" + shown, "beta @Batch"}));
        QCOMPARE(w.status(), "Group renamed to '" + shown + "'");
    } else {
        QCOMPARE(w.prompts->warnings, QStringList{warning});
        QCOMPARE(TestProfiles::storedGroups(), (QStringList{"Web", "Batch"}));
        QCOMPARE(TestProfiles::storedNamesAndGroups(), profilesBefore);
        QCOMPARE(w.status(), QString("Ready"));
    }

    // The grouping survives a restart either way.
    Window restarted = openWindow();
    // Whether accepted or not, a restart shows what was stored: the group under its shown name
    // with alpha, then Batch with beta.
    QCOMPARE(treeOutline(restarted.tree()), (QStringList{shown, "  alpha", "Batch", "  beta"}));
}

// Drives moves by emitting itemMoved directly, as a drop would, and checks the tree, status,
// stored profiles and groups after each.
void tst_MainWindow::moveConnections()
{
    QVERIFY(
        TestProfiles::store({TestProfiles::offline("alpha", "Web"), TestProfiles::offline("beta"),
                             TestProfiles::offline("gamma", "Batch")},
                            {"Web", "Batch"}));
    Window w = openWindow();
    auto *tree = qobject_cast<ConnectionTree *>(w.tree());
    QTreeWidgetItem *alpha = itemNamed(tree, "alpha");
    QTreeWidgetItem *batch = itemNamed(tree, "Batch");

    // Children of an open connection travel with it.
    auto *database = new QTreeWidgetItem(alpha, QStringList{"shop"});
    // Marked as a database, so it counts as a child of the connection and not as a profile of its
    // own.
    setTreeItemKind(database, TreeItemKind::Database);

    // alpha leaves Web for Batch and is placed after gamma, Batch's last child.
    emit tree->itemMoved(alpha, batch);
    QCOMPARE(w.status(), QString("Connection 'alpha' moved to group 'Batch'"));
    QCOMPARE(alpha->parent(), batch);
    QCOMPARE(database->parent(), alpha);
    // The emptied group stays, and the file lists the profiles in the tree's order.
    QCOMPARE(treeOutline(tree),
             (QStringList{"Web", "beta", "Batch", "  gamma", "  alpha", "    shop"}));
    // The file follows tree order, so alpha now comes after gamma; Web stays in the group list
    // though empty.
    QCOMPARE(TestProfiles::storedNamesAndGroups(),
             (QStringList{"beta @", "gamma @Batch", "alpha @Batch"}));
    QCOMPARE(TestProfiles::storedGroups(), (QStringList{"Web", "Batch"}));

    // A null target means the top level.
    emit tree->itemMoved(itemNamed(tree, "gamma"), nullptr);
    QCOMPARE(w.status(), QString("Connection 'gamma' moved to root"));

    // A drop where the connection already is changes nothing and says nothing.
    w.window->statusBar()->showMessage("unchanged");
    // alpha already sits in Batch and beta already at the top level, so both moves are no-ops.
    emit tree->itemMoved(alpha, batch);
    emit tree->itemMoved(itemNamed(tree, "beta"), nullptr);
    QCOMPARE(w.status(), QString("unchanged"));
    // An item that is no connection profile (a loading placeholder) is ignored.
    auto *placeholder = new QTreeWidgetItem(alpha, QStringList{"Loading databases..."});
    emit tree->itemMoved(placeholder, batch);
    QCOMPARE(placeholder->parent(), alpha);
    QCOMPARE(w.status(), QString("unchanged"));
    QCOMPARE(w.prompts->warnings, QStringList());

    Window restarted = openWindow();
    // The file now lists beta, alpha, gamma, so on load Batch comes in with alpha between the
    // ungrouped beta and gamma, and the empty Web comes last.
    QCOMPARE(treeOutline(restarted.tree()),
             (QStringList{"beta", "Batch", "  alpha", "gamma", "Web"}));
}

// Rows: the group the new connection is asked for (empty for the top level), whether the editor is
// accepted, and the tree outline and stored groups afterwards.
void tst_MainWindow::newConnection_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("outline");
    QTest::addColumn<QStringList>("groups");

    QTest::newRow("top_level") << QString() << true << QStringList{"Web", "  alpha", "fresh"}
                               << QStringList{"Web"};
    QTest::newRow("existing_group")
        << "Web" << true << QStringList{"Web", "  alpha", "  fresh"} << QStringList{"Web"};
    // Fresh does not exist yet: accepting creates it after Web and stores it.
    QTest::newRow("new_group") << "Fresh" << true
                               << QStringList{"Web", "  alpha", "Fresh", "  fresh"}
                               << QStringList{"Web", "Fresh"};
    // No answer is scripted, so the editor is rejected and neither tree nor storage changes.
    QTest::newRow("cancelled") << "Web" << false << QStringList{"Web", "  alpha"}
                               << QStringList{"Web"};
}

// Opens the connection editor through the slot that takes a group, then checks how the editor
// started and what an accepted or cancelled editor leaves behind.
void tst_MainWindow::newConnection()
{
    QFETCH(QString, group);
    QFETCH(bool, accepted);
    QFETCH(QStringList, outline);
    QFETCH(QStringList, groups);

    QVERIFY(TestProfiles::store({TestProfiles::offline("alpha", "Web")}, {"Web"}));
    Window w = openWindow();
    // Leaving answer unset makes execDialog reject, which is the cancelled row.
    if (accepted)
        w.prompts->answer = TestProfiles::offline("fresh", group);
    // Q_ARG passes the group to the slot named in the string; an empty group takes the top-level
    // path.
    QVERIFY(QMetaObject::invokeMethod(w.window.get(), "handleNewConnectionWithGroup",
                                      Q_ARG(QString, group)));

    QCOMPARE(w.prompts->editorRuns, 1);
    // From a group the editor starts filled in for that group; otherwise with its own values.
    const ConnectionInfo &shown = w.prompts->editorShown;
    // Without a group the editor keeps its own defaults and plain title; with one it opens as an
    // edit of a prefilled profile whose group field holds that group.
    if (group.isEmpty()) {
        QCOMPARE(w.prompts->editorTitle, QString("New Connection"));
        QCOMPARE(shown.displayName, QString("Local MySQL"));
        QCOMPARE(shown.username, QString("root"));
    } else {
        QCOMPARE(w.prompts->editorTitle, QString("Edit Connection - New Connection"));
        QCOMPARE(shown.displayName, QString("New Connection"));
        QCOMPARE(shown.host, QString("localhost"));
        QCOMPARE(shown.port, 3306);
        QCOMPARE(shown.sshPort, 22);
        QCOMPARE(shown.group, group);
        QCOMPARE(shown.username, QString());
    }

    QCOMPARE(treeOutline(w.tree()), outline);
    QCOMPARE(TestProfiles::storedGroups(), groups);
    QCOMPARE(w.prompts->warnings, QStringList());
    if (accepted) {
        QCOMPARE(w.status(), QString("Connection 'fresh' added and saved."));
        QCOMPARE(TestProfiles::storedNamesAndGroups(),
                 (QStringList{"alpha @Web", "fresh @" + group}));
    } else {
        QCOMPARE(w.status(), QString("Ready"));
        QCOMPARE(TestProfiles::storedNamesAndGroups(), QStringList{"alpha @Web"});
    }
}

// A display name already in use takes the next free suffix: the first copy of shop becomes shop
// (2), the second shop (3), and the stored order and other fields follow what was entered.
void tst_MainWindow::takenDisplayNameGetsSuffix()
{
    ConnectionInfo stored = TestProfiles::offline("shop");
    stored.host = "stored.example";
    QVERIFY(TestProfiles::store({stored}, {}));
    Window w = openWindow();

    ConnectionInfo second = TestProfiles::offline("shop");
    second.host = "second.example";
    // Both runs enter this answer: each handleNewConnection call shows a new editor whose
    // scriptedRun flag starts unset, so retryAnswer is never used.
    w.prompts->answer = second;
    w.invoke("handleNewConnection");
    w.invoke("handleNewConnection");

    QCOMPARE(treeOutline(w.tree()), (QStringList{"shop", "shop (2)", "shop (3)"}));
    QCOMPARE(w.status(), QString("Connection 'shop (3)' added and saved."));
    const QList<ConnectionInfo> profiles = TestProfiles::stored();
    QCOMPARE(profiles.size(), 3);
    QCOMPARE(profiles.at(0).host, QString("stored.example"));
    QCOMPARE(profiles.at(1).displayName, QString("shop (2)"));
    QCOMPARE(profiles.at(1).host, QString("second.example"));
}

// Rows name ways a save can fail to write the profile file; profileWriteFailures sets each up
// after the window has loaded.
void tst_MainWindow::profileWriteFailures_data()
{
    QTest::addColumn<QString>("failure");
    // The disk is full to its last block; then with one block left, which the lock beside the
    // profile file takes, so that the new file itself finds no room.
    QTest::newRow("full_disk") << "full_disk";
    QTest::newRow("full_disk_but_a_block") << "full_disk_but_a_block";
    // A folder takes the file's place, so the file cannot be opened for writing.
    QTest::newRow("folder_in_place") << "folder_in_place";
    // The file was read at start, and is damaged since.
    QTest::newRow("damaged_since_start") << "damaged_since_start";
}

// A save that cannot write the profile file leaves the file as it was and says so, and the tree
// shows what the file holds: a new connection, a move and a deletion are all taken back.
void tst_MainWindow::profileWriteFailures()
{
    // full_disk rows lay a 64 KiB small filesystem over the app-data folder before any profile is
    // stored, so the profile file lives on it; the row is skipped where that cannot be mounted.
    QFETCH(QString, failure);
    std::optional<SmallFilesystem> disk;
    if (failure.startsWith("full_disk")) {
        QDir().mkpath(appDataFolder());
        disk.emplace(64 * 1024, appDataFolder());
        if (!disk->isValid())
            QSKIP("cannot mount a small filesystem here (needs root)");
    }
    // Three profiles in Web and three at the top level, so the move and the deletion below have
    // targets and the outline holds both kinds.
    QList<ConnectionInfo> six;
    for (const char *name : {"one", "two", "three"})
        six << TestProfiles::offline(name, "Web");
    for (const char *name : {"four", "five", "six"})
        six << TestProfiles::offline(name);
    QVERIFY(TestProfiles::store(six, {"Web"}));
    Window w = openWindow();
    const QStringList outline = treeOutline(w.tree());

    // Fills the small filesystem only after the window loaded the file: 0 leaves no room, 4096
    // leaves the one block the data row describes.
    if (disk)
        QVERIFY(disk->fill(failure == "full_disk" ? 0 : 4096));
    if (failure == "folder_in_place") {
        QVERIFY(QFile::remove(TestProfiles::filePath()));
        QVERIFY(QDir().mkdir(TestProfiles::filePath()));
    }
    if (failure == "damaged_since_start")
        QVERIFY(writeFileBytes(TestProfiles::filePath(), "damaged since"));
    // The bytes every failing save must leave untouched, taken once the damage is in place.
    const QByteArray before = fileBytes(TestProfiles::filePath());

    w.prompts->answer = TestProfiles::offline("New-Full");
    w.invoke("handleNewConnection");
    // The failed add warns once and takes the new connection back out of the tree.
    QCOMPARE(w.prompts->warnings.size(), 1);
    QCOMPARE(fileBytes(TestProfiles::filePath()), before);
    QCOMPARE(treeOutline(w.tree()), outline);
    // Moves two to the top level, then deletes five through its context menu; question answers Yes
    // to the confirmation.
    emit qobject_cast<ConnectionTree *>(w.tree())->itemMoved(itemNamed(w.tree(), "two"), nullptr);
    w.prompts->menuChoice = "Delete Connection";
    const QTreeWidgetItem *five = itemNamed(w.tree(), "five");
    emit w.tree()->customContextMenuRequested(w.tree()->visualItemRect(five).center());

    // Three saves give three warnings, except for the damaged file: it warns only at the first
    // save, and the later ones succeed after setting the damaged file aside.
    QCOMPARE(w.prompts->warnings.size(), failure == "damaged_since_start" ? 1 : 3);
    for (const QString &warning : std::as_const(w.prompts->warnings))
        QVERIFY2(warning.startsWith("Save Error: The connection profiles could not be saved.\n"),
                 qPrintable(warning));
    if (failure == "full_disk_but_a_block")
        QVERIFY2(w.prompts->warnings.first().endsWith("No space left on device"),
                 qPrintable(w.prompts->warnings.first()));
    if (failure == "damaged_since_start") {
        // Said once; the next save keeps the damaged file aside and writes what the tree shows.
        QVERIFY(w.prompts->warnings.first().contains("could not be read:\n" +
                                                     TestProfiles::filePath() + "\n"));
        // New-Full was taken back after its failed save; the move of two and the deletion of five
        // went through and were written.
        QCOMPARE(treeOutline(w.tree()),
                 (QStringList{"Web", "  one", "  three", "four", "six", "two"}));
        QCOMPARE(TestProfiles::storedNamesAndGroups(),
                 (QStringList{"one @Web", "three @Web", "four @", "six @", "two @"}));
        const QStringList aside =
            QDir(appDataFolder()).entryList({"connections.json.unreadable-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // The aside copy holds exactly the damaged bytes.
        QCOMPARE(fileBytes(appDataFolder() + "/" + aside.first()), before);
        return;
    }
    QCOMPARE(fileBytes(TestProfiles::filePath()), before);
    QCOMPARE(treeOutline(w.tree()), outline);
    QVERIFY2(!w.status().contains("added") && !w.status().contains("moved") &&
                 !w.status().contains("deleted"),
             qPrintable(w.status()));
    // Only the profile file and the filler remain on the small filesystem, so a failed save leaves
    // no other file behind.
    if (disk)
        QCOMPARE(disk->files(), (QStringList{"connections.json", "filler"}));
}

// Rows are file contents the window cannot read; an empty array stands for a folder in the file's
// place.
void tst_MainWindow::unreadableFileIsSaidOnceAtStart_data()
{
    QTest::addColumn<QByteArray>("bytes"); // none: a folder in the file's place

    QDir(appDataFolder()).removeRecursively();
    // Writes a valid two-profile file only to take its bytes for the derived rows; init clears the
    // folder again before each row runs.
    QVERIFY(TestProfiles::store({TestProfiles::offline("alpha"), TestProfiles::offline("beta")}));
    const QByteArray whole = fileBytes(TestProfiles::filePath());
    QTest::newRow("not_a_profile_file") << QByteArray("not a profile file");
    // Half the valid bytes: a 400-byte file, for example, gives its first 200, cut mid-structure.
    QTest::newRow("cut_in_half") << whole.left(whole.size() / 2);
    // As long as the valid file, with every byte zero.
    QTest::newRow("zero_bytes") << QByteArray(whole.size(), '\0');
    QTest::newRow("folder") << QByteArray();
    // Lists of something else: not nameless connections to write over at the first save.
    QTest::newRow("list_of_other_objects")
        << QByteArray(R"([{"name": "prod", "hostname": "db1.example", "port": 3307, )"
                      R"("user": "admin"}])");
    QTest::newRow("list_of_values") << QByteArray(R"([1, "x", null])");
}

// A profile file that cannot be read is said at start, once, naming it; the first save keeps
// it aside as it said, and says nothing more.
void tst_MainWindow::unreadableFileIsSaidOnceAtStart()
{
    QFETCH(QByteArray, bytes);
    QDir().mkpath(appDataFolder());
    if (bytes.isEmpty())
        QVERIFY(QDir().mkdir(TestProfiles::filePath()));
    else
        QVERIFY(writeFileBytes(TestProfiles::filePath(), bytes));

    // The window starts with an empty tree and warns only once the event loop runs, hence QTRY.
    Window w = openWindow();
    QCOMPARE(w.tree()->topLevelItemCount(), 0);
    QTRY_COMPARE(w.prompts->warnings.size(), 1);
    // Only the cut_in_half row saves a picture of the notice.
    if (QByteArray(QTest::currentDataTag()) == "cut_in_half")
        saveNoticeScreenshot(w, "unreadable-profile-file-at-start");
    QCOMPARE(w.prompts->warnings.first(),
             "Unreadable Profile File: The connection profile file could not be read, so no "
             "connections are shown:\n" +
                 TestProfiles::filePath() +
                 "\nThe file is left as it is. At the next save it is first copied aside, "
                 "unchanged, as connections.json.unreadable-<date>-<time>, then written anew "
                 "with the connections shown.");

    // Reading the tree again says nothing more.
    w.prompts->menuChoice = "Refresh";
    // The tree is empty, so any point is empty area; Refresh reads the file again without a second
    // warning.
    emit w.tree()->customContextMenuRequested(QPoint(5, 5));
    letTheWindowSettle();
    QCOMPARE(w.prompts->warnings.size(), 1);

    w.prompts->answer = TestProfiles::offline("fresh");
    w.invoke("handleNewConnection");
    letTheWindowSettle();
    // An empty row is the folder case.
    if (bytes.isEmpty()) {
        // A folder cannot be copied aside: it stays, and nothing is written.
        QCOMPARE(w.prompts->warnings.size(), 2);
        QVERIFY2(w.prompts->warnings.last().startsWith("Save Error: "),
                 qPrintable(w.prompts->warnings.last()));
        QVERIFY(QFileInfo(TestProfiles::filePath()).isDir());
        QCOMPARE(w.tree()->topLevelItemCount(), 0);
        return;
    }
    // The save copied the file aside without a further warning and wrote only the new connection.
    QCOMPARE(w.prompts->warnings.size(), 1);
    QCOMPARE(TestProfiles::storedNamesAndGroups(), QStringList{"fresh @"});
    const QStringList aside =
        QDir(appDataFolder()).entryList({"connections.json.unreadable-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(fileBytes(appDataFolder() + "/" + aside.first()), bytes);

    // With a readable file now in place, a restart warns nothing and shows the one saved
    // connection.
    Window restarted = openWindow();
    letTheWindowSettle();
    QCOMPARE(restarted.prompts->warnings, QStringList());
    QCOMPARE(treeOutline(restarted.tree()), QStringList{"fresh"});
}

// Context menus on a group and on empty space list different actions; New Connection from a group
// opens the editor for that group.
void tst_MainWindow::treeMenuOffersNewConnectionAndGroup()
{
    QVERIFY(TestProfiles::store({}, {"Web"}));
    Window w = openWindow();
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QTreeWidget *tree = w.tree();
    const QPoint onGroup = tree->visualItemRect(itemNamed(tree, "Web")).center();
    // Near the bottom-left of the viewport, below the only item, so no item is under it.
    const QPoint emptyArea(5, tree->viewport()->height() - 5);

    w.prompts->menuChoice = "New Connection";
    w.prompts->answer = TestProfiles::offline("fresh", "Web");
    emit tree->customContextMenuRequested(onGroup);
    // On a group the menu adds the group actions after a separator, which reads as an empty text.
    QCOMPARE(w.prompts->menuEntries, (QStringList{"New Connection", "New Group", "", "Rename Group",
                                                  "Delete Group", "Refresh"}));
    QCOMPARE(w.prompts->editorShown.group, QString("Web"));
    QCOMPARE(treeOutline(tree), (QStringList{"Web", "  fresh"}));

    w.prompts->menuChoice = "New Group";
    emit tree->customContextMenuRequested(emptyArea);
    // On empty space only the create actions and Refresh are offered.
    QCOMPARE(w.prompts->menuEntries, (QStringList{"New Connection", "New Group", "", "Refresh"}));
    QCOMPARE(treeOutline(tree), (QStringList{"Web", "  fresh", "New Group"}));

    // A menu closed without a choice does nothing.
    w.prompts->menuChoice.clear();
    emit tree->customContextMenuRequested(emptyArea);
    QCOMPARE(treeOutline(tree), (QStringList{"Web", "  fresh", "New Group"}));
}

// Clicking an item brings its open tab to the front when it has one; each tab is opened through
// focusOrAddTab tied to the item it was opened for.
void tst_MainWindow::clickFocusesTheItemsTab()
{
    QVERIFY(
        TestProfiles::store({TestProfiles::offline("first"), TestProfiles::offline("second")}, {}));
    Window w = openWindow();
    QTreeWidget *tree = w.tree();
    auto *tabs = w.window->findChild<QTabWidget *>("tabWidget");
    QTreeWidgetItem *first = itemNamed(tree, "first");
    QTreeWidgetItem *second = itemNamed(tree, "second");
    const auto addChild = [](QTreeWidgetItem *parent, const QString &text, TreeItemKind kind) {
        auto *child = new QTreeWidgetItem(parent, QStringList{text});
        setTreeItemKind(child, kind);
        return child;
    };
    QTreeWidgetItem *firstShop = addChild(first, "shop", TreeItemKind::Database);
    QTreeWidgetItem *orders = addChild(firstShop, "orders", TreeItemKind::Table);
    QTreeWidgetItem *secondShop = addChild(second, "shop", TreeItemKind::Database);
    // Opens a page for item with type given twice, database shop and the given table, and returns
    // the page so the test can tell tabs apart.
    const auto open = [&](const QString &type, const QString &table, QTreeWidgetItem *item) {
        auto *page = new QWidget;
        w.window->focusOrAddTab(page, type, type, "shop", table, item);
        return page;
    };

    open("query_editor", QString(), firstShop);
    open("db_info", QString(), secondShop);
    QWidget *firstPage = open("db_info", QString(), firstShop);
    QWidget *data = open("table_data", "orders", orders);
    open("table_design", "orders", orders);
    // Starts from the first tab, query_editor, so each click must change the current tab to pass.
    tabs->setCurrentIndex(0);

    // orders has a table_data and a table_design tab; the click lands on table_data, the one
    // opened first.
    emit tree->itemClicked(orders, 0);
    QCOMPARE(tabs->currentWidget(), data);
    // A database item finds the page of its own connection, not an equal name elsewhere.
    emit tree->itemClicked(firstShop, 0);
    QCOMPARE(tabs->currentWidget(), firstPage);
    // Items without a tab leave the current tab alone.
    emit tree->itemClicked(first, 0);
    QCOMPARE(tabs->currentWidget(), firstPage);
}

// Saves a dark and a light picture of the window with billing selected, to be looked at by eye.
void tst_MainWindow::screenshots()
{
    QVERIFY(TestProfiles::store({TestProfiles::offline("shop-production", "Production"),
                                 TestProfiles::offline("billing", "Production"),
                                 TestProfiles::offline("analytics", "Reporting"),
                                 TestProfiles::offline("local-dev")},
                                {"Production", "Reporting", "Archive"}));
    const QString folder = screenshotFolder();
    QVERIFY(QDir().mkpath(folder));

    // Each pass sets the theme before opening the window, so the window is built in that theme.
    for (const bool dark : {true, false}) {
        ThemeManager::instance()->setIsDark(dark);
        ThemeManager::instance()->applyToApp(qApp);
        Window w = openWindow();
        w.window->resize(1200, 800);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        w.tree()->setCurrentItem(itemNamed(w.tree(), "billing"));
        const QString path = folder + (dark ? QStringLiteral("/mainwindow-dark.png")
                                            : QStringLiteral("/mainwindow-light.png"));
        QVERIFY(w.window->grab().save(path));
    }
    // Puts the theme back to dark after the light pass.
    ThemeManager::instance()->setIsDark(true);
}

QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
