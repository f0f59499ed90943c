// Renders the connection tree's menus for each kind of item, and the drop-database dialog, in
// both themes into $VADREL_SCREENSHOT_DIR, so their look can be reviewed by eye.

#include "DropDatabaseDialog.h"
#include "ScreenshotFolder.h"
#include "ThemeManager.h"
#include "TreeMenu.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using Target = TreeMenuState::Target;

namespace {

// Builds the PNG path for a screenshot name inside screenshotFolder(), creating the folder first
// (mkpath also succeeds when it already exists) so that the later grab().save() does not fail on a
// missing directory.
QString screenshotPath(const QString &name)
{
    const QString dir = screenshotFolder();
    QDir().mkpath(dir);
    return dir + u'/' + name + u".png"_s;
}

} // namespace

class tst_TreeMenuScreens : public QObject
{
    Q_OBJECT

private slots:
    void menus_data();
    void menus();
    void dropDatabaseDialog_data();
    void dropDatabaseDialog();
};

// Each of the seven menu cases gets one row per theme, fourteen rows in all. The theme is not a
// column; it is carried only as the row name's suffix, for example "tree_menu_group_dark", and
// menus() reads it back from the data tag.
void tst_TreeMenuScreens::menus_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("tables");

    for (const bool dark : {true, false}) {
        const QString theme = dark ? u"dark"_s : u"light"_s;
        // Defaults cover the common case of a disconnected item with no tables, so only the open
        // connection and the two table rows pass extra values.
        auto row = [&](const char *name, Target target, bool connected = false, int tables = 0) {
            QTest::newRow(qPrintable(u"tree_menu_%1_%2"_s.arg(QLatin1String(name), theme)))
                << int(target) << connected << tables;
        };
        row("empty_area", Target::EmptyArea);
        row("group", Target::Group);
        row("connection", Target::Connection);
        row("connection_open", Target::Connection, true);
        row("database", Target::Database);
        row("table", Target::Table, false, 1);
        row("tables", Target::Table, false, 3);
    }
}

void tst_TreeMenuScreens::menus()
{
    QFETCH(int, target);
    QFETCH(bool, connected);
    QFETCH(int, tables);
    // The theme is recovered from the tag suffix, so "tree_menu_tables_light" gives false. The
    // theme is applied to the whole application before the menu is built.
    const bool dark = QString::fromLatin1(QTest::currentDataTag()).endsWith(u"dark"_s);
    ThemeManager::instance()->setIsDark(dark);
    ThemeManager::instance()->applyToApp(qApp);

    TreeMenuState state;
    state.target = Target(target);
    state.connected = connected;
    state.tableCount = tables;
    // Only the three-table rows set the clipboard flag, so exactly one row per theme shows the
    // menu in that state.
    state.clipboardHasTables = tables == 3;
    TreeMenu menu(state);
    // Showing the menu and waiting for it to be exposed before grab() makes the picture show the
    // painted menu.
    menu.menu()->popup(QPoint(20, 20));
    QVERIFY(QTest::qWaitForWindowExposed(menu.menu()));
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(menu.menu()->grab().save(screenshotPath(name)));
    // Each action that owns a submenu has that submenu popped up away from the main menu, saved as
    // the row name plus "_submenu", and closed before the loop moves on.
    for (QAction *action : menu.menu()->actions()) {
        if (QMenu *submenu = action->menu()) {
            submenu->popup(QPoint(260, 200));
            QVERIFY(QTest::qWaitForWindowExposed(submenu));
            QVERIFY(submenu->grab().save(screenshotPath(name + u"_submenu"_s)));
            submenu->close();
        }
    }
    menu.menu()->close();
}

void tst_TreeMenuScreens::dropDatabaseDialog_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void tst_TreeMenuScreens::dropDatabaseDialog()
{
    QFETCH(bool, dark);
    ThemeManager::instance()->setIsDark(dark);
    ThemeManager::instance()->applyToApp(qApp);
    // Gives two shots per theme: the dialog as opened and the dialog with the name typed into its
    // field. These are saved as names like drop_database_empty_dark and drop_database_typed_dark.
    for (const bool typed : {false, true}) {
        DropDatabaseDialog dialog(u"shop_archive"_s, nullptr);
        if (typed)
            dialog.nameEdit()->setText(u"shop_archive"_s);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(screenshotPath(u"drop_database_%1_%2"_s.arg(
            typed ? u"typed"_s : u"empty"_s, dark ? u"dark"_s : u"light"_s))));
    }
}

QTEST_MAIN(tst_TreeMenuScreens)
#include "tst_TreeMenuScreens.moc"
