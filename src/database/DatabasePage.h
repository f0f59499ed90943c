#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class TableActionHost;
class TableActions;
class TableDiagramView;
class TableListWidget;
struct TableListing;

// The page of one database of a connection: a toolbar of table actions with a filter box, the
// list of the database's tables (rows, size, engine, modification date, comment) or, switched
// at the bottom, its ER diagram. Its object name is "DatabaseInfo_" + the database name; the
// window finds its "refreshButton", and its list carries the properties "dbName", "bridge",
// "connectionItem", "copyCallback", "pasteCallback" and "performRefresh" for the window's
// shortcuts.
//
// The page reaches its connection only through the host, asking for the bridge each time, so
// it never uses a bridge that is gone. Its refreshes apply only the newest result, and a failed
// one keeps the rows shown.
class DatabasePage final : public QWidget
{
    Q_OBJECT

public:
    DatabasePage(const QString &db, std::shared_ptr<TableActionHost> host,
                 QWidget *parent = nullptr);
    ~DatabasePage() override;

    QString databaseName() const;
    QTableWidget *tableList() const;
    TableDiagramView *diagram() const;
    // The tables the toolbar acts on: the diagram's selected boxes while the diagram is shown,
    // else the list's selected rows, in row order.
    QStringList selectedPageTableNames() const;
    // The actions on this page's database (their reload refreshes this page while it lives).
    TableActions tableActions() const;

public slots:
    // Reads the tables again (the "refreshButton" runs it). A refresh started later makes the
    // results of earlier ones void.
    void refresh();
    // Reads the tables again as refresh() does, and says `doneStatus` in place of "Tables
    // refreshed." once they are listed.
    void refreshWithStatus(const QString &doneStatus);
    void reloadTheme();

signals:
    // The tables a refresh found, in the server's order: as soon as they are read, and again
    // once the list shows them all.
    void tablesRead(const QStringList &names);
    void tablesListed(const QStringList &names);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolbar();
    void buildList();
    void buildStatusStrip();
    void connectToolbar();
    void publishListHandles();
    void fitToolbar();
    QToolButton *toolbarButton(const QString &text, const QString &iconFile, const QString &toolTip,
                               bool monochrome);
    QToolButton *statusButton(const QString &text, const QString &iconFile, const QString &toolTip);

    // Fills the list with a refresh's tables while `generation` is the newest refresh: the rows
    // are written from `from` on a slice at a time, so that a database of thousands of tables
    // keeps the window answering.
    void showListing(const std::shared_ptr<const TableListing> &listing, quint64 generation);
    void writeListingRows(const std::shared_ptr<const TableListing> &listing, quint64 generation,
                          int from);
    bool isCurrentListing(quint64 generation) const;
    void finishListing(const std::shared_ptr<const TableListing> &listing, quint64 generation);
    void announceListing(const TableListing &listing);
    void applyFilter(const QString &text);
    void toggleSort();
    void switchView(int id);
    QStringList selectedListTableNames() const;
    QString firstSelectedListTable() const;
    void openSelected();
    void designSelected();
    void dropSelected();
    void importSelected();
    void exportSelected();
    void copySelected();
    void showTableListMenu(const QPoint &pos);

    QString m_db;
    std::shared_ptr<TableActionHost> m_host;
    QWidget *m_toolbar = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_stack = nullptr;
    TableListWidget *m_list = nullptr;
    TableDiagramView *m_diagram = nullptr;
    QToolButton *m_openButton = nullptr;
    QToolButton *m_designButton = nullptr;
    QToolButton *m_newButton = nullptr;
    QToolButton *m_dropButton = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QToolButton *m_sortButton = nullptr;
    QToolButton *m_importButton = nullptr;
    QToolButton *m_exportButton = nullptr;
    QToolButton *m_zoomOutButton = nullptr;
    QToolButton *m_zoomInButton = nullptr;
    QButtonGroup *m_viewSwitch = nullptr;
    QIcon m_tableIcon;
    quint64 m_refreshGeneration = 0;
    QString m_refreshedStatus; // of the newest refresh
    // The callables the list's properties point to; they go with the page.
    std::unique_ptr<std::function<void()>> m_copyCallback;
    std::unique_ptr<std::function<void()>> m_pasteCallback;
    std::unique_ptr<std::function<void()>> m_refreshCallback;
};
