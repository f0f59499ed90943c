/*
 * Builds and runs the tab strip's context menu, then acts on the entry chosen. show() finds the
 * page under the click and adds Save and Open only when the page's "type" property is
 * "query_editor". It then waits on UserPrompts' menu loop. Close goes through the tab widget's own
 * tabCloseRequested signal, while the other close entries pass page lists from pagesFrom() to
 * TabArea::closePages. openQuery() reads a chosen file into the page it was asked for, but only if
 * that page still exists once the dialog returns.
 */
#include "TabMenu.h"

#include "QueryWidget.h"
#include "TabArea.h"
#include "UserPrompts.h"

#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

namespace {

// A Qt dialog filter with two choices separated by ";;".
const QString sqlFileFilter = QStringLiteral("SQL Files (*.sql);;All Files (*)");

} // namespace

TabMenu::TabMenu(QMainWindow *window, QTabWidget *tabWidget, TabArea &tabs)
    : QObject(window)
    , m_window(window)
    , m_tabWidget(tabWidget)
    , m_tabs(tabs)
{}

void TabMenu::show(QTabBar *tabBar, const QPoint &pos)
{
    if (!tabBar)
        return;
    const int index = tabBar->tabAt(pos);
    if (index < 0)
        return;
    // A QPointer, because the page may be deleted while the menu's event loop runs; the guard then
    // reads null.
    const QPointer<QWidget> page = m_tabWidget->widget(index);
    const bool queryTab =
        page && page->property("type").toString() == QLatin1String("query_editor");

    QMenu menu(m_window);
    QAction *saveQuery = nullptr;
    QAction *openQuery = nullptr;
    if (queryTab) {
        saveQuery = menu.addAction(QIcon(QStringLiteral(":/icons/save.svg")),
                                   QStringLiteral("Save Query..."));
        saveQuery->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        openQuery = menu.addAction(QStringLiteral("Open Query..."));
        openQuery->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
        menu.addSeparator();
    }
    QAction *close = menu.addAction(QStringLiteral("Close"));
    close->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    QAction *closeOthers = menu.addAction(QStringLiteral("Close Other Tabs"));
    QAction *closeRight = menu.addAction(QStringLiteral("Close Tabs to the Right"));
    // Enabled only when a tab lies to the right: with 3 tabs, index 2 gives 2 < 2 and the entry is
    // greyed out.
    closeRight->setEnabled(index < tabBar->count() - 1);
    menu.addSeparator();
    QAction *closeAll = menu.addAction(QStringLiteral("Close All"));
    closeAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+W")));

    QAction *chosen = UserPrompts::instance().execMenu(&menu, tabBar->mapToGlobal(pos));
    // Nothing happens when the menu is dismissed or the returned entry is disabled.
    if (!chosen || !chosen->isEnabled())
        return;
    if (chosen == saveQuery) {
        // The tab's own save: the unsaved mark goes only once the file is written.
        if (auto *query = qobject_cast<QueryWidget *>(page.data()))
            query->saveQuery();
    } else if (chosen == openQuery) {
        // `this->` is needed here: the local QAction pointer named openQuery hides the member
        // function.
        this->openQuery(page);
    } else if (chosen == close) {
        // The index is looked up again rather than reused, and the signal routes the close through
        // the same handler as the tab's close button.
        if (page)
            emit m_tabWidget->tabCloseRequested(m_tabWidget->indexOf(page));
    } else if (chosen == closeOthers) {
        // Every tab but the clicked one: with 4 tabs and index 1 the list is pages 0, 2 and 3.
        m_tabs.closePages(pagesFrom(0, index));
    } else if (chosen == closeRight) {
        m_tabs.closePages(pagesFrom(index + 1));
    } else if (chosen == closeAll) {
        m_tabs.closePages(pagesFrom(0));
    }
}

QList<QWidget *> TabMenu::pagesFrom(int from, int except) const
{
    QList<QWidget *> pages;
    // Only reads the tab widget, so the count stays fixed for the loop; closing happens afterwards
    // in closePages.
    for (int i = from; i < m_tabWidget->count(); ++i) {
        if (i != except)
            pages.append(m_tabWidget->widget(i));
    }
    return pages;
}

void TabMenu::openQuery(QWidget *page)
{
    // The file dialog runs an event loop in which the page may close; the guard becomes null then.
    const QPointer<QWidget> guard(page);
    const QString path = UserPrompts::instance().getOpenFileName(
        m_window, QStringLiteral("Open Query"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), sqlFileFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        UserPrompts::instance().critical(m_window, QStringLiteral("Error"),
                                         QStringLiteral("Could not open file: ") +
                                             file.errorString());
        return;
    }
    const QByteArray content = file.readAll();
    // readAll() does not report failure by its return value, so a read error is caught only
    // through error().
    if (file.error() != QFileDevice::NoError) {
        UserPrompts::instance().critical(m_window, QStringLiteral("Error"),
                                         QStringLiteral("Could not open file: ") +
                                             file.errorString());
        return;
    }
    file.close();
    // The bytes are decoded as UTF-8 whatever the file's actual encoding.
    const QString text = QString::fromUtf8(content);
    // qobject_cast of a null guard yields null, so a page closed meanwhile gets no text and no
    // status message.
    if (auto *query = qobject_cast<QueryWidget *>(guard.data())) {
        query->setQueryText(text);
        m_window->statusBar()->showMessage(QStringLiteral("Query loaded from ") + path);
    }
}
