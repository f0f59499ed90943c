#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;
class StyleRules;

// The main window's one toolbar: New Connection, the Connection menu (import and export of
// profile files), New Query, Backup, Function and the Settings menu (theme switch and About).
// It says which command was chosen through its signals; the window runs the commands.
class MainToolbar final : public QObject
{
    Q_OBJECT

public:
    // Adds the toolbar to `window`; the menus and their actions are children of the window.
    explicit MainToolbar(QMainWindow *window);

    QToolBar *toolBar() const { return m_toolBar; }
    QToolButton *settingsButton() const { return m_settingsButton; }
    QMenu *connectionMenu() const { return m_connectionMenu; }
    QMenu *settingsMenu() const { return m_settingsMenu; }
    QAction *themeAction() const { return m_themeAction; }
    QAction *aboutAction() const { return m_aboutAction; }

    // The rules for the bar and its two menus in the theme in force when called, each naming its
    // part by object name, for the window's one sheet. The window sets that sheet after the
    // toolbar is built, and again on every theme switch.
    static void addStyleRules(StyleRules &sheet);
    // A drop-down menu with rounded corners and no shadow: each time it shows, its outline is
    // cut to a rounded rectangle of its size at that moment. Nothing for a null menu.
    static void configureRoundedPopupMenu(QMenu *menu);

    // The icons that follow the theme. The theme switch's text and check follow the theme by
    // themselves.
    void reloadTheme();

signals:
    void newConnectionRequested();
    void importProfilesRequested();
    void exportProfilesRequested();
    void newQueryRequested();
    void backupRequested();
    void functionRequested();
    void aboutRequested();

private:
    QMenu *createConnectionMenu(QMainWindow *window);
    QMenu *createSettingsMenu(QMainWindow *window);
    void refreshThemeAction();

    QToolBar *m_toolBar = nullptr;
    QToolButton *m_settingsButton = nullptr;
    QMenu *m_connectionMenu = nullptr;
    QMenu *m_settingsMenu = nullptr;
    QAction *m_themeAction = nullptr;
    QAction *m_aboutAction = nullptr;
};
