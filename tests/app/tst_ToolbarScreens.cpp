/*
 * Saves screenshots of the main window's toolbar with both drop-down menus open, and of the about
 * dialog, once in the dark theme and once in the light one. initTestCase runs first and fixes the
 * widget style and the stored profiles. For each theme, openUnder captures each menu with its
 * outline, and both captures are painted over one grab of the window. The about dialog is captured
 * inside the scripted prompts' dialog handler.
 */
#include "AppPrompts.h"
#include "MainWindow.h"
#include "ScreenshotFolder.h"
#include "ScriptedPrompts.h"
#include "TestProfiles.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

namespace {

// The menu as it shows under its button, cut to its outline.
struct OpenedMenu
{
    QPixmap picture;
    QRegion mask;
    QPoint position; // in the window
};

// Pops the menu at the button's lower-left corner and waits until the menu's mask is non-empty
// before grabbing it. On timeout it returns an empty result whose null picture fails the caller's
// check. The menu is hidden again so the next one opens alone.
OpenedMenu openUnder(QWidget *window, QToolButton *button, QMenu *menu)
{
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    if (!QTest::qWaitFor([menu] { return !menu->mask().isEmpty(); }))
        return {};
    OpenedMenu opened{menu->grab(), menu->mask(), window->mapFromGlobal(menu->pos())};
    menu->hide();
    return opened;
}

} // namespace

class tst_ToolbarScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void toolbarMenusAndAboutBox();
};

void tst_ToolbarScreens::initTestCase()
{
    // Test mode keeps anything written under standard locations apart from a real user's files, so
    // it comes before the profiles are stored.
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QVERIFY(TestProfiles::store({TestProfiles::offline("shop-production", "Production"),
                                 TestProfiles::offline("billing", "Production"),
                                 TestProfiles::offline("local-dev")}));
}

void tst_ToolbarScreens::toolbarMenusAndAboutBox()
{
    const QString folder = screenshotFolder();
    QVERIFY(QDir().mkpath(folder));

    for (const bool dark : {true, false}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        ThemeManager::instance()->setIsDark(dark);
        ThemeManager::instance()->applyToApp(qApp);
        // A fresh window each pass, built after the theme has been applied.
        MainWindow window(std::make_unique<AppPrompts>());
        ScriptedPrompts prompts;
        window.resize(1000, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Both drop-downs in one picture, each where it opens.
        auto *connectionButton = window.findChild<QToolButton *>("connectionButton");
        auto *settingsButton = window.findChild<QToolButton *>("settingsButton");
        const OpenedMenu connection =
            openUnder(&window, connectionButton, window.findChild<QMenu *>("connectionMenu"));
        const OpenedMenu settings =
            openUnder(&window, settingsButton, window.findChild<QMenu *>("settingsMenu"));
        QVERIFY(!connection.picture.isNull() && !settings.picture.isNull());
        QPixmap shot = window.grab();
        {
            QPainter painter(&shot);
            for (const OpenedMenu &menu : {connection, settings}) {
                // The mask is in the menu's own coordinates, so it is moved by the same offset as
                // the picture; outside the outline the window stays visible.
                painter.setClipRegion(menu.mask.translated(menu.position));
                painter.drawPixmap(menu.position, menu.picture);
            }
        }
        // Only the top 240 rows of the 420-high window are saved.
        QVERIFY(shot.copy(0, 0, shot.width(), 240)
                    .save(folder + QStringLiteral("/toolbar-menus-%1.png").arg(theme)));

        bool aboutShown = false;
        prompts.dialogHandler = [&](QDialog *dialog) {
            dialog->show();
            aboutShown = QTest::qWaitForWindowExposed(dialog) &&
                         dialog->grab().save(folder + QStringLiteral("/about-%1.png").arg(theme));
            dialog->hide();
            return int(QMessageBox::Ok);
        };
        // Called by name, so showAboutDialog must be known to the meta-object. The aboutShown
        // check relies on the handler having run before this call returns.
        QVERIFY(QMetaObject::invokeMethod(&window, "showAboutDialog"));
        QVERIFY(aboutShown);
    }
    // Sets the shared theme back to dark after the light pass.
    ThemeManager::instance()->setIsDark(true);
}

QTEST_MAIN(tst_ToolbarScreens)
#include "tst_ToolbarScreens.moc"
