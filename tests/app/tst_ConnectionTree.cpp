/*
 * Tests the ConnectionTree's drag-and-drop rules and the background the ConnectionTreeDelegate
 * paints. A Fixture builds a small tree holding a group, connections, a database, a table and an
 * item that stores no kind. DragEntry feeds synthetic drag events to the tree's viewport. The
 * table-driven dragRules cases check which moves and drops the tree accepts and what its itemMoved
 * signal reports. The delegate cases paint one row into an image for each style state and theme,
 * then read a single pixel.
 */
#include "AppTheme.h"
#include "ConnectionTree.h"
#include "ConnectionTreeDelegate.h"

#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Values stored under Qt::UserRole as an item's kind. Connection is 0, the same number an unset
// role gives through toInt, which matches the placeholder_reads_as_connection case.
enum Kind { Connection = 0, Database = 1, Table = 2, Group = 3 };

// With storeKind false the role stays unset, as for the loading placeholder. A null parent makes
// the item top-level in the tree.
QTreeWidgetItem *addItem(QTreeWidgetItem *parent, ConnectionTree &tree, const QString &text,
                         int kind, bool storeKind = true)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
    item->setText(0, text);
    if (storeKind)
        item->setData(0, Qt::UserRole, kind);
    return item;
}

// A group with a connection, two top-level connections (one opened down to a table) and one
// that is still loading.
struct Fixture
{
    ConnectionTree tree;
    QTreeWidgetItem *group;
    QTreeWidgetItem *inGroup;
    QTreeWidgetItem *top;
    QTreeWidgetItem *database;
    QTreeWidgetItem *table;
    QTreeWidgetItem *loading;
    QTreeWidgetItem *placeholder;

    // The order of creation gives seven rows top to bottom: Prod, Shop, Local, sales, orders,
    // Staging, Loading databases...
    Fixture()
    {
        tree.setHeaderHidden(true);
        tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
        group = addItem(nullptr, tree, QStringLiteral("Prod"), Group);
        inGroup = addItem(group, tree, QStringLiteral("Shop"), Connection);
        top = addItem(nullptr, tree, QStringLiteral("Local"), Connection);
        database = addItem(top, tree, QStringLiteral("sales"), Database);
        table = addItem(database, tree, QStringLiteral("orders"), Table);
        loading = addItem(nullptr, tree, QStringLiteral("Staging"), Connection);
        placeholder = addItem(loading, tree, QStringLiteral("Loading databases..."), 0, false);
        // Expanding every item gives the nested rows a real visualItemRect, which pointOf needs to
        // aim at them.
        tree.expandAll();
        tree.resize(300, 400);
    }

    // A null item stands for empty space: a fixed point near the bottom of the 400-pixel-high
    // tree, below the seven rows. dragRules checks that itemAt finds nothing there.
    QPoint pointOf(QTreeWidgetItem *item) const
    {
        return item ? tree.visualItemRect(item).center() : QPoint(150, 380);
    }
};

// Maps the names used in the row data to the fixture's items. An empty or unknown name gives
// nullptr through QHash::value, so "" means empty space as a target and the top level as a new
// parent.
QTreeWidgetItem *pick(Fixture &f, const QString &name)
{
    const QHash<QString, QTreeWidgetItem *> items{
        {QStringLiteral("group"), f.group},
        {QStringLiteral("inGroup"), f.inGroup},
        {QStringLiteral("top"), f.top},
        {QStringLiteral("database"), f.database},
        {QStringLiteral("table"), f.table},
        {QStringLiteral("loading"), f.loading},
        {QStringLiteral("placeholder"), f.placeholder},
    };
    return items.value(name);
}

// Qt delivers drag moves and drops only to the widget that accepted the drag's entry, and the
// tree accepts entries only from a drag it started itself, which offscreen tests cannot start.
// This filter accepts the entry in the tree's place, so the tree's own move and drop handlers
// are what the test exercises.
class DragEntry : public QObject
{
public:
    // The filter is installed only around the entry event and removed straight after, so later
    // moves and drops reach the tree's own handlers. m_data is empty MIME data.
    explicit DragEntry(ConnectionTree &tree)
        : m_tree(tree)
    {
        tree.viewport()->installEventFilter(this);
        QDragEnterEvent enter(QPoint(1, 1), Qt::MoveAction, &m_data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &enter);
        tree.viewport()->removeEventFilter(this);
    }
    // Ends the drag with a leave event, so the viewport sees the drag close as it would after a
    // real one.
    ~DragEntry() override
    {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(m_tree.viewport(), &leave);
    }

    bool move(QPoint position)
    {
        QDragMoveEvent event(position, Qt::MoveAction, &m_data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_tree.viewport(), &event);
        return event.isAccepted();
    }

    bool drop(QPoint position, Qt::DropAction *action)
    {
        QDropEvent event(position, Qt::MoveAction, &m_data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_tree.viewport(), &event);
        *action = event.dropAction();
        return event.isAccepted();
    }

protected:
    // Only DragEnter is taken over and accepted here; returning false lets every other event
    // through to the tree.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::DragEnter)
            return false;
        static_cast<QDragEnterEvent *>(event)->acceptProposedAction();
        return true;
    }

private:
    ConnectionTree &m_tree;
    // The one MIME object lives as long as the DragEntry, so the enter, move and drop events all
    // point at the same data.
    QMimeData m_data;
};

// Paints one row with the text "orders" into a 200x24 image that starts fully transparent, then
// samples the pixel at (190, 12). That is 10 pixels from the right edge at the row's vertical
// middle, past the short text, so it shows only the background. An alpha of 0 means nothing was
// painted there.
QColor paintedBackground(QStyle::State state)
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("orders")));
    ConnectionTreeDelegate delegate(nullptr);
    QImage image(200, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = QStyle::State_Enabled | state;
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    return image.pixelColor(190, 12);
}

} // namespace

class tst_ConnectionTree : public QObject
{
    Q_OBJECT

private slots:
    void dragRules_data();
    void dragRules();
    void foreignDragIsRefusedOnEntry();
    void onlyTheCurrentItemIsReported();
    void delegatePaintsHoverAndSelection_data();
    void delegatePaintsHoverAndSelection();
};

// Each row names the item made current (the one dragged), the drop target, whether both the move
// and the drop are accepted, and the parent itemMoved must report.
void tst_ConnectionTree::dragRules_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("newParent");

    QTest::newRow("connection_onto_group") << "top"
                                           << "group" << true << "group";
    QTest::newRow("connection_onto_empty_space") << "inGroup"
                                                 << "" << true << "";
    // Dropping onto a top-level connection reports the top level ("" maps to nullptr) as the new
    // parent, not the connection itself.
    QTest::newRow("connection_onto_top_level_connection") << "inGroup"
                                                          << "top" << true << "";
    // Only top-level connections take a drop; a connection inside a group refuses it.
    QTest::newRow("connection_onto_connection_in_group") << "top"
                                                         << "inGroup" << false << "";
    QTest::newRow("connection_onto_database") << "inGroup"
                                              << "database" << false << "";
    QTest::newRow("connection_onto_table") << "inGroup"
                                           << "table" << false << "";
    QTest::newRow("connection_onto_placeholder") << "top"
                                                 << "placeholder" << false << "";
    QTest::newRow("group_never_moves") << "group"
                                       << "" << false << "";
    QTest::newRow("database_never_moves") << "database"
                                          << "group" << false << "";
    QTest::newRow("table_never_moves") << "table"
                                       << "" << false << "";
    // Placeholders store no kind and read as connections.
    QTest::newRow("placeholder_reads_as_connection") << "placeholder"
                                                     << "group" << true << "group";
}

// Makes the dragged item current, aims at the target, then sends a move and a drop. Accepted cases
// must report exactly one itemMoved with the dragged item and the new parent. Refused cases must
// emit nothing.
void tst_ConnectionTree::dragRules()
{
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(bool, accepted);
    QFETCH(QString, newParent);

    Fixture f;
    f.tree.setCurrentItem(pick(f, dragged));
    QSignalSpy moved(&f.tree, &ConnectionTree::itemMoved);
    const QPoint position = f.pointOf(pick(f, target));
    // Keeps each case honest: an empty target must land on empty space and a named target on an
    // item, so a layout change cannot quietly turn one case into another.
    QVERIFY(target.isEmpty() == (f.tree.itemAt(position) == nullptr));

    DragEntry drag(f.tree);
    QCOMPARE(drag.move(position), accepted);
    Qt::DropAction action = Qt::MoveAction;
    QCOMPARE(drag.drop(position, &action), accepted);

    if (!accepted) {
        QCOMPARE(moved.count(), 0);
        return;
    }
    // IgnoreAction tells Qt the drop did no move of its own, so no source item is removed.
    QCOMPARE(action, Qt::IgnoreAction);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).value<QTreeWidgetItem *>(), pick(f, dragged));
    QCOMPARE(moved.at(0).at(1).value<QTreeWidgetItem *>(), pick(f, newParent));
    // The tree reports the move and leaves the item where it was.
    QCOMPARE(f.inGroup->parent(), f.group);
    QCOMPARE(f.tree.topLevelItemCount(), 3);
}

// The enter event here goes straight to the tree without DragEntry's filter, carrying text from
// outside, so the tree's own enter handler decides and refuses it.
void tst_ConnectionTree::foreignDragIsRefusedOnEntry()
{
    Fixture f;
    f.tree.setCurrentItem(f.top);
    QMimeData data;
    data.setText(QStringLiteral("from elsewhere"));
    QDragEnterEvent event(f.pointOf(f.group), Qt::CopyAction | Qt::MoveAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.tree.viewport(), &event);
    QVERIFY(!event.isAccepted());
}

// With three items selected, a drop still reports only the current one.
void tst_ConnectionTree::onlyTheCurrentItemIsReported()
{
    Fixture f;
    f.inGroup->setSelected(true);
    f.loading->setSelected(true);
    // The Select flag adds top to the selection without clearing the other two, giving the three
    // counted next.
    f.tree.setCurrentItem(f.top, 0, QItemSelectionModel::Select);
    QCOMPARE(f.tree.selectedItems().size(), 3);

    QSignalSpy moved(&f.tree, &ConnectionTree::itemMoved);
    DragEntry drag(f.tree);
    // Left unset on purpose; drop() writes the action into it.
    Qt::DropAction action;
    QVERIFY(drag.drop(f.pointOf(f.group), &action));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).value<QTreeWidgetItem *>(), f.top);
}

// The expected colours are read from AppTheme after setDark, so each row carries that theme's own
// colour name. An empty string means transparent. Selection wins over hover, so the combined state
// expects the selection colour.
void tst_ConnectionTree::delegatePaintsHoverAndSelection_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("expected");
    for (const bool dark : {true, false}) {
        AppTheme::setDark(dark);
        const char *theme = dark ? "dark_" : "light_";
        QTest::addRow("%splain", theme) << dark << int(QStyle::State_None) << QString();
        QTest::addRow("%shovered", theme)
            << dark << int(QStyle::State_MouseOver) << QString(AppTheme::accentMuted);
        QTest::addRow("%sselected", theme)
            << dark << int(QStyle::State_Selected) << QString(AppTheme::selectionBg);
        QTest::addRow("%shovered_and_selected", theme)
            << dark << int(QStyle::State_Selected | QStyle::State_MouseOver)
            << QString(AppTheme::selectionBg);
    }
    // The data function runs before the cases and changes the global theme, so it puts back dark.
    AppTheme::setDark(true);
}

void tst_ConnectionTree::delegatePaintsHoverAndSelection()
{
    QFETCH(bool, dark);
    QFETCH(int, state);
    QFETCH(QString, expected);
    // The theme is switched only while painting and set back to dark at once, so a failing
    // comparison does not leave the light theme for later tests.
    AppTheme::setDark(dark);
    const QColor painted = paintedBackground(QStyle::State(state));
    AppTheme::setDark(true);
    if (expected.isEmpty())
        QCOMPARE(painted.alpha(), 0);
    else
        QCOMPARE(painted.name(), expected);
}

QTEST_MAIN(tst_ConnectionTree)
#include "tst_ConnectionTree.moc"
