#pragma once

#include "ConnectionManager.h"

#include <QMainWindow>

// The program's main window. The slots below are reached by name from QML (AppController) and
// from the welcome pages, so their names and signatures are fixed.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    ConnectionManager *connectionManager();

private slots:
    void handleNewConnection();
    void handleNewConnectionWithGroup(const QString &group);
    void handleNewQuery();
    void handleImportProfiles();
    void handleExportProfiles();
    void handleBackupClicked();
    void handleFunctionClicked();
    void showAboutDialog();

private:
    ConnectionManager profileManager;
};
