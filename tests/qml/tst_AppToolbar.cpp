/*
 * Checks the AppToolbar QML component against a ShellContext, whose options configure the host and
 * whose window records the names of controller slots that get called. Commands are triggered with
 * real mouse moves and clicks on items found by objectName; menu entries only exist to be clicked
 * once the connection menu is opened through its button. The tests check that every command
 * reaches its slot, that nothing is called without a controller, button sizes and the arrow, theme
 * switching through ThemeManager, menu placement and highlight, and that the icons load. The
 * ThemeManager instance is shared by the whole process, so a theme test hands it back in the dark
 * state.
 */
#include "QmlTestHost.h"
#include "ShellContext.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>

namespace {

// Binds appController to App; withoutControllerCommandsDoNothing leaves it out to test the unbound
// case.
const QByteArray toolbar = "AppToolbar { width: 800; appController: App }";
const QSize windowSize(800, 300);

QQuickItem *childNamed(QObject *root, const QString &name)
{
    return root->findChild<QQuickItem *>(name);
}

QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Moves the pointer before clicking so hover-dependent items are in their hovered state when the
// press arrives.
void click(QQuickWindow *window, const QQuickItem *item)
{
    QTest::mouseMove(window, centreOf(item));
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item));
}

QObject *menuOf(QQuickItem *root)
{
    return root->findChild<QObject *>(QStringLiteral("connectionMenu"));
}

void openMenu(QQuickWindow *window, QQuickItem *root)
{
    click(window, childNamed(root, QStringLiteral("connectionButton")));
    // Waits for the opened property, because the menu is not yet open when the click returns.
    QTRY_VERIFY(menuOf(root)->property("opened").toBool());
}

} // namespace

class tst_AppToolbar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void commandsReachTheController_data();
    void commandsReachTheController();
    void withoutControllerCommandsDoNothing();
    void buttonSizesAndArrow();
    void themeButtonSwitchesTheTheme();
    void themeButtonWithoutThemeManager();
    void menuPlacementWidthAndHighlight();
    void everyIconLoads();
};

void tst_AppToolbar::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication::styleHints()->setUseHoverEffects(true);
}

void tst_AppToolbar::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_AppToolbar::commandsReachTheController_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("inMenu");
    QTest::addColumn<QString>("slot");
    QTest::newRow("new_query") << "newQueryButton" << false << "handleNewQuery";
    QTest::newRow("backup") << "backupButton" << false << "handleBackupClicked";
    QTest::newRow("function") << "functionButton" << false << "handleFunctionClicked";
    QTest::newRow("about") << "aboutButton" << false << "showAboutDialog";
    // Rows marked true are menu entries, which can only be clicked after the connection menu has
    // been opened.
    QTest::newRow("new_connection") << "newConnectionEntry" << true << "handleNewConnection";
    QTest::newRow("new_group") << "newGroupEntry" << true << "handleNewGroup";
    QTest::newRow("import") << "importEntry" << true << "handleImportProfiles";
    QTest::newRow("export") << "exportEntry" << true << "handleExportProfiles";
}

void tst_AppToolbar::commandsReachTheController()
{
    QFETCH(QString, control);
    QFETCH(bool, inMenu);
    QFETCH(QString, slot);

    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(toolbar, windowSize);
    QVERIFY(root);
    // Entries inside a closed menu are not shown, so clicking them would hit whatever lies
    // beneath.
    if (inMenu)
        openMenu(host.window(), root);
    click(host.window(), childNamed(root, control));
    // Exactly one slot, with the row's name, must be recorded; a second call or a different slot
    // fails the comparison.
    QCOMPARE(context.window.calls, QStringList{slot});
    if (inMenu)
        QTRY_VERIFY(!menuOf(root)->property("visible").toBool());
}

void tst_AppToolbar::withoutControllerCommandsDoNothing()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show("AppToolbar { width: 800 }", windowSize);
    QVERIFY(root);
    // With no appController, each button is clicked and each must record nothing.
    for (const char *button : {"newQueryButton", "backupButton", "functionButton", "aboutButton"})
        click(host.window(), childNamed(root, QString::fromLatin1(button)));
    for (const char *entry :
         {"newConnectionEntry", "newGroupEntry", "importEntry", "exportEntry"}) {
        // Each entry click closes the menu, so it is reopened before every entry.
        openMenu(host.window(), root);
        click(host.window(), childNamed(root, QString::fromLatin1(entry)));
        QTRY_VERIFY(!menuOf(root)->property("visible").toBool());
    }
    QCOMPARE(context.window.calls, QStringList());
}

void tst_AppToolbar::buttonSizesAndArrow()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(toolbar, windowSize);
    QVERIFY(root);
    QCOMPARE(root->height(), 42.0);
    QCOMPARE(root->property("color").value<QColor>(), QColor("#2d2d30"));

    struct Expected
    {
        const char *name;
        int extra; // beyond the label's width; -1: icon only, 34 wide
        bool arrow;
    };
    const Expected buttons[] = {
        {"connectionButton", 44, true}, {"newQueryButton", 36, false}, {"backupButton", 36, false},
        {"functionButton", 36, false},  {"themeButton", -1, false},    {"aboutButton", -1, false},
    };
    for (const Expected &expected : buttons) {
        QQuickItem *button = childNamed(root, QString::fromLatin1(expected.name));
        QVERIFY2(button, expected.name);
        QQuickItem *label = childNamed(button, QStringLiteral("buttonLabel"));
        // Text buttons add fixed padding to their label: with an 80-wide label, connectionButton
        // is 124 (44 padding, room for its arrow) and newQueryButton is 116; icon-only buttons are
        // 34.
        const qreal width = expected.extra < 0 ? 34 : label->implicitWidth() + expected.extra;
        QCOMPARE(button->implicitWidth(), width);
        QCOMPARE(button->height(), 32.0);
        QCOMPARE(label->isVisible(), expected.extra >= 0);
        QCOMPARE(childNamed(button, QStringLiteral("buttonArrow"))->isVisible(), expected.arrow);
    }
    // The last two buttons stand at the right end.
    QQuickItem *about = childNamed(root, QStringLiteral("aboutButton"));
    // 800 - 8 - 34 = 758: the 34-wide about button ends 8 pixels short of the toolbar's right
    // edge.
    QCOMPARE(about->mapToItem(root, {0, 0}).x(), 800.0 - 8 - 34);
}

void tst_AppToolbar::themeButtonSwitchesTheTheme()
{
    ShellContext context;
    // With options(true) the theme starts dark, which the "Switch to Light Mode" tooltip reflects.
    QmlTestHost host(context.options(true));
    QQuickItem *root = host.show(toolbar, windowSize);
    QVERIFY(root);
    QQuickItem *themeButton = childNamed(root, QStringLiteral("themeButton"));
    QQuickItem *about = childNamed(root, QStringLiteral("aboutButton"));
    QCOMPARE(themeButton->property("tooltip").toString(), QStringLiteral("Switch to Light Mode"));
    QCOMPARE(about->property("tooltip").toString(), QStringLiteral("About"));
    QCOMPARE(childNamed(root, QStringLiteral("newQueryButton"))->property("tooltip").toString(),
             QStringLiteral("New Query"));

    QQuickItem *icon = childNamed(themeButton, QStringLiteral("buttonIcon"));
    // Before the switch the icon colour is transparent; only in the light theme do the tests see a
    // tint.
    QCOMPARE(icon->property("color").value<QColor>(), QColor(Qt::transparent));

    click(host.window(), themeButton);
    QVERIFY(!ThemeManager::instance()->isDark());
    // Light glyphs turn dark on the light bar.
    QCOMPARE(icon->property("color").value<QColor>(), QColor("#333333"));
    QCOMPARE(themeButton->property("tooltip").toString(), QStringLiteral("Switch to Dark Mode"));
    QCOMPARE(root->property("color").value<QColor>(), QColor("#e8e8e8"));
    QCOMPARE(root->childItems().at(0)->property("color").value<QColor>(), QColor("#d0d0d0"));
    QCOMPARE(childNamed(root, QStringLiteral("buttonLabel"))->property("color").value<QColor>(),
             QColor("#1e1e1e"));
    QCOMPARE(context.window.calls, QStringList());

    click(host.window(), themeButton);
    // The second click leaves the shared ThemeManager dark again, which is the state the next test
    // checks after its own click.
    QVERIFY(ThemeManager::instance()->isDark());
    QCOMPARE(themeButton->property("tooltip").toString(), QStringLiteral("Switch to Light Mode"));
}

void tst_AppToolbar::themeButtonWithoutThemeManager()
{
    ShellContext context;
    QmlTestHost::Options options = context.options(true);
    // Without the theme manager the tooltip is built on the light assumption and does not follow
    // the click, although the shared instance still reports dark afterwards.
    options.withThemeManager = false;
    QmlTestHost host(options);
    QQuickItem *root = host.show(toolbar, windowSize);
    QVERIFY(root);
    QQuickItem *themeButton = childNamed(root, QStringLiteral("themeButton"));
    QCOMPARE(themeButton->property("tooltip").toString(), QStringLiteral("Switch to Dark Mode"));
    click(host.window(), themeButton);
    QVERIFY(ThemeManager::instance()->isDark());
    QCOMPARE(themeButton->property("tooltip").toString(), QStringLiteral("Switch to Dark Mode"));
}

void tst_AppToolbar::menuPlacementWidthAndHighlight()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(toolbar, windowSize);
    QVERIFY(root);
    QQuickItem *button = childNamed(root, QStringLiteral("connectionButton"));
    openMenu(host.window(), root);
    QObject *menu = menuOf(root);
    // A menu y of 32 matches the button height, so the menu opens directly below the button with
    // its left edge aligned.
    QCOMPARE(menu->property("y").toReal(), 32.0);
    QCOMPARE(menu->property("x").toReal(), 0.0);
    const QPointF menuTopLeft = button->mapToScene({0, 32});
    // The popup item's scene position must equal the button's bottom-left corner in scene
    // coordinates.
    QCOMPARE(QmlTestHost::item(menu, "contentItem")->parentItem()->position(), menuTopLeft);

    const QList<QQuickItem *> entries = {
        childNamed(root, QStringLiteral("newConnectionEntry")),
        childNamed(root, QStringLiteral("newGroupEntry")),
        childNamed(root, QStringLiteral("importEntry")),
        childNamed(root, QStringLiteral("exportEntry")),
    };
    QStringList texts;
    for (QQuickItem *entry : entries) {
        // Each entry is at least as wide as its content needs, so its text is not clipped.
        QVERIFY(entry->implicitWidth() <= entry->width());
        QCOMPARE(entry->height(), 32.0);
        texts << entry->property("text").toString();
    }
    QCOMPARE(texts, QStringList({QStringLiteral("New Connection"), QStringLiteral("New Group"),
                                 QStringLiteral("Import Connections..."),
                                 QStringLiteral("Export Connections...")}));

    // The highlight follows the pointer from one entry to the next at once.
    QTest::mouseMove(host.window(), centreOf(entries[0]));
    QTRY_COMPARE(QmlTestHost::colour(entries[0], "background.color"), QColor("#007acc"));
    QTest::mouseMove(host.window(), centreOf(entries[1]));
    QTRY_COMPARE(QmlTestHost::colour(entries[1], "background.color"), QColor("#007acc"));
    // The earlier entry loses its highlight once the next one gains it, so two entries are never
    // highlighted together.
    QCOMPARE(QmlTestHost::colour(entries[0], "background.color"), QColor(Qt::transparent));

    // A press outside closes the menu without a command.
    QTest::mouseClick(host.window(), Qt::LeftButton, {}, QPoint(700, 250));
    QTRY_VERIFY(!menu->property("visible").toBool());
    QCOMPARE(context.window.calls, QStringList());
}

void tst_AppToolbar::everyIconLoads()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(toolbar, windowSize);
    QVERIFY(root);
    openMenu(host.window(), root);
    QStringList sources;
    // Opening the menu first means its icons exist and are included in the search.
    for (QQuickItem *image : root->findChildren<QQuickItem *>()) {
        if (image->objectName() != QLatin1String("buttonIcon") &&
            image->objectName() != QLatin1String("menuIcon"))
            continue;
        sources << image->property("source").toUrl().toString();
        // A status of 1 means Image.Ready; QTRY waits for asynchronous loads to finish.
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
    }
    sources.sort();
    // The list is sorted first, so item order does not matter; an extra, missing or repeated icon
    // changes the list and fails the comparison.
    QCOMPARE(sources, QStringList({"qrc:/icons/backup.svg", "qrc:/icons/connection.svg",
                                   "qrc:/icons/export.svg", "qrc:/icons/folder.svg",
                                   "qrc:/icons/function.svg", "qrc:/icons/import.svg",
                                   "qrc:/icons/info.svg", "qrc:/icons/new_connection.svg",
                                   "qrc:/icons/query.svg", "qrc:/icons/settings.svg"}));
}

QTEST_MAIN(tst_AppToolbar)
#include "tst_AppToolbar.moc"
