/*
 * Window-level tests that open DatabasePages inside a MainWindow through TestWindow against the
 * test server. They drive toolbar buttons, context menus and keys, with ScriptedPrompts answering
 * menus and questions, and use the import wizards. They then wait on signals, the status bar, the
 * tab titles and the page's table list. The scratch database "pagewin" is shared, with alpha
 * holding three rows and beta empty. Tests that change its rows restore them at their end, and the
 * rename and save tests use scratch databases of their own.
 */
#include "ConnectionTreeItems.h"
#include "DataTableViewer.h"
#include "DatabaseBridge.h"
#include "DatabasePage.h"
#include "DatabaseTableList.h"
#include "FieldsPage.h"
#include "ImportWizard.h"
#include "MainWindow.h"
#include "ScriptedPrompts.h"
#include "TableDesigner.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

// Database pages in the main window, against the test server: each page acts on its own
// connection, and what it opens comes back to it.
namespace {

// Returns the first QToolButton anywhere under the page whose text matches exactly, or nullptr
// when none does.
QToolButton *toolbarButton(const DatabasePage *page, const QString &text)
{
    for (QToolButton *button : page->findChildren<QToolButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Clearing first leaves the named table as the only selected row.
void selectTable(DatabasePage *page, const QString &table)
{
    QTableWidget *list = page->tableList();
    list->clearSelection();
    list->selectRow(findTableListRow(list, table));
}

// The import wizard the window shows for `table`, once it is there.
ImportWizard *openWizard(const MainWindow *window, const QString &table)
{
    // qWaitFor polls the lambda until it returns true or serverWait runs out, so nullptr means no
    // visible wizard titled for the table showed in time. When several match, the last one found
    // is kept.
    ImportWizard *found = nullptr;
    const auto shown = [&] {
        for (ImportWizard *wizard : window->findChildren<ImportWizard *>()) {
            if (wizard->isVisible() && wizard->windowTitle().endsWith(table))
                found = wizard;
        }
        return found != nullptr;
    };
    return QTest::qWaitFor(shown, serverWait) ? found : nullptr;
}

QString writeCsv(const QTemporaryDir &dir, const QByteArray &rows)
{
    // A failed write only warns and still returns the path, so the import that follows is what
    // fails.
    QFile csv(dir.filePath("rows.csv"));
    if (!csv.open(QIODevice::WriteOnly) || csv.write(rows) != rows.size())
        qWarning() << "cannot write" << csv.fileName();
    return csv.fileName();
}

// Imports a CSV file through the wizard and presses Done; false when it did not get there.
bool importCsv(ImportWizard *wizard, const QString &path)
{
    // Each click of the main button moves one page on; the loop waits for pages 1, 2 and 3 in
    // turn. The fourth click runs the import until the button reads "Done", and the fifth click
    // closes the wizard.
    wizard->formatCombo()->setCurrentIndex(1);
    wizard->pathField()->setText(path);
    for (int step = 1; step <= 3; ++step) {
        wizard->mainButton()->click();
        if (!QTest::qWaitFor([&] { return wizard->pages()->currentIndex() == step; }, serverWait))
            return false;
    }
    wizard->mainButton()->click();
    if (!QTest::qWaitFor([&] { return wizard->mainButton()->text() == "Done"; }, serverWait))
        return false;
    wizard->mainButton()->click();
    return true;
}

// Opens the design tab of the page's selected one-column table, waits until it is loaded and
// types `comment` as the table's comment, unsaved.
TableDesigner *editTableComment(const TestWindow &w, DatabasePage *page, const QString &comment)
{
    // The designer is taken as the current tab after the click. A grid of one row is the sign that
    // the one-column table has loaded; when that does not happen within serverWait, or the tab is
    // not a designer, the result is nullptr.
    toolbarButton(page, "Design Table")->click();
    auto *designer = qobject_cast<TableDesigner *>(w.tabs()->currentWidget());
    if (!designer ||
        !QTest::qWaitFor(
            [designer] { return designer->findChild<FieldsPage *>()->grid()->rowCount() == 1; },
            serverWait))
        return nullptr;
    settle();
    // Setting the comment makes the designer dirty (the rename test checks isDirty), and nothing
    // is saved here.
    designer->findChild<QPlainTextEdit *>("tableCommentEditor")->setPlainText(comment);
    return designer;
}

} // namespace

class tst_DatabasePageWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesBelongToTheirConnection();
    void findKeyServesTheShownPage();
    void designSaveRefreshesThePageOnce();
    void truncateRefreshesTheTablesLine();
    void importFromTheDataTabReloadsIt();
    void importEachTableGoesOnAfterAnImport();
    void renameFromThePageFollowsOpenTabs_data();
    void renameFromThePageFollowsOpenTabs();
    void closingADesignWithSaveWaitsForTheSave();

private:
    // Created once in initTestCase and shared by every test that does not make its own database.
    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_DatabasePageWindow::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
    m_db = std::make_unique<ScratchDatabase>("pagewin");
    QVERIFY(m_db->isValid());
    // Later checks rely on these counts: alpha shows "3" and beta starts empty.
    QVERIFY(m_db->exec("CREATE TABLE alpha (id INT PRIMARY KEY) ENGINE=InnoDB;"
                       "CREATE TABLE beta (id INT PRIMARY KEY) ENGINE=InnoDB;"
                       "INSERT INTO alpha VALUES (1), (2), (3);"));
}

// Two profiles for the same server open the same database, so only the connection tells the two
// pages apart.
void tst_DatabasePageWindow::pagesBelongToTheirConnection()
{
    TestWindow w(TestProfiles::servers({"first", "second"}));
    const QString db = m_db->name();
    DatabasePage *firstPage = w.openPage("first", db);
    DatabasePage *secondPage = w.openPage("second", db);
    QVERIFY(firstPage && secondPage && firstPage != secondPage);
    QTreeWidgetItem *first = w.connection("first");
    QTreeWidgetItem *second = w.connection("second");
    // The list carries the owning tree item and bridge as dynamic properties holding raw pointers,
    // compared here as void* with the window's own objects.
    QCOMPARE(firstPage->tableList()->property("connectionItem").value<void *>(),
             static_cast<void *>(first));
    QCOMPARE(secondPage->tableList()->property("connectionItem").value<void *>(),
             static_cast<void *>(second));
    QCOMPARE(secondPage->tableList()->property("bridge").value<void *>(),
             static_cast<void *>(w.window->getBridgeForItem(second)));

    // A table opened from a page is a tab of the page's connection.
    selectTable(secondPage, "alpha");
    toolbarButton(secondPage, "Open Table")->click();
    auto *viewer = qobject_cast<DataTableViewer *>(w.tabs()->currentWidget());
    QVERIFY(viewer);
    // The data tab stores its connection as the item's address in an integer property.
    QCOMPARE(viewer->property("connectionPtr").toULongLong(),
             qulonglong(reinterpret_cast<quintptr>(second)));

    // The first connection goes away: its page reaches nothing any more, the other one works.
    w.window->tearDownConnectionBridge(first);
    // Cleared so that the status compared next can only come from this refresh.
    w.window->statusBar()->clearMessage();
    firstPage->findChild<QToolButton *>("refreshButton")->click();
    QCOMPARE(w.status(), QString("Failed to load tables: Not connected"));
    toolbarButton(firstPage, "New Table")->click();
    // On the disconnected page, New Table raises no prompt at all.
    QCOMPARE(w.prompts->log, QStringList());
    QSignalSpy listed(secondPage, &DatabasePage::tablesListed);
    secondPage->findChild<QToolButton *>("refreshButton")->click();
    QVERIFY(listed.wait(serverWait));
    settle();
}

void tst_DatabasePageWindow::findKeyServesTheShownPage()
{
    TestWindow w(TestProfiles::servers({"first", "second"}));
    const QString db = m_db->name();
    DatabasePage *firstPage = w.openPage("first", db);
    DatabasePage *secondPage = w.openPage("second", db);
    QVERIFY(firstPage && secondPage);
    // Ctrl+F shortcuts fire only while the window is active, so the test waits for it.
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    auto *firstSearch = firstPage->findChild<QLineEdit *>("dbInfoSearch");
    auto *secondSearch = secondPage->findChild<QLineEdit *>("dbInfoSearch");
    // The two searches get different texts, so the selected text shows which field received
    // Ctrl+F.
    firstSearch->setText("a");
    secondSearch->setText("b");

    // Only the page in front answers (two answering would be an ambiguous key: none would).
    secondPage->tableList()->setFocus();
    QTest::keyClick(secondPage->tableList(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(secondSearch->hasFocus());
    // Ctrl+F focuses the page's search field and selects all of its text.
    QCOMPARE(secondSearch->selectedText(), QString("b"));
    QVERIFY(!firstSearch->hasSelectedText());

    w.tabs()->setCurrentWidget(firstPage);
    firstPage->tableList()->setFocus();
    QTest::keyClick(firstPage->tableList(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(firstSearch->hasFocus());
    QCOMPARE(firstSearch->selectedText(), QString("a"));
}

void tst_DatabasePageWindow::designSaveRefreshesThePageOnce()
{
    TestWindow w(TestProfiles::servers({"local"}));
    DatabasePage *page = w.openPage("local", m_db->name());
    QVERIFY(page);
    selectTable(page, "beta");
    toolbarButton(page, "Design Table")->click();
    auto *designer = qobject_cast<TableDesigner *>(w.tabs()->currentWidget());
    QVERIFY(designer);
    QCOMPARE(w.tabs()->tabText(w.tabs()->currentIndex()), QString("Design: beta"));
    // Kept to prove that the second Design Table click adds no tab.
    const int tabCount = w.tabs()->count();

    // Again: the open design tab comes forward, and its handler is not attached twice.
    w.tabs()->setCurrentWidget(page);
    toolbarButton(page, "Design Table")->click();
    QCOMPARE(w.tabs()->count(), tabCount);
    QCOMPARE(w.tabs()->currentWidget(), designer);

    // The signal is emitted by hand, as a save would emit it. With its handler attached once, the
    // page lists its tables once and the status message appears once; a second attachment would
    // double both.
    QSignalSpy listed(page, &DatabasePage::tablesListed);
    QSignalSpy messages(w.window->statusBar(), &QStatusBar::messageChanged);
    emit designer->schemaUpdated("beta");
    QVERIFY(listed.wait(serverWait));
    settle();
    QCOMPARE(listed.count(), 1);
    QStringList shown;
    for (const QList<QVariant> &message : std::as_const(messages))
        shown.append(message.first().toString());
    QCOMPARE(shown.count("Table schema updated: beta"), 1);

    // With the page closed, a save only says so.
    emit w.tabs()->tabCloseRequested(w.tabs()->indexOf(page));
    // Flushes deferred deletions, so anything the close scheduled with deleteLater is gone before
    // the next emit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    emit designer->schemaUpdated("beta");
    QCOMPARE(w.status(), QString("Table schema updated: beta"));
}

void tst_DatabasePageWindow::truncateRefreshesTheTablesLine()
{
    TestWindow w(TestProfiles::servers({"local"}));
    DatabasePage *page = w.openPage("local", m_db->name());
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    // Column 1 of the list shows the row count.
    QCOMPARE(list->item(findTableListRow(list, "alpha"), 1)->text(), QString("3"));
    selectTable(page, "alpha");
    // The scripted prompts pick the menu entry and answer Yes to the confirmation.
    w.prompts->menuChoices = {"Truncate Table"};
    w.prompts->questionAnswers = {QMessageBox::Yes};
    QSignalSpy messages(w.window->statusBar(), &QStatusBar::messageChanged);
    // Emitting the signal at the centre of alpha's first cell stands in for a right-click there.
    emit list->customContextMenuRequested(
        list->visualItemRect(list->item(findTableListRow(list, "alpha"), 0)).center());
    // Each spy entry is the signal's argument list, so the message is looked for as a one-element
    // list.
    QTRY_VERIFY_WITH_TIMEOUT(messages.contains({QString("Table truncated.")}), serverWait);
    QTRY_COMPARE_WITH_TIMEOUT(list->item(findTableListRow(list, "alpha"), 1)->text(), QString("0"),
                              serverWait);
    // Puts back alpha's three rows for the other tests.
    QVERIFY(m_db->exec("INSERT INTO alpha VALUES (1), (2), (3);"));
    settle();
}

void tst_DatabasePageWindow::importFromTheDataTabReloadsIt()
{
    TestWindow w(TestProfiles::servers({"local"}));
    DatabasePage *page = w.openPage("local", m_db->name());
    QVERIFY(page);
    selectTable(page, "beta");
    toolbarButton(page, "Open Table")->click();
    auto *viewer = qobject_cast<DataTableViewer *>(w.tabs()->currentWidget());
    QVERIFY(viewer);
    auto *grid = viewer->findChild<QTableView *>("dataTableGrid");
    // One column in the grid means the empty beta table has loaded.
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->columnCount(), 1, serverWait);

    QTemporaryDir dir;
    const QString csv = writeCsv(dir, "id\n10\n20\n30\n40\n");
    for (QToolButton *button : viewer->findChildren<QToolButton *>()) {
        if (button->text() == "Import Wizard")
            button->click();
    }
    ImportWizard *wizard = openWizard(w.window.get(), "beta");
    QVERIFY(wizard);
    QVERIFY(wizard->isModal());
    QVERIFY(importCsv(wizard, csv));
    // The tab shows the imported rows, and the page's line of the table counts them.
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 4, serverWait);
    QTableWidget *list = page->tableList();
    QTRY_COMPARE_WITH_TIMEOUT(list->item(findTableListRow(list, "beta"), 1)->text(), QString("4"),
                              serverWait);
    // Leaves beta empty again.
    QVERIFY(m_db->exec("DELETE FROM beta"));
    settle();
}

void tst_DatabasePageWindow::importEachTableGoesOnAfterAnImport()
{
    TestWindow w(TestProfiles::servers({"local"}));
    DatabasePage *page = w.openPage("local", m_db->name());
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    list->clearSelection();
    // MultiSelection makes the second selectRow add to the selection instead of replacing it. beta
    // is picked first, yet alpha's wizard comes first.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->selectRow(findTableListRow(list, "beta"));
    list->selectRow(findTableListRow(list, "alpha"));
    w.prompts->menuChoices = {"Import Wizard (each table)"};
    emit list->customContextMenuRequested(
        list->visualItemRect(list->item(findTableListRow(list, "beta"), 0)).center());

    QTemporaryDir dir;
    const QString csv = writeCsv(dir, "id\n100\n");
    // One wizard at a time, in the list's order; the next comes once the first is done.
    ImportWizard *first = openWizard(w.window.get(), "alpha");
    QVERIFY(first);
    // Only one wizard exists while the first is open.
    QCOMPARE(w.window->findChildren<ImportWizard *>().size(), 1);
    QVERIFY(importCsv(first, csv));
    // alpha had three rows, so one imported row brings it to "4".
    QTRY_COMPARE_WITH_TIMEOUT(list->item(findTableListRow(list, "alpha"), 1)->text(), QString("4"),
                              serverWait);
    ImportWizard *second = openWizard(w.window.get(), "beta");
    QVERIFY(second);
    // Rejecting the second wizard and flushing deferred deletions leaves no wizard at all, so the
    // chain stops there.
    second->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    QVERIFY(w.window->findChildren<ImportWizard *>().isEmpty());
    // Removes the imported row so alpha holds its three rows again.
    QVERIFY(m_db->exec("DELETE FROM alpha WHERE id = 100"));
    settle();
}

void tst_DatabasePageWindow::renameFromThePageFollowsOpenTabs_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("menu") << false;
    QTest::newRow("f2") << true;
}

// The page's Rename and F2 rename as the tree does: the table's unsaved tabs are asked about,
// and its data and design tabs come back at their places on the new name.
void tst_DatabasePageWindow::renameFromThePageFollowsOpenTabs()
{
    QFETCH(bool, byKey);
    ScratchDatabase db("pagerename");
    QVERIFY(db.exec("CREATE TABLE gamma (id INT PRIMARY KEY); INSERT INTO gamma VALUES (1);"
                    "CREATE TABLE other (id INT);"));
    TestWindow w(TestProfiles::servers({"local"}));
    DatabasePage *page = w.openPage("local", db.name());
    QVERIFY(page);
    selectTable(page, "gamma");
    toolbarButton(page, "Open Table")->click();
    w.tabs()->setCurrentWidget(page);
    // Before the rename there are three tabs: the page titled with the database name, the data tab
    // "gamma", and the design tab, whose title starts with "* " while its comment is unsaved.
    TableDesigner *designer = editTableComment(w, page, "unsaved");
    QVERIFY(designer);
    QVERIFY(designer->isDirty());
    const QStringList before = {db.name(), "gamma", "* Design: gamma"};
    QCOMPARE(w.tabTitles(), before);

    w.tabs()->setCurrentWidget(page);
    QTableWidget *list = page->tableList();
    const int row = findTableListRow(list, "gamma");
    // "delta" answers the name prompt, and Discard answers the unsaved-changes question.
    w.prompts->textAnswers = {QString("delta")};
    w.prompts->questionAnswers = {QMessageBox::Discard};
    if (byKey) {
        list->setFocus();
        list->setCurrentCell(row, 1);
        QTest::keyClick(list, Qt::Key_F2);
    } else {
        w.prompts->menuChoices = {"Rename Table"};
        emit list->customContextMenuRequested(list->visualItemRect(list->item(row, 0)).center());
    }
    // Only the dirty design tab raises a question; the data tab is not asked about.
    QTRY_COMPARE_WITH_TIMEOUT(w.prompts->entries("information"),
                              QStringList{"Success|Table renamed from 'gamma' to 'delta'"},
                              serverWait);
    QCOMPARE(w.prompts->entries("question"),
             QStringList{"Unsaved Changes|Table 'Design: gamma' has unsaved changes.\nDo you want "
                         "to save them before closing?"});
    // After Discard the design title has no star, and both tabs sit again at indexes 1 and 2 under
    // the new name.
    QCOMPARE(w.tabTitles(), (QStringList{db.name(), "delta", "Design: delta"}));
    QCOMPARE(w.tabs()->currentWidget(), page); // the user stays where they were
    QCOMPARE(w.tabs()->widget(1)->property("table").toString(), QString("delta"));
    QVERIFY(qobject_cast<DataTableViewer *>(w.tabs()->widget(1)));
    QCOMPARE(w.tabs()->widget(2)->property("table").toString(), QString("delta"));
    QVERIFY(qobject_cast<TableDesigner *>(w.tabs()->widget(2)));
    // The page's list reloads with delta, and gamma is gone (-1).
    QTRY_VERIFY_WITH_TIMEOUT(findTableListRow(list, "delta") >= 0, serverWait);
    QCOMPARE(findTableListRow(list, "gamma"), -1);
    settle();
}

// Closing a design tab with Save: the save runs in the background and the tab stays until it
// has succeeded, then closes by itself.
void tst_DatabasePageWindow::closingADesignWithSaveWaitsForTheSave()
{
    ScratchDatabase db("pagesave");
    QVERIFY(db.exec("CREATE TABLE gamma (id INT PRIMARY KEY)"));
    TestWindow w(TestProfiles::servers({"local"}));
    DatabasePage *page = w.openPage("local", db.name());
    QVERIFY(page);
    selectTable(page, "gamma");
    TableDesigner *designer = editTableComment(w, page, "saved on close");
    QVERIFY(designer);

    // The QPointer turns null if the designer is deleted, so the check after the close request
    // tells a tab still open from one already destroyed.
    const QPointer<TableDesigner> guard(designer);
    w.prompts->questionAnswers = {QMessageBox::Save};
    emit w.tabs()->tabCloseRequested(w.tabs()->indexOf(designer));
    // Straight after the request the tab is still there, because the save has not finished.
    QVERIFY(guard && w.tabs()->indexOf(designer) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(w.tabs()->indexOf(designer) < 0, serverWait);
    QCOMPARE(w.prompts->entries("information"), QStringList{"Success|Saved successfully."});
    // A separate DatabaseBridge reads the comment back from information_schema, without going
    // through the window.
    DatabaseBridge check;
    QVERIFY(TestDatabase::connect(check));
    QCOMPARE(check
                 .executeScalar("SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE "
                                "TABLE_SCHEMA = '" +
                                db.name() + "' AND TABLE_NAME = 'gamma'")
                 .toString(),
             QString("saved on close"));
    settle();
}

QTEST_MAIN(tst_DatabasePageWindow)
#include "tst_DatabasePageWindow.moc"
