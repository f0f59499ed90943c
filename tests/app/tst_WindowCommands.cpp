/*
 * Checks how the window picks the target of its database commands and how a few of its commands
 * behave. backupTarget and routineTarget get items from a small prebuilt tree and must either
 * refuse with a set message or name the database, the connection and that session's bridge. Two
 * tests drive a real MainWindow: toolbar commands triggered with nothing selected must log
 * warnings through the scripted prompts, and the about box is captured in dark and then light
 * theme.
 */
#include "AppPrompts.h"
#include "ConnectionSessions.h"
#include "ConnectionTreeItems.h"
#include "DatabaseCommandTarget.h"
#include "MainWindow.h"
#include "ScriptedPrompts.h"
#include "ThemeManager.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Adds a named item under parent and tags it with its kind; the parent owns the new item.
QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &text, TreeItemKind kind)
{
    auto *item = new QTreeWidgetItem(parent, QStringList{text});
    setTreeItemKind(item, kind);
    return item;
}

// Connections "open" and "other" are open, "closed" is not; each has database shop with table
// orders. Group "Team" holds "other".
struct Tree
{
    QTreeWidget tree;
    ConnectionSessions sessions;
    // Maps paths such as "open/shop/orders" to their items, so data rows can name a selection as
    // text.
    QMap<QString, QTreeWidgetItem *> items;

    Tree()
    {
        auto *group = new QTreeWidgetItem(&tree, QStringList{"Team"});
        setTreeItemKind(group, TreeItemKind::Group);
        items.insert("Team", group);
        for (const QString &name : QStringList{"open", "closed", "other"}) {
            // Only "other" goes under the group, so one row can check that a table below a group
            // still resolves to its connection.
            auto *connection = name == QLatin1String("other")
                                   ? new QTreeWidgetItem(group, QStringList{name})
                                   : new QTreeWidgetItem(&tree, QStringList{name});
            QTreeWidgetItem *db = child(connection, "shop", TreeItemKind::Database);
            QTreeWidgetItem *table = child(db, "orders", TreeItemKind::Table);
            items.insert(name, connection);
            items.insert(name + "/shop", db);
            items.insert(name + "/shop/orders", table);
        }
        // The created flag is required by open but not checked here; only "open" and "other" get
        // sessions, which leaves "closed" unconnected.
        bool created = false;
        sessions.open(items["open"], &created);
        sessions.open(items["other"], &created);
    }
};

} // namespace

class tst_WindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Each _data function supplies the rows for the test slot of the same name.
    void backupTarget_data();
    void backupTarget();
    void routineTarget_data();
    void routineTarget();
    void toolbarCommandsWarnWithoutSelection();
    void aboutBoxTakesTheTheme();
};

void tst_WindowCommands::initTestCase()
{
    // Test mode sends QStandardPaths to test locations instead of the user's real settings and
    // data folders.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_WindowCommands::backupTarget_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("connection");
    // An empty path is not in items, so value() returns a null item and the row passes no
    // selection at all.
    QTest::newRow("nothing") << ""
                             << "Please select a connection or database first."
                             << ""
                             << "";
    // A group gets the connect refusal, not the select one.
    QTest::newRow("group") << "Team"
                           << "Please test/connect to the database first."
                           << ""
                           << "";
    QTest::newRow("closed connection") << "closed/shop"
                                       << "Please test/connect to the database first."
                                       << ""
                                       << "";
    // An open connection alone is not enough; backup needs a database or a table under it.
    QTest::newRow("open connection")
        << "open"
        << "Please select a database or a table within a database to backup."
        << ""
        << "";
    QTest::newRow("database") << "open/shop"
                              << ""
                              << "shop"
                              << "open";
    QTest::newRow("table") << "open/shop/orders"
                           << ""
                           << "shop"
                           << "open";
    QTest::newRow("table in a group") << "other/shop/orders"
                                      << ""
                                      << "shop"
                                      << "other";
}

void tst_WindowCommands::backupTarget()
{
    QFETCH(QString, selected);
    QFETCH(QString, refusal);
    QFETCH(QString, database);
    QFETCH(QString, connection);
    Tree t;
    // The leading :: calls the free function rather than this class's slot of the same name.
    const DatabaseCommandTarget target = ::backupTarget(t.items.value(selected), t.sessions);
    QCOMPARE(target.refusal, refusal);
    QCOMPARE(target.database, database);
    QCOMPARE(target.connectionName, connection);
    // A bridge is set exactly when there is no refusal.
    QCOMPARE(target.bridge != nullptr, refusal.isEmpty());
    // On success the bridge must be the session of the row's connection, e.g. "other" for the
    // table inside "Team".
    if (refusal.isEmpty())
        QCOMPARE(target.bridge, t.sessions.bridge(t.items[connection]));
}

void tst_WindowCommands::routineTarget_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("current"); // the connection that connected last
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("connection");
    const QString selectFirst = "Please select a connection or database first.";
    const QString selectDatabase = "Please select a database or a table within a database.";
    const QString connectSelected = "Please connect to the selected connection first.";
    // With no selection and no current connection, the refusal asks for a selection.
    QTest::newRow("nothing, no current") << ""
                                         << "" << selectFirst << "";
    // A current connection stands in for the missing selection, so the refusal moves on to asking
    // for a database.
    QTest::newRow("nothing, current open") << ""
                                           << "open" << selectDatabase << "";
    QTest::newRow("closed connection, no current") << "closed"
                                                   << "" << connectSelected << "";
    // A selected closed connection falls back to the current open one, so it also only lacks a
    // database.
    QTest::newRow("closed connection, current open") << "closed"
                                                     << "open" << selectDatabase << "";
    QTest::newRow("group, current open") << "Team"
                                         << "open" << selectDatabase << "";
    QTest::newRow("open connection") << "open"
                                     << "" << selectDatabase << "";
    QTest::newRow("database") << "open/shop"
                              << ""
                              << ""
                              << "open";
    // A selected table in "other" wins over the current "open" connection.
    QTest::newRow("table") << "other/shop/orders"
                           << "open"
                           << ""
                           << "other";
    // Never the routine of one server's database made on another server.
    QTest::newRow("table of a closed connection, current open") << "closed/shop/orders"
                                                                << "open" << connectSelected << "";
}

void tst_WindowCommands::routineTarget()
{
    QFETCH(QString, selected);
    QFETCH(QString, current);
    QFETCH(QString, refusal);
    QFETCH(QString, connection);
    Tree t;
    // An empty current name passes a null item to setCurrent.
    t.sessions.setCurrent(t.items.value(current));
    const DatabaseCommandTarget target = ::routineTarget(t.items.value(selected), t.sessions);
    QCOMPARE(target.refusal, refusal);
    if (refusal.isEmpty()) {
        // Every accepted row selects something within "shop", so the database is the same in each.
        QCOMPARE(target.database, QString("shop"));
        QCOMPARE(target.connectionName, connection);
        QCOMPARE(target.bridge, t.sessions.bridge(t.items[connection]));
    }
}

// The toolbar's entries reach the window's commands, which check the tree's selection first.
void tst_WindowCommands::toolbarCommandsWarnWithoutSelection()
{
    MainWindow window(std::make_unique<AppPrompts>());
    ScriptedPrompts prompts;
    auto *bar = window.findChild<QToolBar *>("mainToolbar");
    // Actions are found by their visible text; each is triggered while the connection tree has no
    // selection.
    for (const QString &text : QStringList{"New Query", "Backup", "Function"}) {
        const QList<QAction *> actions = bar->actions();
        const auto action = std::find_if(actions.begin(), actions.end(),
                                         [&](QAction *each) { return each->text() == text; });
        QVERIFY(action != actions.end());
        (*action)->trigger();
    }
    // Log entries come in trigger order, each as kind|title|text.
    QCOMPARE(prompts.log, (QStringList{
                              "warning|New Query|Please select a connection or database first.",
                              "warning|Backup|Please select a connection or database first.",
                              "warning|Function|Please select a connection or database first.",
                          }));
}

void tst_WindowCommands::aboutBoxTakesTheTheme()
{
    MainWindow window(std::make_unique<AppPrompts>());
    ScriptedPrompts prompts;
    // Holds what a message box shows at the moment it is run.
    struct Shown
    {
        QString title, text, styleSheet;
        QSize icon;
        QMessageBox::StandardButtons buttons;
    };
    QList<Shown> shown;
    // The handler answers instead of a user: any dialog that is not a message box is rejected, and
    // each message box is recorded and answered Ok.
    prompts.dialogHandler = [&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box)
            return int(QDialog::Rejected);
        // deviceIndependentSize divides out the pixel ratio, so the icon compares as 64×64 on
        // high-DPI screens too.
        shown.append({box->windowTitle(), box->text(), box->styleSheet(),
                      box->iconPixmap().deviceIndependentSize().toSize(), box->standardButtons()});
        return int(QMessageBox::Ok);
    };
    QAction *about = window.findChild<QAction *>("aboutAction");
    QVERIFY(about);
    about->trigger();
    // The first box is taken as the dark one; the theme goes light before the second trigger.
    ThemeManager::instance()->setIsDark(false);
    about->trigger();
    // Dark is restored once the second box has been captured.
    ThemeManager::instance()->setIsDark(true);

    // One entry per trigger: both boxes were message boxes.
    QCOMPARE(shown.size(), 2);
    const Shown &dark = shown.first();
    QCOMPARE(dark.title, QString("About Vadrel"));
    QCOMPARE(dark.icon, QSize(64, 64));
    QCOMPARE(dark.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(dark.text.contains("<h2>Vadrel v1.2.2</h2>"));
    QVERIFY(dark.text.contains(
        "A modern, lightweight database management tool for MySQL and MariaDB."));
    QVERIFY(dark.text.contains("<b>Official Website:</b>"));
    QVERIFY(dark.text.contains("color: #007acc;\">https://vadrel.invalid</a>"));
    QVERIFY(dark.text.contains("<hr>"));
    QVERIFY(dark.styleSheet.contains("QMessageBox { background-color: #2d2d30; color: #e0e0e0; }"));

    // Opened again in the light theme, it takes the light colours.
    const Shown &light = shown.last();
    // The light box's sheet uses the light surface and text colours.
    QVERIFY(
        light.styleSheet.contains("QMessageBox { background-color: #e8e8e8; color: #1e1e1e; }"));
    // The muted colour in the text also follows the light theme.
    QVERIFY(light.text.contains("color: #6e6e6e;"));
}

// QTEST_MAIN supplies main, creating the application object and running every private slot.
QTEST_MAIN(tst_WindowCommands)
#include "tst_WindowCommands.moc"
