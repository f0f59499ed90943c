/*
 * Drives the program's main window against the test server. The constructor stores the profiles
 * before the window is built, so the window starts over them, and a ScriptedPrompts object answers
 * the features' questions. Widgets are found by object name, and tree actions are made by emitting
 * the tree's signals or invoking the window's slot directly. Waits for the server use
 * QTest::qWaitFor up to serverWait. close takes a road and hasClosed is polled afterwards for its
 * effect; the destructor destroys the window and then settles its pool work.
 */
#include "TestWindow.h"

#include "ScriptedPrompts.h"
#include "TestProfiles.h"

#include "AppPrompts.h"
#include "ConnectionTreeItems.h"
#include "DatabasePage.h"
#include "MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>

// Waits for the global pool to finish, then runs three rounds of event processing. Results posted
// by finished work, and follow-ups they post in turn, are handled only up to that depth.
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The event goes to the native QWindow, not to the widget, so it takes the same path as a platform
// close; the window must be shown for windowHandle to exist. The widget's close handler may ignore
// the event, and that decides the result.
bool closeAsTheWindowManagerDoes(QWidget *window)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(window->windowHandle(), &event);
    return event.isAccepted();
}

TestWindow::TestWindow(const QList<ConnectionInfo> &profiles, const QStringList &groups,
                       Shown shown, std::unique_ptr<AppPrompts> appPrompts)
{
    // The window reads stored profiles when it is built, so they must be written first; qFatal
    // ends the whole test program.
    if (!TestProfiles::store(profiles, groups))
        qFatal("cannot store the test profiles");
    if (!appPrompts)
        appPrompts = std::make_unique<AppPrompts>();
    // The raw pointer is taken before ownership moves into MainWindow.
    this->appPrompts = appPrompts.get();
    window = std::make_unique<MainWindow>(std::move(appPrompts));
    prompts = std::make_unique<ScriptedPrompts>(); // answers in place of the features' own
    if (shown == Shown::No)
        return;
    // Shown::No skips this, so the lists keep no real geometry.
    window->show(); // the pages' lists get their geometry
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("the window was not shown");
}

TestWindow::~TestWindow()
{
    // The window goes first, and settle then lets work it started finish while `prompts` still
    // exists, because members are destroyed only after this body.
    window.reset();
    settle();
}

QTreeWidget *TestWindow::tree() const
{
    return window->findChild<QTreeWidget *>(QStringLiteral("connectionTree"));
}

QTabWidget *TestWindow::tabs() const
{
    return window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
}

QString TestWindow::status() const
{
    return window->statusBar()->currentMessage();
}

QString TestWindow::waitStatus() const
{
    // Empty when the label is missing or hidden.
    const auto *label = window->statusBar()->findChild<QLabel *>(QStringLiteral("saveWaitLabel"));
    return label && !label->isHidden() ? label->text() : QString();
}

QStringList TestWindow::tabTitles() const
{
    QStringList titles;
    for (int i = 0; i < tabs()->count(); ++i)
        titles.append(tabs()->tabText(i));
    return titles;
}

QTreeWidgetItem *TestWindow::item(const QString &text) const
{
    // Searches every level and returns the first match in tree order; value(0) gives null when
    // nothing matches.
    return tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
}

QTreeWidgetItem *TestWindow::connection(const QString &name) const
{
    // Without MatchRecursive, only top-level items match.
    return tree()->findItems(name, Qt::MatchExactly).value(0);
}

QStringList TestWindow::childTexts(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts.append(item->child(i)->text(0));
    return texts;
}

void TestWindow::activate(QTreeWidgetItem *item) const
{
    // Emitting the signal needs no visible geometry, unlike a simulated mouse double-click.
    emit tree()->itemDoubleClicked(item, 0);
}

QTreeWidgetItem *TestWindow::connect(const QString &profile, const QString &db) const
{
    QTreeWidgetItem *item = this->item(profile);
    activate(item);
    // Null when `db` is not listed within serverWait.
    if (!QTest::qWaitFor([&] { return findDatabaseItem(item, db) != nullptr; }, serverWait))
        return nullptr;
    return item;
}

QTreeWidgetItem *TestWindow::openDatabase(QTreeWidgetItem *connection, const QString &db) const
{
    // A null connection, or a database not under it, gives null without activating anything.
    QTreeWidgetItem *database = connection ? findDatabaseItem(connection, db) : nullptr;
    if (!database)
        return nullptr;
    activate(database);
    // Children mean the database's tables have been listed.
    if (!QTest::qWaitFor([&] { return database->childCount() > 0; }, serverWait))
        return nullptr;
    return database;
}

DatabasePage *TestWindow::openPage(const QString &profile, const QString &db) const
{
    QTreeWidgetItem *item = connect(profile, db);
    if (!item)
        return nullptr;
    // Activating the database item opens its page; the page is taken to be the current tab, and
    // anything other than a DatabasePage gives null.
    activate(findDatabaseItem(item, db));
    auto *page = qobject_cast<DatabasePage *>(tabs()->currentWidget());
    if (!page || !QTest::qWaitFor([&] { return page->tableList()->rowCount() > 0; }, serverWait))
        return nullptr;
    // Lets the results still in flight reach the page before it is returned.
    settle();
    return page;
}

bool TestWindow::menu(QTreeWidgetItem *item, const QString &choice,
                      ScriptedPrompts *answering) const
{
    ScriptedPrompts &scripted = answering ? *answering : *prompts;
    // Defaults to x 5, three pixels above the viewport's bottom edge. With every item collapsed,
    // only the connection rows remain, so this point lies below them unless they fill the
    // viewport.
    QPoint pos(5, tree()->viewport()->height() - 3);
    if (!item) {
        // Below the last row, however many databases the server lists.
        tree()->collapseAll();
    } else {
        tree()->scrollToItem(item);
        pos = tree()->visualItemRect(item).center();
    }
    // Only `choice` is scripted, replacing earlier choices.
    scripted.menuChoices = {choice};
    const qsizetype shown = scripted.entries(QStringLiteral("execMenu")).size();
    // The slot runs directly on this thread, so any menu has been executed by the time the call
    // returns; a new "execMenu" entry proves one was shown.
    QMetaObject::invokeMethod(window.get(), "handleTreeContextMenu", Q_ARG(QPoint, pos));
    return scripted.entries(QStringLiteral("execMenu")).size() > shown;
}

bool TestWindow::close(CloseRoad road, QWidget *tab, QTreeWidgetItem *connection) const
{
    QTabBar *bar = tabs()->tabBar();
    switch (road) {
    case CloseRoad::CloseButton: {
        // Null when the tab has no right-side button, or when `tab` is not in the widget.
        QWidget *button = bar->tabButton(tabs()->indexOf(tab), QTabBar::RightSide);
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    case CloseRoad::CloseAll:
        prompts->menuChoices = {QStringLiteral("Close All")};
        // The tab menu is requested at the first tab's centre; Close All does not depend on the
        // tab clicked.
        emit bar->customContextMenuRequested(bar->tabRect(0).center());
        return true;
    case CloseRoad::Disconnect:
        return menu(connection, QStringLiteral("Disconnect"));
    case CloseRoad::DeleteConnection:
        return menu(connection, QStringLiteral("Delete Connection"));
    case CloseRoad::Quit:
        // Whether the close was accepted is not returned here; hasClosed checks visibility
        // instead.
        closeAsTheWindowManagerDoes(window.get());
        return true;
    }
    return false;
}

bool TestWindow::hasClosed(CloseRoad road, const QWidget *tab, const QString &connectionName) const
{
    switch (road) {
    case CloseRoad::CloseButton:
    case CloseRoad::CloseAll:
        // A null tab counts as closed, as does one no longer in the widget.
        return !tab || tabs()->indexOf(tab) < 0;
    case CloseRoad::Disconnect:
        // Judged only by the status bar's current message.
        return status() == QStringLiteral("Disconnected.");
    case CloseRoad::DeleteConnection:
        return !item(connectionName);
    case CloseRoad::Quit:
        return !window->isVisible();
    }
    return false;
}
