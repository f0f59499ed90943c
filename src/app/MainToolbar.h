#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;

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

    // The style sheets for the theme in force when called.
    static QString mainToolbarStyleSheet();
    static QString toolbarPopupMenuStyleSheet();
    // A drop-down menu with rounded corners and no shadow: each time it shows, its outline is
    // cut to a rounded rectangle of its size at that moment. Nothing for a null menu.
    static void configureRoundedPopupMenu(QMenu *menu);

    // The style sheets and the icons that follow the theme. The theme switch's text and check
    // follow the theme by themselves.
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
