/*
 * Checks the ConnectionSidebar QML component against a ShellContext whose TreeModel and
 * AppController the sidebar binds to. fill builds a small tree. The tree view is driven through
 * its expand, collapse and itemAtCell methods, and rowsOf collects only the rows that currently
 * have a delegate. Tests then change the model, the selection model, the pointer position or the
 * keyboard input, and read labels, glyphs, colours and the controller's sidebarFilterChanged
 * signal. The sidebar is also shown with no model or controller bound, to check that the search
 * field still works and the tree stays empty.
 */
#include "QmlTestHost.h"
#include "ShellContext.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>

namespace {

// Dark theme values.
const QColor bgControl("#3e3e42"), border("#3c3c3c"), borderFocus("#007acc");
const QColor selectionBg("#007acc"), selectionText("#ffffff"), textPrimary("#e0e0e0");
// The current-row background is a translucent blue, 15% opaque, so it differs from the solid
// selection colour.
const QColor currentRow = QColor::fromRgbF(0, 0.48f, 0.8f, 0.15f);

// Binds both treeModel and appController; searchWithoutControllerCallsNothing shows the sidebar
// without either of them.
const QByteArray sidebar =
    "ConnectionSidebar { width: 260; height: 400; treeModel: TreeMdl; appController: App }";

// Prod > shop > sales > orders, customers; and a connection outside any group.
void fill(TreeModel &model)
{
    // Connections, databases and tables are added under names created earlier, so the group has to
    // exist before its connection, and so on.
    model.addGroup(QStringLiteral("Prod"));
    model.addConnection(QStringLiteral("Prod"), QStringLiteral("shop"), QStringLiteral("shop"));
    model.addDatabase(QStringLiteral("shop"), QStringLiteral("sales"));
    model.addTable(QStringLiteral("shop"), QStringLiteral("sales"), QStringLiteral("orders"));
    model.addTable(QStringLiteral("shop"), QStringLiteral("sales"), QStringLiteral("customers"));
    model.addConnection(QString(), QStringLiteral("local"), QStringLiteral("local"));
}

QQuickItem *childNamed(QQuickItem *item, const char *name)
{
    return item->findChild<QQuickItem *>(QString::fromLatin1(name));
}

// The row delegates, top to bottom (the view keeps unused delegates around for reuse).
QList<QQuickItem *> rowsOf(QQuickItem *treeView)
{
    QList<QQuickItem *> rows;
    // Rows counts the rows the view shows now, which changes as nodes expand and collapse.
    const int count = treeView->property("rows").toInt();
    for (int row = 0; row < count; ++row) {
        QQuickItem *item = nullptr;
        // Looks up column 0 only, as the tree has a single column of node rows.
        QMetaObject::invokeMethod(treeView, "itemAtCell", Q_RETURN_ARG(QQuickItem *, item),
                                  Q_ARG(QPoint, QPoint(0, row)));
        // itemAtCell returns null for a row with no delegate yet, and such rows are skipped
        // instead of being added.
        if (item)
            rows << item;
    }
    return rows;
}

QQuickItem *rowLabelled(QQuickItem *treeView, const QString &label)
{
    for (QQuickItem *row : rowsOf(treeView)) {
        if (childNamed(row, "nodeLabel")->property("text").toString() == label)
            return row;
    }
    // Callers use the result without checking it, so a missing label crashes the test rather than
    // failing it.
    return nullptr;
}

void expandAll(QQuickItem *treeView)
{
    // Rows appear as their parents open: group, connection, database.
    for (int row = 0; row < 3; ++row)
        QVERIFY(QMetaObject::invokeMethod(treeView, "expand", Q_ARG(int, row)));
    // Traced: expanding row 0 (Prod) gives Prod, shop, local; row 1 is now shop, and expanding it
    // adds sales; row 2 is then sales, and expanding it adds orders and customers, making 6 rows.
    QTRY_COMPARE(rowsOf(treeView).size(), 6);
}

void typeInto(QQuickWindow *window, const char *text)
{
    // Sends one key click per character, so only single-key characters can be typed this way.
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class tst_ConnectionSidebar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rowsShowTheModel();
    void loadingGlyphTurnsOnItsRowOnly();
    void rowBackgroundByState();
    void searchTextGoesToTheController();
    void searchWithoutControllerCallsNothing();
    void placeholderAndFocusBorder();
};

void tst_ConnectionSidebar::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication::styleHints()->setUseHoverEffects(true);
}

void tst_ConnectionSidebar::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_ConnectionSidebar::rowsShowTheModel()
{
    ShellContext context;
    fill(context.treeModel);
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(sidebar, {260, 400});
    QVERIFY(root);
    // The implicit width stays 240 while the sidebar is shown 260 wide.
    QCOMPARE(root->implicitWidth(), 240.0);
    QQuickItem *tree = childNamed(root, "treeView");
    expandAll(tree);

    struct Expected
    {
        const char *label;
        qreal pixelSize;
        QFont::Weight weight;
        const char *icon;
        bool glyphShown;
    };
    // Rows in display order after expandAll; only rows that have children show the expand glyph,
    // so the tables and local, which has none yet, show none.
    const Expected expected[] = {
        {"Prod", 11, QFont::DemiBold, "qrc:/icons/folder.svg", true},
        {"shop", 12, QFont::DemiBold, "qrc:/icons/connection.svg", true},
        {"sales", 12, QFont::Normal, "qrc:/icons/database.svg", true},
        {"orders", 12, QFont::Normal, "qrc:/icons/table.svg", false},
        {"customers", 12, QFont::Normal, "qrc:/icons/table.svg", false},
        {"local", 12, QFont::DemiBold, "qrc:/icons/connection.svg", false},
    };
    const QList<QQuickItem *> rows = rowsOf(tree);
    QCOMPARE(rows.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const Expected &row = expected[i];
        QQuickItem *label = childNamed(rows[i], "nodeLabel");
        QCOMPARE(label->property("text").toString(), QString::fromLatin1(row.label));
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        const QFont font = label->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), row.pixelSize);
        QCOMPARE(font.weight(), row.weight);
        QCOMPARE(label->property("color").value<QColor>(), textPrimary);
        QCOMPARE(rows[i]->height(), 28.0);

        QQuickItem *icon = childNamed(rows[i], "nodeIcon");
        QCOMPARE(icon->property("source").toUrl(), QUrl(QString::fromLatin1(row.icon)));
        QTRY_COMPARE(icon->property("status").toInt(), 1); // Image.Ready
        QVERIFY(icon->isVisible());

        // The indicator keeps its room when the glyph is hidden.
        QQuickItem *indicator = childNamed(rows[i], "indicator");
        QCOMPARE(indicator->size(), QSizeF(20, 28));
        QQuickItem *glyph = indicator->childItems().at(0);
        // A hidden glyph still leaves its 20×28 indicator, so labels line up across levels.
        QCOMPARE(glyph->isVisible(), row.glyphShown);
        if (row.glyphShown)
            QTRY_COMPARE(glyph->property("text").toString(), QStringLiteral("\u25BE"));
    }
    QTRY_COMPARE(childNamed(root, "searchIcon")->property("status").toInt(), 1);

    // A row that gains children shows the collapsed glyph.
    context.treeModel.addDatabase(QStringLiteral("local"), QStringLiteral("scratch"));
    QQuickItem *localGlyph =
        childNamed(rowLabelled(tree, QStringLiteral("local")), "indicator")->childItems().at(0);
    // Adding a child makes local show the collapsed glyph, since its new row is not expanded.
    QTRY_VERIFY(localGlyph->isVisible());
    QCOMPARE(localGlyph->property("text").toString(), QStringLiteral("\u25B8"));

    QVERIFY(QMetaObject::invokeMethod(tree, "collapse", Q_ARG(int, 1)));
    // Collapsing row 1 (shop) hides sales, orders and customers, so 6 rows drop to 3: Prod, shop,
    // local.
    QTRY_COMPARE(rowsOf(tree).size(), 3);
    QCOMPARE(childNamed(rowLabelled(tree, QStringLiteral("shop")), "indicator")
                 ->childItems()
                 .at(0)
                 ->property("text")
                 .toString(),
             QStringLiteral("\u25B8"));
}

void tst_ConnectionSidebar::loadingGlyphTurnsOnItsRowOnly()
{
    ShellContext context;
    fill(context.treeModel);
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(sidebar, {260, 400});
    QVERIFY(root);
    QQuickItem *tree = childNamed(root, "treeView");
    expandAll(tree);

    const auto glyphsShown = [tree] {
        QStringList shown;
        for (QQuickItem *row : rowsOf(tree)) {
            if (childNamed(row, "loadingGlyph")->isVisible())
                shown << childNamed(row, "nodeLabel")->property("text").toString();
        }
        return shown;
    };
    QCOMPARE(glyphsShown(), QStringList());

    context.treeModel.setLoading(QStringLiteral("shop/sales"), true);
    // The loading flag is addressed by path, and only the sales row shows the glyph, straight
    // after the call.
    QCOMPARE(glyphsShown(), QStringList{QStringLiteral("sales")});
    QQuickItem *glyph = childNamed(rowLabelled(tree, QStringLiteral("sales")), "loadingGlyph");
    const qreal before = glyph->rotation();
    // A change in rotation shows the glyph is animating, not just visible.
    QTRY_VERIFY(glyph->rotation() != before);

    context.treeModel.setLoading(QStringLiteral("shop/sales"), false);
    QCOMPARE(glyphsShown(), QStringList());
}

void tst_ConnectionSidebar::rowBackgroundByState()
{
    ShellContext context;
    fill(context.treeModel);
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(sidebar, {260, 400});
    QVERIFY(root);
    QQuickItem *tree = childNamed(root, "treeView");
    expandAll(tree);
    // The test changes the view's own selection model, so the delegates react as they would to
    // user selection.
    auto *selection = QmlTestHost::read(tree, "selectionModel").value<QItemSelectionModel *>();
    QVERIFY(selection);

    const QModelIndex prod = context.treeModel.index(0, 0);
    const QModelIndex shop = context.treeModel.index(0, 0, prod);
    const QModelIndex local = context.treeModel.index(1, 0);
    selection->select(shop, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index without touching the selection, which lets a row be current
    // but not selected.
    selection->setCurrentIndex(shop, QItemSelectionModel::NoUpdate);

    const auto backgroundOf = [tree](const char *label) {
        return QmlTestHost::colour(rowLabelled(tree, QString::fromLatin1(label)),
                                   "background.color");
    };
    const auto labelColourOf = [tree](const char *label) {
        return childNamed(rowLabelled(tree, QString::fromLatin1(label)), "nodeLabel")
            ->property("color")
            .value<QColor>();
    };
    // Selected and current: the selection look wins.
    QTRY_COMPARE(backgroundOf("shop"), selectionBg);
    QCOMPARE(labelColourOf("shop"), selectionText);

    // Current but not selected.
    selection->setCurrentIndex(local, QItemSelectionModel::NoUpdate);
    // Moving current to local leaves shop selected, and local gets the translucent current-row
    // colour.
    QTRY_COMPARE(backgroundOf("local"), currentRow);
    QCOMPARE(labelColourOf("local"), textPrimary);

    // Hovering changes only a row that is neither selected nor current.
    QTest::mouseMove(host.window(), centreOf(rowLabelled(tree, QStringLiteral("orders"))));
    // Hovering an ordinary row gives it the control colour, and the colour goes away when the
    // pointer leaves.
    QTRY_COMPARE(backgroundOf("orders"), bgControl);
    QTest::mouseMove(host.window(), centreOf(rowLabelled(tree, QStringLiteral("shop"))));
    QTRY_COMPARE(backgroundOf("orders"), QColor(Qt::transparent));
    QCOMPARE(backgroundOf("shop"), selectionBg);
    QTest::mouseMove(host.window(), centreOf(rowLabelled(tree, QStringLiteral("local"))));
    QTRY_COMPARE(backgroundOf("local"), currentRow);
    // sales is never selected, current or hovered, so it stays transparent.
    QCOMPARE(backgroundOf("sales"), QColor(Qt::transparent));
}

void tst_ConnectionSidebar::searchTextGoesToTheController()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(sidebar, {260, 400});
    QVERIFY(root);
    QSignalSpy filtered(&context.controller, &AppController::sidebarFilterChanged);
    QQuickItem *field = childNamed(root, "searchField");
    QQuickItem *clear = childNamed(root, "clearButton");
    QVERIFY(!clear->isVisible());

    field->forceActiveFocus();
    typeInto(host.window(), "ab");
    // Each keystroke sends the whole current text, not the key just typed: "a", then "ab".
    QCOMPARE(filtered.count(), 2);
    QCOMPARE(filtered.at(0).at(0).toString(), QStringLiteral("a"));
    QCOMPARE(filtered.at(1).at(0).toString(), QStringLiteral("ab"));
    QVERIFY(clear->isVisible());
    // QTRY allows for the clear button reaching its 16×16 size after it becomes visible.
    QTRY_COMPARE(clear->size(), QSizeF(16, 16));

    QTest::keyClick(host.window(), Qt::Key_Backspace);
    QCOMPARE(filtered.count(), 3);
    QCOMPARE(filtered.at(2).at(0).toString(), QStringLiteral("a"));

    // Clicking clear sends an empty filter, empties the field and hides the button again.
    QTest::mouseClick(host.window(), Qt::LeftButton, {}, centreOf(clear));
    QCOMPARE(filtered.count(), 4);
    QCOMPARE(filtered.at(3).at(0).toString(), QString());
    QCOMPARE(field->property("text").toString(), QString());
    QVERIFY(!clear->isVisible());
}

void tst_ConnectionSidebar::searchWithoutControllerCallsNothing()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show("ConnectionSidebar { width: 260; height: 400 }", {260, 400});
    QVERIFY(root);
    QSignalSpy filtered(&context.controller, &AppController::sidebarFilterChanged);
    childNamed(root, "searchField")->forceActiveFocus();
    typeInto(host.window(), "ab");
    QCOMPARE(childNamed(root, "searchField")->property("text").toString(), QStringLiteral("ab"));
    QCOMPARE(filtered.count(), 0);
    // With no treeModel bound, the view has no rows.
    QCOMPARE(rowsOf(childNamed(root, "treeView")).size(), 0);
}

void tst_ConnectionSidebar::placeholderAndFocusBorder()
{
    ShellContext context;
    QmlTestHost host(context.options());
    QQuickItem *root = host.show(sidebar, {260, 400});
    QVERIFY(root);
    QQuickItem *field = childNamed(root, "searchField");
    QQuickItem *placeholder = childNamed(root, "searchPlaceholder");
    QQuickItem *box = childNamed(root, "searchBox");
    QCOMPARE(box->height(), 28.0);
    QCOMPARE(placeholder->property("text").toString(), QStringLiteral("Search connections..."));
    QVERIFY(placeholder->isVisible());
    QCOMPARE(QmlTestHost::colour(box, "border.color"), border);

    field->forceActiveFocus();
    // The placeholder hides as soon as the field gains focus, even while the field is still empty.
    QVERIFY(!placeholder->isVisible());
    QTRY_COMPARE(QmlTestHost::colour(box, "border.color"), borderFocus);

    typeInto(host.window(), "x");
    root->forceActiveFocus();
    // After focus moves away the placeholder stays hidden because the field holds text, while the
    // border goes back to its unfocused colour.
    QVERIFY(!placeholder->isVisible());
    QTRY_COMPARE(QmlTestHost::colour(box, "border.color"), border);
}

QTEST_MAIN(tst_ConnectionSidebar)
#include "tst_ConnectionSidebar.moc"
