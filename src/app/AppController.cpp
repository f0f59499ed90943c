/*
 * Gives QML a QObject front end to the main window. Most requests call a MainWindow slot by name
 * through QMetaObject::invokeMethod. Because the window is held in a QPointer, these calls do
 * nothing once the window has been deleted. Profile data is read from the ConnectionManager on
 * every call and flattened into QVariantMaps. Theme queries and toggles go to the ThemeManager
 * singleton, and sidebar filtering is only re-emitted as a signal for listeners to act on.
 */
#include "AppController.h"

#include "ConnectionManager.h"
#include "MainWindow.h"
#include "ThemeManager.h"

AppController::AppController(MainWindow *window, ConnectionManager *manager, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_manager(manager)
{}

QString AppController::appVersion() const
{
    return QStringLiteral(VADREL_VERSION);
}

// Each stored profile becomes one map. Both "id" and "name" hold the display name, so QML tells
// profiles apart by that name.
QVariantList AppController::connections() const
{
    QVariantList list;
    // Without a manager the property reads as an empty list.
    if (!m_manager)
        return list;
    const QList<ConnectionInfo> profiles = m_manager->loadConnections();
    for (const ConnectionInfo &info : profiles) {
        list.append(QVariantMap{
            {QStringLiteral("id"), info.displayName},
            {QStringLiteral("name"), info.displayName},
            {QStringLiteral("host"), info.host},
            {QStringLiteral("port"), info.port},
            {QStringLiteral("username"), info.username},
            {QStringLiteral("group"), info.group},
        });
    }
    return list;
}

// The window's commands are private slots; the meta-object reaches them by name.
void AppController::invokeWindow(const char *slot)
{
    // invokeMethod returns false for an unknown slot name, and that result is ignored here. A
    // renamed MainWindow slot therefore fails without any error reaching QML.
    if (m_window)
        QMetaObject::invokeMethod(m_window.data(), slot);
}

void AppController::requestNewConnection()
{
    invokeWindow("handleNewConnection");
}

void AppController::requestNewConnectionInGroup(const QString &group)
{
    // Q_ARG requires the window slot to take exactly one QString, or the lookup by signature
    // fails.
    if (m_window)
        QMetaObject::invokeMethod(m_window.data(), "handleNewConnectionWithGroup",
                                  Q_ARG(QString, group));
}

void AppController::requestNewGroup()
{
    invokeWindow("handleNewGroup");
}

void AppController::requestImportProfiles()
{
    invokeWindow("handleImportProfiles");
}

void AppController::requestExportProfiles()
{
    invokeWindow("handleExportProfiles");
}

void AppController::openNewQuery(const QString &, const QString &)
{
    invokeWindow("handleNewQuery");
}

void AppController::openTable(const QString &, const QString &, const QString &) {}

void AppController::openBackup(const QString &, const QString &)
{
    invokeWindow("handleBackupClicked");
}

void AppController::openFunctionWizard(const QString &, const QString &)
{
    invokeWindow("handleFunctionClicked");
}

bool AppController::createDatabase(const QString &, const QString &, const QString &,
                                   const QString &)
{
    // Databases are created through the connection tree, which knows the open connection.
    m_lastError = QStringLiteral("Creating a database is not available here.");
    // This always fails; QML reads the reason through lastError afterwards.
    return false;
}

QString AppController::lastError() const
{
    return m_lastError;
}

void AppController::showAboutDialog()
{
    invokeWindow("showAboutDialog");
}

void AppController::toggleTheme()
{
    ThemeManager::instance()->toggle();
}

bool AppController::themeDark() const
{
    return ThemeManager::instance()->isDark();
}

void AppController::filterSidebar(const QString &text)
{
    // Nothing is filtered here; the listeners connected to sidebarFilterChanged do the filtering.
    emit sidebarFilterChanged(text);
}

void AppController::onNativeContainerGeometryChanged(int x, int y, int w, int h)
{
    // The slot must be declared on MainWindow with four int parameters in this order.
    if (m_window)
        QMetaObject::invokeMethod(m_window.data(), "onNativeContainerGeometryChanged",
                                  Q_ARG(int, x), Q_ARG(int, y), Q_ARG(int, w), Q_ARG(int, h));
}
