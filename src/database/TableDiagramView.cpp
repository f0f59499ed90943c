/*
 * Shows the tables of one database as boxes joined by foreign-key arrows in a zoomable graphics
 * view. setDatabase and setTables only mark the diagram stale. reloadIfStale or activateView start
 * a load whose result is drawn only while it is still the latest; buildDiagram then lays out boxes
 * and arrows and fits them to the view. The zoom field follows the view's absolute scale from
 * every source, a filter dims boxes instead of hiding them, and a theme change repaints every
 * item.
 */
#include "TableDiagramView.h"

#include "DiagramEdgeItem.h"
#include "DiagramGraphicsView.h"
#include "DiagramZoom.h"
#include "TableDiagramLayout.h"
#include "TableNodeItem.h"

#include "AppTheme.h"
#include "DatabaseBridge.h"
#include "ThemeManager.h"
#include "WhenFinished.h"

#include <QGraphicsScene>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double kFitMargin = 32;
constexpr double kMatchingOpacity = 1.0;
constexpr double kDimmedOpacity = 0.25;
constexpr double kFilteredEdgeOpacity = 0.35;

QString relationLabel(const DiagramRelation &relation)
{
    return relation.column + QStringLiteral(" → ") + relation.referencedTable + QLatin1Char('.') +
           relation.referencedColumn;
}

void sortIgnoringCase(QList<QString> &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

TableDiagramView::TableDiagramView(QWidget *parent)
    : QWidget(parent)
    , scene(new QGraphicsScene(this))
{
    view = new DiagramGraphicsView(scene, this);
    view->setObjectName(QStringLiteral("dbInfoDiagram"));
    view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    view->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    view->setFrameShape(QFrame::NoFrame);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    // The view reports its own zoom changes here, so applyZoomFactor always works from the current
    // scale.
    view->setOnZoomChanged([this](double scale) { zoom = scale; });
    connect(scene, &QGraphicsScene::selectionChanged, this, &TableDiagramView::onSelectionChanged);
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            &TableDiagramView::reloadTheme);
    // Run once here so the first background already matches the theme.
    reloadTheme();
}

TableDiagramView::~TableDiagramView()
{
    // The scene outlives this part of the object and announces the end of its selection as it
    // deletes its items.
    disconnect(scene, nullptr, this, nullptr);
}

QGraphicsView *TableDiagramView::graphicsView() const
{
    return view;
}

void TableDiagramView::setDatabase(const QString &db, DatabaseBridge *bridge)
{
    // The same database on the same bridge keeps the drawn diagram and any load still in flight.
    if (db == databaseName && bridge == this->bridge)
        return;
    databaseName = db;
    this->bridge = bridge;
    // Neither a load still running for the old database nor its picture may show up now.
    loads.dropAll();
    clearScene();
    // Only marked; the new database is drawn on the next reloadIfStale.
    markStale();
}

void TableDiagramView::setTables(const QList<QString> &names)
{
    tableNames = names;
    // The new list is not compared with the old one, so every call marks the diagram stale.
    markStale();
}

void TableDiagramView::markStale()
{
    stale = true;
}

bool TableDiagramView::isStale() const
{
    return stale;
}

bool TableDiagramView::reloadIfStale()
{
    if (!stale)
        return false;
    // Cleared before reload, so a reload that returns early still counts as done.
    stale = false;
    reload();
    return true;
}

void TableDiagramView::activateView()
{
    // Already current: only refit, so the fit follows the viewport's present size.
    if (!reloadIfStale())
        zoomToFit();
}

void TableDiagramView::reload()
{
    // Every call starts a new load, also one that draws nothing: a fetch still running for an
    // earlier table list must not be drawn when it ends.
    const quint64 load = loads.start();
    clearScene();
    // The scene is already cleared, so an empty list, a missing bridge or no database leaves an
    // empty diagram.
    if (tableNames.isEmpty() || !bridge || databaseName.isEmpty())
        return;

    const QList<QString> capped = TableDiagramLoad::cappedTableList(tableNames);
    whenFinished(
        this, TableDiagramLoad::fetchMetadata(bridge, databaseName, capped),
        [this, load] { return loads.isLatest(load); },
        [this](const TableDiagramLoad::MetadataResult &result) {
            // The model was built on the pool as the rows came; here it is only drawn.
            const TableDiagramLoad::LayoutModel &model = result.model;
            buildDiagram(model.tables, model.columnsByTable, model.relations);
            // Reapplies the current filter to the new items, which start at full opacity.
            setFilterText(filterText);
            emit diagramBuilt();
        });
}

void TableDiagramView::clearScene()
{
    scene->clear();
}

void TableDiagramView::buildDiagram(const QList<QString> &tables,
                                    const QHash<QString, QList<DiagramColumnInfo>> &columnsByTable,
                                    const QList<DiagramRelation> &relations)
{
    clearScene();
    const TableDiagramLayout::Layout layout = TableDiagramLayout::computeLayout(
        tables, columnsByTable, relations, QSizeF(view->viewport()->size()));

    QHash<QString, TableNodeItem *> nodes;
    for (const TableDiagramLayout::PlacedTable &box : layout.boxes) {
        auto *node =
            new TableNodeItem(box.name, columnsByTable.value(box.name),
                              [this](const QString &table) { emit tableOpenRequested(table); });
        // Placed before it joins the scene, so placing moves no arrow.
        node->setPos(box.position);
        scene->addItem(node);
        nodes.insert(box.name, node);
    }
    for (const DiagramRelation &relation : relations) {
        // Each arrow runs from the referenced table's box to the referencing one; a relation with
        // a missing box is skipped.
        TableNodeItem *from = nodes.value(relation.referencedTable);
        TableNodeItem *to = nodes.value(relation.table);
        if (from && to) {
            scene->addItem(new DiagramEdgeItem(from, relation.referencedColumn, to, relation.column,
                                               relationLabel(relation)));
        }
    }
    // The scene rect comes from the layout, not from the items' bounds.
    scene->setSceneRect(layout.sceneRect);
    zoomToFit();
}

void TableDiagramView::setFilterText(const QString &text)
{
    filterText = text.trimmed();
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        if (auto *node = qgraphicsitem_cast<TableNodeItem *>(item)) {
            // Example: the filter "ord" matches "Orders" and "old_orders"; every other box drops
            // to 0.25.
            const bool matches =
                filterText.isEmpty() || node->tableName().contains(filterText, Qt::CaseInsensitive);
            node->setOpacity(matches ? kMatchingOpacity : kDimmedOpacity);
        } else if (auto *edge = qgraphicsitem_cast<DiagramEdgeItem *>(item)) {
            // Arrows are not matched; any non-empty filter dims all of them to 0.35.
            edge->setOpacity(filterText.isEmpty() ? kMatchingOpacity : kFilteredEdgeOpacity);
        }
    }
}

QList<QString> TableDiagramView::selectedTableNames() const
{
    QList<QString> names;
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (auto *node = qgraphicsitem_cast<TableNodeItem *>(item))
            names.append(node->tableName());
    }
    // Sorted ignoring case, because the scene returns items in its own order, not by name.
    sortIgnoringCase(names);
    return names;
}

void TableDiagramView::onSelectionChanged()
{
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    // Only the first table box in selectedItems' order is announced.
    for (QGraphicsItem *item : selected) {
        if (auto *node = qgraphicsitem_cast<TableNodeItem *>(item)) {
            emit tableActivated(node->tableName());
            return;
        }
    }
}

void TableDiagramView::applyZoomFactor(double factor)
{
    // Example: at zoom 2.0 with factor 1.25, next is 2.5 if bounded leaves it so, and the view is
    // scaled by 2.5 / 2.0 = 1.25.
    const double next = DiagramZoom::bounded(zoom * factor);
    // scale multiplies the current transform, so the ratio takes the view from the old absolute
    // scale to the new one.
    view->scale(next / zoom, next / zoom);
    zoom = next;
}

void TableDiagramView::zoomIn()
{
    applyZoomFactor(DiagramZoom::kButtonStep);
}

void TableDiagramView::zoomOut()
{
    applyZoomFactor(1 / DiagramZoom::kButtonStep);
}

void TableDiagramView::zoomToFit()
{
    if (scene->items().isEmpty()) {
        view->resetTransform();
        zoom = 1.0;
        return;
    }
    // Boxes (dimmed ones too) and arrow labels; the curves themselves may bulge past them.
    QRectF bounds;
    const QList<QGraphicsItem *> items = scene->items();
    for (const QGraphicsItem *item : items) {
        if (item->type() == DiagramEdgeItem::Type)
            continue;
        const QRectF rect = item->sceneBoundingRect();
        if (rect.isValid())
            bounds = bounds.united(rect);
    }
    view->resetTransform();
    // The bounds stay invalid when no item has a valid rect; the view is then left at scale 1.
    if (!bounds.isValid()) {
        zoom = 1.0;
        return;
    }
    bounds.adjust(-kFitMargin, -kFitMargin, kFitMargin, kFitMargin);
    // fitInView only measures the fitting scale, which is read, clamped to the fit range and
    // applied afresh on a reset transform.
    view->fitInView(bounds, Qt::KeepAspectRatio);
    const double scale =
        std::clamp(view->transform().m11(), DiagramZoom::kMinFitScale, DiagramZoom::kMaxFitScale);
    view->resetTransform();
    view->scale(scale, scale);
    view->centerOn(bounds.center());
    zoom = scale;
}

void TableDiagramView::reloadTheme()
{
    // AppTheme::bgBase is read on each call, so a theme switch picks up the new color.
    const QColor base(QString(AppTheme::bgBase));
    view->setBackgroundBrush(base);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, base);
    setPalette(pal);
    setAutoFillBackground(true);
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        if (auto *edge = qgraphicsitem_cast<DiagramEdgeItem *>(item))
            edge->applyTheme();
        // Every item is repainted, boxes included, so the new theme's colors show at once.
        item->update();
    }
    view->viewport()->update();
}
