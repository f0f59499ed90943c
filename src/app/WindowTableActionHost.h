#pragma once

#include "ConnectionSessions.h"
#include "TableActionHost.h"

#include <QPointer>

class PageOpener;
class SessionTableClipboard;
class SessionTableDrop;
class TabArea;
class TableMetadataRefresh;
class QMainWindow;

// The main window as host of the table actions of one session of a connection item: its
// status bar, its tabs, its table-line refresh, tables through the clipboard and their drop
// and, while that session lasts, its bridge. Once
// the connection is closed (or reopened, which is a new session) every call does nothing.
class WindowTableActionHost final : public TableActionHost
{
public:
    WindowTableActionHost(QMainWindow *window, const ConnectionSessions &sessions, TabArea &tabs,
                          PageOpener &pages, TableMetadataRefresh &metadata,
                          const SessionTableClipboard &clipboard, const SessionTableDrop &drop,
                          const SessionTicket &ticket);

    QWidget *dialogParent() const override;
    DatabaseBridge *bridge() const override;
    void *connectionKey() const override;
    void showStatus(const QString &message) override;
    void openTableData(const QString &db, const QString &table) override;
    void openTableDesign(const QString &db, const QString &table,
                         std::function<void(const QString &table)> onSchemaUpdated) override;
    std::optional<QList<TableTabPlace>> closeTableTabs(const QString &db,
                                                       const QString &table) override;
    void reopenTableTabs(const QString &db, const QString &oldName, const QString &newName,
                         const QList<TableTabPlace> &places,
                         std::function<void(const QString &table)> onSchemaUpdated) override;
    void dropTables(const QString &db, const QList<QString> &tables,
                    std::function<void()> onDone) override;
    void confirmTableDataChange(const QString &db, const QList<QString> &tables,
                                const std::function<bool()> &confirm,
                                std::function<void()> proceed) override;
    void copyTables(const QString &db, const QList<QString> &tables) override;
    void pasteTables(const QString &db, std::function<void()> onDone) override;
    bool hasTablesOnClipboard() const override;
    void tableDataChanged(const QString &db, const QString &table) override;
    void runImportWizard(const QString &db, const QString &table,
                         std::function<void(bool imported)> onFinished) override;
    void runExportWizard(const QString &db, const QString &table,
                         std::function<void(bool exported)> onClosed) override;
    void dumpTables(const QString &db, const QList<TableDumpTarget> &targets) override;
    void executeSqlFile(const QString &db, const QString &path,
                        std::function<void(const QString &endStatus)> onFinished) override;

private:
    bool isOpen() const;
    // The data and design tabs of a table of this connection, in tab order.
    QList<QWidget *> tableTabs(const QString &db, const QString &table) const;
    // The data tabs of the tables of this connection, in tab order.
    QList<QWidget *> dataTabs(const QString &db, const QList<QString> &tables) const;

    QPointer<QMainWindow> m_window;
    const ConnectionSessions &m_sessions;
    TabArea &m_tabs;
    PageOpener &m_pages;
    TableMetadataRefresh &m_metadata;
    const SessionTableClipboard &m_clipboard;
    const SessionTableDrop &m_drop;
    SessionTicket m_ticket;
};
