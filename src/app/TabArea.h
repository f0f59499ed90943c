#pragma once

#include "TreeItemPath.h"
#include "UnsavedWork.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QTabWidget;
class QTreeWidgetItem;
class QWidget;

// What a tab shows: its kind ("table_data", "table_design", "db_info" or "query_editor"), the
// database and table it works on, and the connection item whose bridge it was given.
struct TabTarget
{
    QString type;
    QString db;
    QString table;
    QTreeWidgetItem *connection = nullptr;
};

// The tabs of the window: one record per tab says what it shows and which tree item it was
// opened from, and answers every lookup by connection, type, database and table. The page
// widgets also carry the properties "type", "db", "table", "treeItemPtr" and "connectionPtr"
// for code that reads them, but nothing here dereferences a stored item: items are found again
// by their path, since the tree replaces them when it reads a list again.
//
// Connection items must leave the records before they are deleted: close their tabs first.
class TabArea final : public QObject
{
    Q_OBJECT

public:
    using UnsavedWorkOf =
        std::function<std::optional<UnsavedWork>(QWidget *page, const QString &tabTitle)>;

    // `workOf` tells what a page could lose when it closes (tests pass their own).
    explicit TabArea(QTabWidget *tabs, UnsavedWorkOf workOf = unsavedWorkOf,
                     QObject *parent = nullptr);

    // Shows the equal open tab (and deletes `widget`), or adds `widget` as a new current tab.
    // Tabs are equal when type, database, table and connection are; query editors never are.
    // `item` is the tree item the tab is opened from, or null.
    void focusOrAdd(QWidget *widget, const QString &title, const TabTarget &target,
                    QTreeWidgetItem *item);

    void focus(int index);
    // The page of the current tab, or null.
    QWidget *currentPage() const;
    // The index of the page's tab, or -1.
    int indexOfPage(const QWidget *page) const;
    // Moves the tab equal to `target` to `index`.
    void moveTab(const TabTarget &target, int index);
    TabTarget target(const QWidget *page) const;
    // The first tab equal to `target` (see focusOrAdd), or -1.
    int indexOf(const TabTarget &target) const;
    // The page of that tab, or null.
    QWidget *page(const TabTarget &target) const;
    // The first database page of `db` on the connection: its index (-1) and its page (null).
    int indexOfDatabasePage(const QTreeWidgetItem *connection, const QString &db) const;
    QWidget *databasePage(const QTreeWidgetItem *connection, const QString &db) const;
    // The first tab opened from `item`: for a table item any tab given that item, for a
    // database item its database page on the same connection. -1 when there is none.
    int indexForTreeItem(QTreeWidgetItem *item) const;
    // The pages of every tab, in tab order.
    QList<QWidget *> pages() const;
    // The title of the page's tab as shown; empty when the page has no tab.
    QString title(const QWidget *page) const;
    // The pages of a connection's tabs, in tab order; with `db`, only those of that database.
    QList<QWidget *> pagesOf(const QTreeWidgetItem *connection, const QString &db = {}) const;

    // The tab-close handler: asks about the tab's unsaved work, then closes it. False when the
    // user kept the tab.
    bool requestClose(int index);
    // What follows a design saved in the background on the user's word, once that save has
    // succeeded: `settled` are the pages answered for up to that design, the design included.
    using AfterSave = std::function<void(const QList<QWidget *> &settled)>;

    // Asks about the unsaved work of every page in turn (each may be saved or discarded), with
    // its tab on show. False as soon as the user keeps one: nothing is closed, and the kept tab
    // stays on show; otherwise the tab on show before is on show again. A design saved on the
    // user's word is saved in the background: its page counts as kept, and once the save has
    // succeeded `afterSave` runs; without one, the design's tab closes by itself.
    bool confirmClosing(const QList<QWidget *> &pages, const AfterSave &afterSave = {});
    // Closes the pages' tabs without a question.
    void closeWithoutAsking(const QList<QWidget *> &pages);
    // confirmClosing, then closeWithoutAsking. False when the user kept a tab.
    bool closePages(const QList<QWidget *> &pages);

signals:
    // A tab was added or removed.
    void tabsChanged();
    // The last tab of a database on a connection closed.
    void databaseUnused(QTreeWidgetItem *connection, const QString &db);

private:
    struct Record
    {
        TabTarget target;
        TreeItemPath treeItem; // invalid when the tab was opened without an item
    };

    // What follows a save the user chose that runs on in the background: `settled` are the pages
    // answered for, the saved one last.
    std::function<void()> whenSavedInBackground(const QList<QPointer<QWidget>> &settled,
                                                const AfterSave &afterSave);
    const Record *recordAt(int index) const;
    void setTreeItem(QWidget *page, Record &record, QTreeWidgetItem *item);
    QString resolveTitleClashes(const QString &title, const TabTarget &target);
    void removeTab(int index);

    QTabWidget *m_tabs;
    UnsavedWorkOf m_workOf;
    QHash<const QObject *, Record> m_records;
};
