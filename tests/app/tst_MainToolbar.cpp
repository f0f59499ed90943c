/*
 * Tests MainToolbar inside a bare QMainWindow: which entries and drop-down menus it builds, which
 * of its signals each entry emits, how the theme entry follows ThemeManager, what rules it adds to
 * a StyleRules sheet, and how its menus are masked when shown. ThemeManager is one shared
 * instance, so initTestCase sets it dark and cleanup sets it dark again after every test, and each
 * test begins with the dark theme and its entry texts. layoutStaysAcrossThemeSwitch also puts a
 * theme on the whole application and clears the application style sheet at its end. The helpers
 * find entries by the text the user sees and read one rule out of the sheet's text.
 */
#include "MainToolbar.h"
#include "StyleRules.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// The texts of the entries as the user sees them; "" for a separator.
QStringList entryTexts(const QList<QAction *> &actions, const QToolBar *bar = nullptr)
{
    QStringList texts;
    for (QAction *action : actions) {
        // Without a bar the widget stays null, so a menu's entries give the action's own text. On
        // the toolbar an entry shown as a tool button gives the button's text, since that is what
        // the user reads.
        QWidget *widget = bar ? bar->widgetForAction(action) : nullptr;
        if (auto *button = qobject_cast<QToolButton *>(widget))
            texts.append(button->text());
        else
            texts.append(action->isSeparator() ? QString() : action->text());
    }
    return texts;
}

// The toolbar's rules as the window's sheet holds them.
QString toolbarSheet()
{
    // A new sheet is built on every call, so a call made after a theme switch gives the rules of
    // that moment.
    StyleRules sheet;
    MainToolbar::addStyleRules(sheet);
    return sheet.text();
}

// The declarations of the sheet's rule for `selector`; empty if it has none.
QString ruleOf(const QString &sheet, const QString &selector)
{
    // Only the first hit is checked. For example, with the sheet "A { x: 1; }" and the selector
    // "A", the opening "A {" is found at 0, from is 3, the '}' is at 10, and mid(3, 7) gives " x:
    // 1; ".
    const QString opening = selector + QStringLiteral(" {");
    const qsizetype start = sheet.indexOf(opening);
    // A hit that follows some character other than a space, such as the selector being the tail of
    // a longer name, counts as no rule.
    if (start < 0 || (start > 0 && sheet.at(start - 1) != u' '))
        return {};
    const qsizetype from = start + opening.size();
    // With no closing brace indexOf gives -1, the length is negative, and mid returns the rest of
    // the sheet.
    return sheet.mid(from, sheet.indexOf(u'}', from) - from);
}

// The first entry whose text matches exactly, or null, so a misspelt row fails at QVERIFY and
// never dereferences null.
QAction *entry(const QList<QAction *> &actions, const QString &text)
{
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class tst_MainToolbar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void itemsAndMenus();
    void entriesReachTheirCommands_data();
    void entriesReachTheirCommands();
    void themeSwitchNamesTheOtherTheme();
    void menusFollowTheTheme();
    void menuOutlineFollowsItsSize();
    void layoutStaysAcrossThemeSwitch();
};

// Under the program's application style sheet, the toolbar is laid out by the window's sheet,
// set after the toolbar is built as the main window does, from the start, so a theme switch
// does not move its items.
void tst_MainToolbar::layoutStaysAcrossThemeSwitch()
{
    // The sheet is set on the window only after the toolbar is built, just as the main window
    // does.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    ThemeManager::instance()->applyToApp(qApp);
    QMainWindow window;
    MainToolbar toolbar(&window);
    window.setStyleSheet(toolbarSheet());
    window.resize(1000, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The toolbar's own rectangle first, then one rectangle for each entry's widget in the bar's
    // order.
    const auto layout = [&] {
        QList<QRect> places{toolbar.toolBar()->geometry()};
        for (QAction *action : toolbar.toolBar()->actions())
            places.append(toolbar.toolBar()->widgetForAction(action)->geometry());
        return places;
    };
    const QList<QRect> before = layout();
    // The sheet's 10 px between items.
    QCOMPARE(before.at(2).left() - before.at(1).right() - 1, 10);

    // Same order as a real switch: the theme, then the application, then the toolbar's redraw,
    // then the window's sheet set again.
    ThemeManager::instance()->setIsDark(false);
    ThemeManager::instance()->applyToApp(qApp);
    toolbar.reloadTheme();
    window.setStyleSheet(toolbarSheet());
    // Retried because relayout after the sheet change can wait on queued events.
    QTRY_COMPARE(layout(), before);
    // Cleared so that later tests do not run under this test's application sheet.
    qApp->setStyleSheet(QString());
}

void tst_MainToolbar::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The expected texts, such as "Switch to Light Mode", assume the dark theme.
    ThemeManager::instance()->setIsDark(true);
}

void tst_MainToolbar::cleanup()
{
    // Several tests switch to light, so this puts the theme back before the next test.
    ThemeManager::instance()->setIsDark(true);
}

void tst_MainToolbar::itemsAndMenus()
{
    QMainWindow window;
    MainToolbar toolbar(&window);
    QToolBar *bar = toolbar.toolBar();

    QCOMPARE(window.findChildren<QToolBar *>().size(), 1);
    QCOMPARE(bar->windowTitle(), QString("Main"));
    QVERIFY(!bar->isMovable());
    QCOMPARE(bar->contextMenuPolicy(), Qt::PreventContextMenu); // right-click opens nothing
    QCOMPARE(bar->iconSize(), QSize(18, 18));
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The empty text is the separator placed before Settings.
    QCOMPARE(entryTexts(bar->actions(), bar),
             (QStringList{"New Connection", "Connection", "New Query", "Backup", "Function", "",
                          "Settings"}));

    // Both drop-downs open at a click, not after a press-and-hold.
    auto *connectionButton = bar->findChild<QToolButton *>("connectionButton");
    QVERIFY(connectionButton);
    QCOMPARE(connectionButton->menu(), toolbar.connectionMenu());
    QCOMPARE(toolbar.settingsButton()->menu(), toolbar.settingsMenu());
    for (QToolButton *button : {connectionButton, toolbar.settingsButton()}) {
        QCOMPARE(button->popupMode(), QToolButton::InstantPopup);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    }
    QCOMPARE(entryTexts(toolbar.connectionMenu()->actions()),
             (QStringList{"Import Connection...", "Export Connection..."}));
    QCOMPARE(entryTexts(toolbar.settingsMenu()->actions()),
             (QStringList{"Switch to Light Mode", "", "About"}));
    for (QMenu *menu : {toolbar.connectionMenu(), toolbar.settingsMenu()})
        QVERIFY(menu->windowFlags().testFlag(Qt::NoDropShadowWindowHint));

    // No entry has a keyboard shortcut.
    QList<QAction *> all =
        bar->actions() + toolbar.connectionMenu()->actions() + toolbar.settingsMenu()->actions();
    for (QAction *action : std::as_const(all))
        QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->text()));
}

void tst_MainToolbar::entriesReachTheirCommands_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("signal");
    // The signal column holds SIGNAL() strings, matched byte for byte against the list in the
    // test.
    QTest::newRow("new connection")
        << "bar"
        << "New Connection" << QByteArray(SIGNAL(newConnectionRequested()));
    QTest::newRow("new query") << "bar"
                               << "New Query" << QByteArray(SIGNAL(newQueryRequested()));
    QTest::newRow("backup") << "bar"
                            << "Backup" << QByteArray(SIGNAL(backupRequested()));
    QTest::newRow("function") << "bar"
                              << "Function" << QByteArray(SIGNAL(functionRequested()));
    QTest::newRow("import") << "connection"
                            << "Import Connection..."
                            << QByteArray(SIGNAL(importProfilesRequested()));
    QTest::newRow("export") << "connection"
                            << "Export Connection..."
                            << QByteArray(SIGNAL(exportProfilesRequested()));
    QTest::newRow("about") << "settings"
                           << "About" << QByteArray(SIGNAL(aboutRequested()));
}

void tst_MainToolbar::entriesReachTheirCommands()
{
    QFETCH(QString, place);
    QFETCH(QString, text);
    QFETCH(QByteArray, signal);

    QMainWindow window;
    MainToolbar toolbar(&window);
    const QList<QByteArray> signalNames{
        SIGNAL(newConnectionRequested()),  SIGNAL(importProfilesRequested()),
        SIGNAL(exportProfilesRequested()), SIGNAL(newQueryRequested()),
        SIGNAL(backupRequested()),         SIGNAL(functionRequested()),
        SIGNAL(aboutRequested())};
    // One spy for each of the seven signals, held through unique_ptr because QSignalSpy cannot be
    // copied into the vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const QByteArray &name : signalNames)
        spies.push_back(std::make_unique<QSignalSpy>(&toolbar, name.constData()));

    // Any place other than "bar" or "connection" reads the settings menu.
    const QList<QAction *> actions = place == "bar"          ? toolbar.toolBar()->actions()
                                     : place == "connection" ? toolbar.connectionMenu()->actions()
                                                             : toolbar.settingsMenu()->actions();
    QAction *action = entry(actions, text);
    QVERIFY(action);
    action->trigger();

    // That command and no other.
    for (qsizetype i = 0; i < signalNames.size(); ++i)
        QCOMPARE(spies[size_t(i)]->count(), signalNames[i] == signal ? 1 : 0);
}

void tst_MainToolbar::themeSwitchNamesTheOtherTheme()
{
    QMainWindow window;
    MainToolbar toolbar(&window);
    QAction *theme = toolbar.themeAction();
    QVERIFY(theme->isCheckable());
    QCOMPARE(theme->text(), QString("Switch to Light Mode"));
    QVERIFY(theme->isChecked());

    // The entry is checked while the theme is dark, so each trigger flips both the theme and the
    // text.
    theme->trigger();
    QVERIFY(!ThemeManager::instance()->isDark());
    QCOMPARE(theme->text(), QString("Switch to Dark Mode"));
    QVERIFY(!theme->isChecked());

    theme->trigger();
    QVERIFY(ThemeManager::instance()->isDark());
    QCOMPARE(theme->text(), QString("Switch to Light Mode"));
    QVERIFY(theme->isChecked());

    // A switch made elsewhere (the QML side) updates the entry too.
    ThemeManager::instance()->setIsDark(false);
    QCOMPARE(theme->text(), QString("Switch to Dark Mode"));
    QVERIFY(!theme->isChecked());
}

void tst_MainToolbar::menusFollowTheTheme()
{
    QMainWindow window;
    MainToolbar toolbar(&window);
    const QString dark = toolbarSheet();
    // The dark background colour. It must be absent from the light sheet, as checked below.
    QVERIFY(ruleOf(dark, "QToolBar#mainToolbar").contains("#2d2d30"));
    QVERIFY(dark.contains(":/icons/chevron_down.svg"));

    ThemeManager::instance()->setIsDark(false);
    toolbar.reloadTheme();
    const QString light = toolbarSheet();
    QVERIFY(ruleOf(light, "QToolBar#mainToolbar").contains("background-color: #e8e8e8"));
    QVERIFY(!light.contains("#2d2d30"));
    QVERIFY(light.contains(":/icons/chevron_down_dark.svg"));
    const QString menus = ruleOf(light, "QMenu#connectionMenu, QMenu#settingsMenu");
    QVERIFY(menus.contains("background-color: #e8e8e8"));
    QVERIFY(menus.contains("border-radius: 6px"));
    // The Settings entries are redrawn for the light theme: the icon is no longer the file's.
    const QImage drawn = QIcon(":/icons/settings.svg").pixmap(18).toImage();
    QVERIFY(toolbar.settingsButton()->icon().pixmap(18).toImage() != drawn);
}

void tst_MainToolbar::menuOutlineFollowsItsSize()
{
    QMainWindow window;
    MainToolbar toolbar(&window);
    QMenu *menu = toolbar.connectionMenu();

    // The mask is set only once the menu shows, which takes event processing, so the check is
    // retried.
    menu->popup(QPoint(100, 100));
    QTRY_VERIFY(!menu->mask().isEmpty());
    const QRect first = menu->rect();
    // The mask spans the whole menu: a corner pixel is left out but the centre is kept.
    QCOMPARE(menu->mask().boundingRect(), first);
    // The corners are cut off, the middle is not.
    QVERIFY(!menu->mask().contains(QPoint(0, 0)));
    QVERIFY(!menu->mask().contains(QPoint(first.right(), first.bottom())));
    QVERIFY(menu->mask().contains(first.center()));

    menu->hide();
    // Hiding the menu clears its mask.
    QVERIFY(menu->mask().isEmpty());

    // A wider entry widens the menu, so the next mask must be cut to the new size and not reused.
    menu->addAction(QStringLiteral("An entry much wider than the others of this menu"));
    menu->popup(QPoint(100, 100));
    QTRY_VERIFY(!menu->mask().isEmpty());
    QVERIFY(menu->width() > first.width());
    QCOMPARE(menu->mask().boundingRect(), menu->rect());
    menu->hide();
}

QTEST_MAIN(tst_MainToolbar)
#include "tst_MainToolbar.moc"
