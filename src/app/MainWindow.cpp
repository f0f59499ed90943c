#include "MainWindow.h"

// The window's frame and commands are built on top of these entry points; until then each
// command does nothing.

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{}

MainWindow::~MainWindow() = default;

ConnectionManager *MainWindow::connectionManager()
{
    return &profileManager;
}

void MainWindow::handleNewConnection() {}

void MainWindow::handleNewConnectionWithGroup(const QString &) {}

void MainWindow::handleNewQuery() {}

void MainWindow::handleImportProfiles() {}

void MainWindow::handleExportProfiles() {}

void MainWindow::handleBackupClicked() {}

void MainWindow::handleFunctionClicked() {}

void MainWindow::showAboutDialog() {}
