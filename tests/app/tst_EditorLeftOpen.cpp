#include "DataTableViewer.h"
#include "MainWindow.h"
#include "ScriptedAppPrompts.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "TestWindow.h"
#include "TreeItemPath.h"

#include "DatabaseBridge.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

// Text typed into a cell editor that is still open (no Return yet) is an unsaved edit of its
// tab on every road that asks about unsaved edits before tabs close: the tab's close button, the
// tab menu's Close All, Disconnect and Delete Connection, and closing the main window; and a
// deletion of rows, after which the page is read again, keeps it. The server is the judge of
// what each answer sent.
namespace {

enum class Road { CloseButton, CloseAll, Disconnect, DeleteConnection, Quit };
enum class Editor {
    Typed,         // "typing" typed into it
    OpenedOnly,    // opened and left as it opened
    SavedWithCtrlS // typed into, then Ctrl+S before the close
};

const QString gridQuestion = u"Discard Changes|Discard all unsaved changes?"_s;
const QString deleteQuestion =
    u"Delete Connection|Are you sure you want to delete connection 'A'?"_s;

// The title bar's close button, Alt+F4 and the window manager all reach the window this way.
bool closeAsTheWindowManagerDoes(QWidget *window)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(window->windowHandle(), &event);
    return event.isAccepted();
}

QString serverNote(const QString &db)
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge, db))
        return u"no connection"_s;
    return bridge.executeScalar(u"SELECT note FROM orders WHERE id = 1"_s).toString();
}

// The statements among `sent` that change rows.
QStringList writes(const QStringList &sent)
{
    QStringList found;
    for (const QString &statement : sent) {
        if (statement.startsWith(u"UPDATE"_s) || statement.startsWith(u"INSERT"_s) ||
            statement.startsWith(u"DELETE"_s))
            found.append(statement);
    }
    return found;
}

struct Window : TestWindow
{
    Window()
        : TestWindow({TestProfiles::server("A")}, {}, Shown::Yes,
                     std::make_unique<ScriptedAppPrompts>())
    {}

    QTreeWidgetItem *connection = nullptr;
    QPointer<DataTableViewer> viewer;

    QTableView *grid() const { return viewer->findChild<QTableView *>(); }
    QLineEdit *editor() const { return grid()->viewport()->findChild<QLineEdit *>(); }

    // The table's data tab, loaded, with the editor open on the first row's note.
    void openEditor(const QString &db)
    {
        connection = connect(u"A"_s, db);
        QTreeWidgetItem *database = connection ? openDatabase(connection, db) : nullptr;
        QVERIFY(database);
        activate(findTableItem(database, u"orders"_s));
        viewer = qobject_cast<DataTableViewer *>(tabs()->currentWidget());
        QVERIFY(viewer);
        QTRY_COMPARE_WITH_TIMEOUT(grid()->model()->rowCount(), 2, serverWait);
        settle();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->model()->index(0, 1));
        QTest::keyClick(grid(), Qt::Key_F2);
        QVERIFY(editor());
        QTRY_VERIFY(editor()->hasFocus());
    }

    void close(Road road)
    {
        switch (road) {
        case Road::CloseButton: {
            QTabBar *bar = tabs()->tabBar();
            QWidget *button = bar->tabButton(tabs()->indexOf(viewer), QTabBar::RightSide);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        case Road::CloseAll: {
            QTabBar *bar = tabs()->tabBar();
            prompts->menuChoices = {u"Close All"_s};
            emit bar->customContextMenuRequested(bar->tabRect(0).center());
            break;
        }
        case Road::Disconnect:
            QVERIFY(menu(connection, u"Disconnect"_s));
            break;
        case Road::DeleteConnection:
            QVERIFY(menu(connection, u"Delete Connection"_s));
            break;
        case Road::Quit:
            closeAsTheWindowManagerDoes(window.get());
            break;
        }
    }

    // Whether the road has closed what it closes: the tab, the connection or the window.
    bool closed(Road road) const
    {
        switch (road) {
        case Road::CloseButton:
        case Road::CloseAll:
            return !viewer || tabs()->indexOf(viewer) < 0;
        case Road::Disconnect:
            return status() == u"Disconnected."_s;
        case Road::DeleteConnection:
            return !item(u"A"_s);
        case Road::Quit:
            return !window->isVisible();
        }
        return false;
    }
};

} // namespace

class tst_EditorLeftOpen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void closingAsksAboutTheEditorsText_data();
    void closingAsksAboutTheEditorsText();
    void deletingRowsKeepsTheEditorsText();

private:
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<ServerQueryLog> m_queryLog;
};

void tst_EditorLeftOpen::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
    m_db = std::make_unique<ScratchDatabase>("editorleft");
    QVERIFY(m_db->isValid());
    m_queryLog = std::make_unique<ServerQueryLog>();
    QVERIFY(m_queryLog->isValid());
}

void tst_EditorLeftOpen::init()
{
    QVERIFY(m_db->exec("CREATE OR REPLACE TABLE orders (id INT PRIMARY KEY, note VARCHAR(20)); "
                       "INSERT INTO orders VALUES (1, 'a'), (2, 'b');"));
}

void tst_EditorLeftOpen::closingAsksAboutTheEditorsText_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<Editor>("editor");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("stored"); // the note on the server afterwards

    using B = QMessageBox::StandardButton;
    const QList<std::pair<const char *, Road>> roads{{"close_button", Road::CloseButton},
                                                     {"close_all", Road::CloseAll},
                                                     {"disconnect", Road::Disconnect},
                                                     {"delete_connection", Road::DeleteConnection},
                                                     {"quit", Road::Quit}};
    for (const auto &[name, road] : roads) {
        // Deleting a connection asks that first.
        const QStringList before =
            road == Road::DeleteConnection ? QStringList{deleteQuestion} : QStringList();
        const QList<B> yes = road == Road::DeleteConnection ? QList<B>{B::Yes} : QList<B>{};
        QTest::addRow("%s_typed_keep", name) << road << Editor::Typed << yes + QList<B>{B::No}
                                             << false << before + QStringList{gridQuestion} << "a";
        QTest::addRow("%s_typed_discard", name)
            << road << Editor::Typed << yes + QList<B>{B::Yes} << true
            << before + QStringList{gridQuestion} << "a";
        QTest::addRow("%s_opened_only", name)
            << road << Editor::OpenedOnly << yes << true << before << "a";
    }
    // The save runs when the close comes, which waits for it and then goes on.
    QTest::newRow("close_button_saved_with_ctrl_s")
        << Road::CloseButton << Editor::SavedWithCtrlS << QList<B>{} << true << QStringList()
        << "typing";
    QTest::newRow("quit_saved_with_ctrl_s")
        << Road::Quit << Editor::SavedWithCtrlS << QList<B>{} << true << QStringList() << "typing";
}

// Keep (No) leaves everything as it was: the tab, the open editor with its text, nothing sent.
// Discard (Yes) closes without sending anything. An editor only opened changes nothing, so
// nothing is asked. Ctrl+S in the editor saves its text, and the close waits for that save.
void tst_EditorLeftOpen::closingAsksAboutTheEditorsText()
{
    QFETCH(Road, road);
    QFETCH(Editor, editor);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(bool, closes);
    QFETCH(QStringList, asked);
    QFETCH(QString, stored);

    Window w;
    w.openEditor(m_db->name());
    if (QTest::currentTestFailed())
        return;
    const qulonglong session = w.window->getBridgeForItem(w.connection)->serverConnectionId();
    const qsizetype sentBefore = m_queryLog->statementsOf(session).size();
    QLineEdit *lineEdit = w.editor();
    if (editor != Editor::OpenedOnly)
        QTest::keyClicks(lineEdit, u"typing"_s);
    const QString typed = lineEdit->text();
    if (editor == Editor::SavedWithCtrlS) {
        QTest::keyClick(lineEdit, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(w.viewer->isSaving());
    }
    w.prompts->log.clear();
    w.prompts->questionAnswers = answers;

    w.close(road);
    if (QTest::currentTestFailed())
        return;
    if (closes)
        QTRY_VERIFY_WITH_TIMEOUT(w.closed(road), serverWait);
    settle();
    QCOMPARE(w.prompts->entries(u"question"_s), asked);
    QCOMPARE(w.closed(road), closes);
    QCOMPARE(serverNote(m_db->name()), stored);
    const QStringList sent = writes(m_queryLog->statementsOf(session).mid(sentBefore));
    QCOMPARE(sent.size(), editor == Editor::SavedWithCtrlS ? 1 : 0);
    if (closes)
        return;

    // Kept: the tab on show, its editor open on the text typed, nothing else changed.
    QCOMPARE(w.tabs()->currentWidget(), w.viewer.data());
    QCOMPARE(w.editor(), lineEdit);
    QVERIFY(lineEdit->isVisible());
    QCOMPARE(lineEdit->text(), typed);
    QVERIFY(!w.viewer->findChild<QTableView *>()
                 ->model()
                 ->index(0, 1)
                 .data(Qt::BackgroundRole)
                 .isValid());
    QVERIFY(w.window->getBridgeForItem(w.connection));
}

// The rows are deleted on the server at once and the page is read again; the text typed into an
// editor open meanwhile becomes its cell's unsaved edit first, and is saved by Apply.
void tst_EditorLeftOpen::deletingRowsKeepsTheEditorsText()
{
    Window w;
    w.openEditor(m_db->name());
    if (QTest::currentTestFailed())
        return;
    QTest::keyClicks(w.editor(), u"kept"_s);
    QAbstractItemModel *model = w.grid()->model();
    w.grid()->selectionModel()->select(model->index(1, 0), QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    QVERIFY(w.editor());
    w.prompts->questionAnswers = {QMessageBox::Yes};
    QToolButton *deleteRow = nullptr;
    for (QToolButton *button : w.viewer->findChildren<QToolButton *>()) {
        if (button->toolTip() == u"Delete Selected Row"_s)
            deleteRow = button;
    }
    QVERIFY(deleteRow);
    deleteRow->click();
    QCOMPARE(w.prompts->entries(u"question"_s),
             QStringList{u"Confirm Delete|Are you sure you want to delete 1 record?"_s});
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, serverWait);
    settle();
    QCOMPARE(model->index(0, 1).data().toString(), u"kept"_s);
    QVERIFY(w.viewer->hasUnsavedChanges());

    w.viewer->submitChanges();
    QTRY_VERIFY_WITH_TIMEOUT(!w.viewer->hasUnsavedChanges(), serverWait);
    QCOMPARE(serverNote(m_db->name()), u"kept"_s);
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer, m_db->name()));
    QCOMPARE(observer.executeScalar(u"SELECT COUNT(*) FROM orders"_s).toInt(), 1);
}

QTEST_MAIN(tst_EditorLeftOpen)
#include "tst_EditorLeftOpen.moc"
