#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

class ConnectionManager;
class MainWindow;

// QML's way to the main window's commands, the stored profiles, the theme and the version.
class AppController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(QVariantList connections READ connections NOTIFY connectionsChanged)

public:
    AppController(MainWindow *window, ConnectionManager *manager, QObject *parent = nullptr);

    QString appVersion() const;
    // Read from the profile file on every call; secrets are left out.
    QVariantList connections() const;

    Q_INVOKABLE void requestNewConnection();
    Q_INVOKABLE void requestNewConnectionInGroup(const QString &group);
    Q_INVOKABLE void requestNewGroup();
    Q_INVOKABLE void requestImportProfiles();
    Q_INVOKABLE void requestExportProfiles();
    Q_INVOKABLE void openNewQuery(const QString &connectionId, const QString &dbName);
    Q_INVOKABLE void openTable(const QString &connectionId, const QString &dbName,
                               const QString &tableName);
    Q_INVOKABLE void openBackup(const QString &connectionId, const QString &dbName);
    Q_INVOKABLE void openFunctionWizard(const QString &connectionId, const QString &dbName);
    Q_INVOKABLE bool createDatabase(const QString &connectionId, const QString &name,
                                    const QString &charset, const QString &collation);
    Q_INVOKABLE QString lastError() const;
    Q_INVOKABLE void showAboutDialog();
    Q_INVOKABLE void toggleTheme();
    Q_INVOKABLE bool themeDark() const;
    Q_INVOKABLE void filterSidebar(const QString &text);
    // The QML shell reports where its native tab area lies on screen (global coordinates); the
    // window lays its central widget area over it.
    Q_INVOKABLE void onNativeContainerGeometryChanged(int x, int y, int w, int h);

signals:
    void connectionsChanged();
    void tabRequested(const QString &type, const QVariantMap &params);
    void errorOccurred(const QString &message);
    void sidebarFilterChanged(const QString &text);

private:
    void invokeWindow(const char *slot);

    QPointer<MainWindow> m_window;
    ConnectionManager *m_manager;
    QString m_lastError;
};
