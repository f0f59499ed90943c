// Screenshots of a data tab over the value table (NULLs, long text, binary, a sorted column), of a
// grid with pending edits and new rows, of Discard Changes over an open editor, and of a save that
// waits for a row another session holds, in both themes, written to VADREL_SCREENSHOT_DIR for
// review by eye.
#include "DataTableViewer.h"
#include "EditableSqlModel.h"
#include "ScreenshotFolder.h"
#include "TableColumnHeader.h"

#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "ThemeManager.h"
#include "ValueTable.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Shows `window` (the viewer itself, or a window holding it) at `size`, activated, and waits for
// the viewer's first page; the viewer's grid, or null when the window or the page did not come.
QTableView *showLoaded(QWidget *window, DataTableViewer *viewer, const QSize &size)
{
    window->resize(size);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    auto *overlay = viewer->findChild<QWidget *>("loadingOverlay");
    if (!QTest::qWaitFor([overlay] { return !overlay->isVisible(); }, 20000))
        return nullptr;
    return viewer->findChild<QTableView *>("dataTableGrid");
}

// A data tab over `table` in `window`, whose status bar shows what the tab says and the
// statements of its pages, as the program's main window does.
DataTableViewer *tabInWindow(QMainWindow &window, const QString &database, const QString &table,
                             DatabaseBridge *bridge)
{
    auto *viewer = new DataTableViewer(database, table, bridge);
    window.setCentralWidget(viewer);
    QStatusBar *status = window.statusBar();
    QObject::connect(viewer, &DataTableViewer::statusMessage, status, &QStatusBar::showMessage);
    QObject::connect(viewer, &DataTableViewer::queryExecuted, status,
                     [status](const QString &sql) { status->showMessage("[SQL]: " + sql); });
    return viewer;
}

} // namespace

class tst_DataTableViewerScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valueTableInBothThemes();
    void pendingEditsInBothThemes();
    void yearsAndPastedEmptyCellsInBothThemes();
    void refusedEmptyCellsInBothThemes();
    void filteredDeleteQuestionInBothThemes();
    void discardOverAnOpenEditorInBothThemes();
    void refusedTypingSavedInBothThemes();

private:
    void applyTheme(bool dark);
    // The widget's picture with a question box of that title and text drawn over its lower part.
    static QImage withQuestion(QWidget *widget, const QString &title, const QString &text);

    std::unique_ptr<ScratchDatabase> m_db;
    DatabaseBridge m_bridge;
    QString m_folder;
};

void tst_DataTableViewerScreens::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("screens"));
    QVERIFY(m_db->isValid());
    QVERIFY(TestDatabase::connect(m_bridge));
    m_folder = screenshotFolder();
    QVERIFY(QDir().mkpath(m_folder));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void tst_DataTableViewerScreens::applyTheme(bool dark)
{
    ThemeManager::instance()->setIsDark(dark);
    ThemeManager::instance()->applyToApp(qApp);
}

void tst_DataTableViewerScreens::valueTableInBothThemes()
{
    QVERIFY(ValueTable::create(*m_db));
    const ScratchDatabase &db = *m_db;
    DatabaseBridge &bridge = m_bridge;
    const QString &folder = m_folder;
    for (const bool dark : {true, false}) {
        applyTheme(dark);
        ScriptedPrompts prompts;
        DataTableViewer viewer(db.name(), ValueTable::name(), &bridge);
        QTableView *grid = showLoaded(&viewer, &viewer, QSize(1280, 640));
        QVERIFY(grid);
        auto *header = qobject_cast<TableColumnHeader *>(grid->horizontalHeader());
        prompts.menuChoices = {QStringLiteral("Sort Ascending")};
        emit header->menuButtonClicked(0, QPoint());
        auto *overlay = viewer.findChild<QWidget *>("loadingOverlay");
        QTRY_VERIFY_WITH_TIMEOUT(!overlay->isVisible(), 20000);
        QCOMPARE(header->sortMarkerSection(), 0);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(2, 1));

        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(viewer.grab().save(folder + QStringLiteral("/datatable-%1.png").arg(theme)));
        grid->scrollTo(grid->model()->index(10, 17));
        QVERIFY(viewer.grab().save(folder + QStringLiteral("/datatable-binary-%1.png").arg(theme)));
        auto *search = viewer.findChild<QLineEdit *>("dataTableSearch");
        search->setText(QStringLiteral("row 1"));
        grid->horizontalScrollBar()->setValue(0);
        QVERIFY(viewer.grab().save(folder + QStringLiteral("/datatable-search-%1.png").arg(theme)));
    }
    ThemeManager::instance()->setIsDark(true);
}

// Edited cells (green), a cell cleared to NULL and two new rows (blue), one of them typed into.
void tst_DataTableViewerScreens::pendingEditsInBothThemes()
{
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE orders (id INT AUTO_INCREMENT PRIMARY KEY, customer VARCHAR(40), "
        "amount DECIMAL(10,2), shipped DATE, note TEXT);"
        "INSERT INTO orders (customer, amount, shipped, note) SELECT CONCAT('customer ', seq), "
        "seq * 12.5, DATE '2024-01-01' + INTERVAL seq DAY, IF(seq % 3 = 0, NULL, "
        "CONCAT('note ', seq)) FROM seq_1_to_12")));
    for (const bool dark : {true, false}) {
        applyTheme(dark);
        ScriptedPrompts prompts;
        DataTableViewer viewer(m_db->name(), QStringLiteral("orders"), &m_bridge);
        QTableView *grid = showLoaded(&viewer, &viewer, QSize(1000, 480));
        QVERIFY(grid);
        auto *model = qobject_cast<EditableSqlModel *>(grid->model());
        model->setData(model->index(1, 1), QStringLiteral("renamed customer"));
        model->setData(model->index(1, 2), QStringLiteral("99.90"));
        model->setData(model->index(4, 4), QVariant());
        model->setData(model->index(6, 4), QStringLiteral(""));
        model->addEmptyRow();
        model->setData(model->index(12, 1), QStringLiteral("new customer"));
        model->setData(model->index(12, 2), QStringLiteral("10.00"));
        model->addEmptyRow();
        grid->setFocus();
        grid->setCurrentIndex(model->index(13, 1));
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(
            viewer.grab().save(m_folder + QStringLiteral("/datatable-edits-%1.png").arg(theme)));
    }
    ThemeManager::instance()->setIsDark(true);
}

// YEARs as the server writes them (0000 beside 1999), and a new row pasted from text whose empty
// fields went into nullable BIT, INT and DATE columns as NULL and into a VARCHAR as ''.
void tst_DataTableViewerScreens::yearsAndPastedEmptyCellsInBothThemes()
{
    QVERIFY(m_db->exec(
        QStringLiteral("CREATE TABLE years (id INT PRIMARY KEY, y YEAR, b BIT(1) NULL, i INT NULL, "
                       "d DATE NULL, t VARCHAR(10) NULL);"
                       "INSERT INTO years VALUES (1, 0, b'1', 5, '2024-01-01', 'zero'), "
                       "(2, 1999, NULL, NULL, NULL, '')")));
    for (const bool dark : {true, false}) {
        applyTheme(dark);
        ScriptedPrompts prompts;
        DataTableViewer viewer(m_db->name(), QStringLiteral("years"), &m_bridge);
        QTableView *grid = showLoaded(&viewer, &viewer, QSize(1000, 300));
        QVERIFY(grid);
        auto *model = qobject_cast<EditableSqlModel *>(grid->model());
        model->addEmptyRow();
        QApplication::clipboard()->setText(QStringLiteral("3\t0000\t\t\t\t\n"));
        grid->setFocus();
        grid->setCurrentIndex(model->index(2, 0));
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(model->index(2, 2).data().toString(), QStringLiteral("(null)"));
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(
            viewer.grab().save(m_folder + QStringLiteral("/datatable-years-%1.png").arg(theme)));
    }
    ThemeManager::instance()->setIsDark(true);
}

// An empty cell pasted into a NOT NULL column without an empty value: the box that refuses the
// paste, over the grid it left as it was; and a NOT NULL BIT cleared in its editor, then given a
// text that is no number, which kept its value both times, with the window's status bar saying
// why.
void tst_DataTableViewerScreens::refusedEmptyCellsInBothThemes()
{
    QVERIFY(m_db->exec(
        QStringLiteral("CREATE TABLE refused (id INT PRIMARY KEY, flag BIT(8) NOT NULL, "
                       "kind ENUM('a','b') NOT NULL, note VARCHAR(10) NULL);"
                       "INSERT INTO refused VALUES (1, b'1', 'a', 'one'), (2, b'0', 'b', '')")));
    for (const bool dark : {true, false}) {
        applyTheme(dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        ScriptedPrompts prompts;
        QMainWindow window;
        DataTableViewer *viewer =
            tabInWindow(window, m_db->name(), QStringLiteral("refused"), &m_bridge);
        QTableView *grid = showLoaded(&window, viewer, QSize(1000, 320));
        QVERIFY(grid);
        auto *model = qobject_cast<EditableSqlModel *>(grid->model());

        QApplication::clipboard()->setText(QStringLiteral("3\t0x01\t\tthree\n"));
        grid->setFocus();
        grid->setCurrentIndex(model->index(1, 0));
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        const QStringList box = prompts.entries(QStringLiteral("warning")).value(0).split(u'|');
        QCOMPARE(box.size(), 2);
        QMessageBox shown(QMessageBox::Warning, box.first(), box.last(), QMessageBox::Ok, &window);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        // The box over the middle of the window, where it opens.
        QImage picture = window.grab().toImage();
        {
            QPainter painter(&picture);
            const QPixmap boxPicture = shown.grab();
            painter.drawPixmap((picture.width() - boxPicture.width()) / 2,
                               (picture.height() - boxPicture.height()) / 2, boxPicture);
        }
        QVERIFY(
            picture.save(m_folder + QStringLiteral("/datatable-paste-refused-%1.png").arg(theme)));
        shown.close();

        grid->setCurrentIndex(model->index(0, 1));
        grid->edit(model->index(0, 1));
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->clear();
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>());
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("0x01"));
        QVERIFY(!window.statusBar()->currentMessage().isEmpty());
        QVERIFY(window.grab().save(m_folder +
                                   QStringLiteral("/datatable-bit-cleared-%1.png").arg(theme)));

        grid->edit(model->index(0, 1));
        editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("12z"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>());
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("0x01"));
        QVERIFY(window.statusBar()->currentMessage().contains(QLatin1String("'12z'")));
        QVERIFY(window.grab().save(m_folder +
                                   QStringLiteral("/datatable-bit-refused-%1.png").arg(theme)));
    }
    ThemeManager::instance()->setIsDark(true);
}

// The grid filtered to two of three rows, selected by their row numbers across the hidden one,
// with the question Delete asks: it counts the two rows shown.
void tst_DataTableViewerScreens::filteredDeleteQuestionInBothThemes()
{
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE filtered (id INT PRIMARY KEY, t VARCHAR(10) NULL, n INT NULL);"
        "INSERT INTO filtered VALUES (1, 'keep', 1), (2, 'hide', 2), (3, 'keep', 3)")));
    for (const bool dark : {true, false}) {
        applyTheme(dark);
        ScriptedPrompts prompts;
        prompts.questionAnswers = {QMessageBox::No};
        DataTableViewer viewer(m_db->name(), QStringLiteral("filtered"), &m_bridge);
        QTableView *grid = showLoaded(&viewer, &viewer, QSize(700, 260));
        QVERIFY(grid);
        viewer.findChild<QLineEdit *>("dataTableSearch")->setText(QStringLiteral("keep"));
        grid->setFocus();
        // As a click on the first row number and a Shift+click on the last select them.
        const QAbstractItemModel *model = grid->model();
        grid->selectionModel()->select(
            QItemSelection(model->index(0, 0), model->index(2, model->columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(grid, Qt::Key_Delete);
        const QStringList box = prompts.entries(QStringLiteral("question")).value(0).split(u'|');
        QCOMPARE(box,
                 QStringList({"Confirm Delete", "Are you sure you want to delete 2 records?"}));
        QMessageBox shown(QMessageBox::Question, box.first(), box.last(),
                          QMessageBox::Yes | QMessageBox::No, &viewer);
        shown.setDefaultButton(QMessageBox::No);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QImage picture = viewer.grab().toImage();
        {
            QPainter painter(&picture);
            const QPixmap boxPicture = shown.grab();
            painter.drawPixmap((picture.width() - boxPicture.width()) / 2,
                               picture.height() - boxPicture.height() - 40, boxPicture);
        }
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(picture.save(m_folder +
                             QStringLiteral("/datatable-filtered-delete-%1.png").arg(theme)));
        shown.close();
    }
    ThemeManager::instance()->setIsDark(true);
}

QImage tst_DataTableViewerScreens::withQuestion(QWidget *widget, const QString &title,
                                                const QString &text)
{
    QMessageBox shown(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                      widget);
    shown.show();
    if (!QTest::qWaitForWindowExposed(&shown))
        return QImage();
    QImage picture = widget->grab().toImage();
    QPainter painter(&picture);
    const QPixmap boxPicture = shown.grab();
    painter.drawPixmap((picture.width() - boxPicture.width()) / 2,
                       picture.height() - boxPicture.height() - 40, boxPicture);
    return picture;
}

// Row 4's n edited to 41, then 999 typed into the n cells of rows 2 to 4 (the editor open on row
// 2): the question over it, No (everything kept, the editor open), then Yes (every cell as loaded).
void tst_DataTableViewerScreens::discardOverAnOpenEditorInBothThemes()
{
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE discarded (id INT PRIMARY KEY, n INT NULL, s VARCHAR(10) NULL);"
        "INSERT INTO discarded VALUES (1, 10, 'a'), (2, 20, 'b'), (3, 30, 'c'), (4, 40, 'd')")));
    for (const bool dark : {true, false}) {
        applyTheme(dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        ScriptedPrompts prompts;
        DataTableViewer viewer(m_db->name(), QStringLiteral("discarded"), &m_bridge);
        QTableView *grid = showLoaded(&viewer, &viewer, QSize(700, 260));
        QVERIFY(grid);
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        const QAbstractItemModel *model = grid->model();
        const auto editor = [grid] {
            return grid->viewport()->findChild<QLineEdit *>();
        };
        grid->setFocus();
        grid->setCurrentIndex(model->index(3, 1));
        QTest::keyClick(grid, Qt::Key_F2);
        QTRY_VERIFY(editor() && editor()->hasFocus());
        editor()->selectAll();
        QTest::keyClicks(editor(), QStringLiteral("41"));
        QTest::keyClick(editor(), Qt::Key_Return);
        QTRY_VERIFY(!editor());
        grid->setCurrentIndex(model->index(1, 1));
        grid->selectionModel()->select(QItemSelection(model->index(1, 1), model->index(3, 1)),
                                       QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(grid, Qt::Key_9);
        QTRY_VERIFY(editor() && editor()->hasFocus() && !editor()->hasSelectedText());
        QTest::keyClicks(editor(), QStringLiteral("99"));

        const auto discard = [&viewer] {
            for (auto *button : viewer.findChildren<QToolButton *>()) {
                if (button->toolTip() == QLatin1String("Discard Changes"))
                    button->click();
            }
        };
        prompts.questionAnswers = {QMessageBox::No};
        prompts.whileAsking = [&] {
            QVERIFY(withQuestion(&viewer, QStringLiteral("Discard Changes"),
                                 QStringLiteral("Discard all unsaved changes?"))
                        .save(m_folder +
                              QStringLiteral("/datatable-discard-question-%1.png").arg(theme)));
        };
        discard();
        QCOMPARE(prompts.entries(QStringLiteral("question")).size(), 1);
        QVERIFY(editor());
        QVERIFY(viewer.grab().save(m_folder +
                                   QStringLiteral("/datatable-discard-no-%1.png").arg(theme)));
        prompts.questionAnswers = {QMessageBox::Yes};
        discard();
        QTRY_VERIFY(!editor() || editor()->isHidden());
        grid->clearSelection(); // the selection's colour would hide the cells' tint, or its lack
        QVERIFY(viewer.grab().save(m_folder +
                                   QStringLiteral("/datatable-discard-yes-%1.png").arg(theme)));
    }
    ThemeManager::instance()->setIsDark(true);
}

// Row 1's s edited, then 5 typed into the NOT NULL k cells of rows 1 to 3 and taken back with
// BackSpace, which the grid refuses, and Apply while another session holds row 1: Discard during
// the save, with the window's status bar saying why it waits; then the save done, its message
// carrying the refusal.
void tst_DataTableViewerScreens::refusedTypingSavedInBothThemes()
{
    for (const bool dark : {true, false}) {
        QVERIFY(m_db->exec(QStringLiteral(
            "CREATE OR REPLACE TABLE held (id INT PRIMARY KEY, k INT NOT NULL, "
            "s VARCHAR(10) NULL); INSERT INTO held VALUES (1, 1, 'a'), (2, 2, 'b'), (3, 3, 'c')")));
        applyTheme(dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        ScriptedPrompts prompts;
        QMainWindow window;
        DataTableViewer *viewer =
            tabInWindow(window, m_db->name(), QStringLiteral("held"), &m_bridge);
        QTableView *grid = showLoaded(&window, viewer, QSize(1100, 300));
        QVERIFY(grid);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QAbstractItemModel *model = grid->model();
        QVERIFY(grid->model()->setData(model->index(0, 2), QStringLiteral("x")));
        grid->setFocus();
        grid->setCurrentIndex(model->index(0, 1));
        grid->selectionModel()->select(QItemSelection(model->index(0, 1), model->index(2, 1)),
                                       QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(grid, Qt::Key_5);
        QLineEdit *editor = nullptr;
        QTRY_VERIFY((editor = grid->viewport()->findChild<QLineEdit *>()) && editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_Backspace);
        DatabaseBridge locker;
        QVERIFY(TestDatabase::connect(locker, m_db->name()));
        QVERIFY(locker.executeScriptSync(
            QStringLiteral("START TRANSACTION; SELECT * FROM held WHERE id = 1 FOR UPDATE"),
            false));

        const auto click = [viewer](const QString &toolTip) {
            for (auto *button : viewer->findChildren<QToolButton *>()) {
                if (button->toolTip() == toolTip)
                    button->click();
            }
        };
        click(QStringLiteral("Apply Changes"));
        QVERIFY(viewer->isSaving());
        click(QStringLiteral("Discard Changes"));
        QVERIFY(prompts.log.isEmpty());
        QVERIFY(window.grab().save(
            m_folder + QStringLiteral("/datatable-discard-while-saving-%1.png").arg(theme)));
        QVERIFY(locker.executeScriptSync(QStringLiteral("ROLLBACK"), false));
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->isSaving(), 20000);
        QVERIFY(window.statusBar()->currentMessage().endsWith(QLatin1String("left unchanged.")));
        grid->clearSelection();
        QVERIFY(window.grab().save(
            m_folder + QStringLiteral("/datatable-saved-with-refusal-%1.png").arg(theme)));
    }
    ThemeManager::instance()->setIsDark(true);
}

QTEST_MAIN(tst_DataTableViewerScreens)
#include "tst_DataTableViewerScreens.moc"
