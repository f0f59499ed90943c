#pragma once

#include "AppController.h"
#include "MainWindow.h"
#include "QmlTestHost.h"
#include "ThemeManager.h"
#include "TreeModel.h"

#include <QRect>
#include <QStringList>

// A main window whose commands are recorded instead of run. The controller reaches the window's
// slots by name, so these slots of the same names are the ones it finds.
class RecordingMainWindow : public MainWindow
{
    Q_OBJECT

public:
    QStringList calls;
    QList<QRect> geometryReports;

public slots:
    void handleNewConnection() { calls << QStringLiteral("handleNewConnection"); }
    void handleNewGroup() { calls << QStringLiteral("handleNewGroup"); }
    void handleNewQuery() { calls << QStringLiteral("handleNewQuery"); }
    void handleImportProfiles() { calls << QStringLiteral("handleImportProfiles"); }
    void handleExportProfiles() { calls << QStringLiteral("handleExportProfiles"); }
    void handleBackupClicked() { calls << QStringLiteral("handleBackupClicked"); }
    void handleFunctionClicked() { calls << QStringLiteral("handleFunctionClicked"); }
    void showAboutDialog() { calls << QStringLiteral("showAboutDialog"); }
    void onNativeContainerGeometryChanged(int x, int y, int w, int h)
    {
        geometryReports.append(QRect(x, y, w, h));
    }
};

// The program's own context objects for the shell types: the application controller over a
// recording main window, the tree model and the theme manager.
struct ShellContext
{
    RecordingMainWindow window;
    AppController controller{&window, window.connectionManager()};
    TreeModel treeModel;

    QmlTestHost::Options options(bool dark = true)
    {
        ThemeManager::instance()->setIsDark(dark);
        QmlTestHost::Options options;
        options.app = &controller;
        options.treeModel = &treeModel;
        options.themeManager = ThemeManager::instance();
        return options;
    }
};
