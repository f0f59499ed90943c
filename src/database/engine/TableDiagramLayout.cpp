#include "TableDiagramLayout.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace TableDiagramLayout {

namespace {

constexpr double kDefaultAspect = 1.55;
constexpr double kSmallViewport = 80;
constexpr double kHeightWeight = 3;

double gridWidth(int columns)
{
    return columns * kNodeWidth + (columns - 1) * kNodeHGap;
}

// Row tops of boxes filled left to right, top to bottom into `columns` grid columns, starting
// at the scene margin; the last entry is where a further row would start.
QList<double> rowTops(const QList<double> &heights, int columns)
{
    QList<double> tops{kMargin};
    for (qsizetype first = 0; first < heights.size(); first += columns) {
        const qsizetype last = std::min<qsizetype>(first + columns, heights.size());
        const double tallest = *std::max_element(heights.cbegin() + first, heights.cbegin() + last);
        tops.append(tops.last() + tallest + kTableGap);
    }
    return tops;
}

// The layer lists in layer order, each sorted by name ignoring case; a stable sort keeps names
// that differ in case alone in list order.
QMap<int, QList<QString>> layerLists(const QList<QString> &tables,
                                     const QHash<QString, int> &layers)
{
    QMap<int, QList<QString>> lists;
    for (const QString &table : tables)
        lists[layerForTable(table, layers)].append(table);
    for (QList<QString> &list : lists) {
        std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    }
    return lists;
}

} // namespace

double estimateTableHeight(int columnCount)
{
    return std::max(1, columnCount) * kColumnRowH + kHeaderHeight + kNodePadBottom;
}

int chooseGridColumns(int n, const QList<double> &heights, double targetAspect)
{
    if (n <= 1)
        return 1;
    const QList<double> boxHeights = heights.mid(0, n);
    int best = 1;
    double bestCost = 1e18;
    for (int columns = 1; columns <= n; ++columns) {
        const QList<double> tops = rowTops(boxHeights, columns);
        // The tops include the margin and a gap after the last row; the grid has neither.
        const double height = tops.last() - kMargin - kTableGap;
        const double width = gridWidth(columns);
        const double aspect = width / std::max(height, 1.0);
        const double cost = std::abs(aspect - targetAspect) * width + kHeightWeight * height;
        if (cost < bestCost) {
            best = columns;
            bestCost = cost;
        }
    }
    return best;
}

double targetAspect(const QSizeF &viewport)
{
    if (viewport.width() <= kSmallViewport || viewport.height() <= kSmallViewport)
        return kDefaultAspect;
    return viewport.width() / viewport.height();
}

int layerForTable(const QString &table, const QHash<QString, int> &layers)
{
    return layers.value(table, 0);
}

QHash<QString, int> assignLayers(const QList<QString> &tables,
                                 const QList<DiagramRelation> &relations)
{
    const QSet<QString> listed(tables.cbegin(), tables.cend());
    QHash<QString, int> inDegree;
    for (const QString &table : tables)
        inDegree.insert(table, 0);
    // Children in the order their first relation names them, so the walk is deterministic.
    QHash<QString, QList<QString>> children;
    for (const DiagramRelation &relation : relations) {
        if (relation.table == relation.referencedTable || !listed.contains(relation.table) ||
            !listed.contains(relation.referencedTable))
            continue;
        QList<QString> &referencing = children[relation.referencedTable];
        if (referencing.contains(relation.table))
            continue;
        referencing.append(relation.table);
        ++inDegree[relation.table];
    }

    // Kahn's walk: a table is placed once every table it references is, one layer further right
    // than the rightmost of them.
    QList<QString> queue;
    for (const QString &table : tables) {
        if (inDegree.value(table) == 0)
            queue.append(table);
    }
    QHash<QString, int> layers;
    QSet<QString> placed;
    for (qsizetype next = 0; next < queue.size(); ++next) {
        const QString table = queue.at(next);
        const int layer = layerForTable(table, layers);
        layers.insert(table, layer);
        placed.insert(table);
        for (const QString &child : children.value(table)) {
            layers.insert(child, std::max(layerForTable(child, layers), layer + 1));
            if (--inDegree[child] == 0)
                queue.append(child);
        }
    }

    // Members of a cycle, and whatever references them, each get a layer of their own.
    int nextLayer = 0;
    for (const int layer : std::as_const(layers))
        nextLayer = std::max(nextLayer, layer + 1);
    for (const QString &table : tables) {
        if (!placed.contains(table))
            layers.insert(table, nextLayer++);
    }
    return layers;
}

Layout computeLayout(const QList<QString> &tables,
                     const QHash<QString, QList<DiagramColumnInfo>> &columnsByTable,
                     const QList<DiagramRelation> &relations, const QSizeF &viewport)
{
    const QHash<QString, int> layers = assignLayers(tables, relations);
    const double target = targetAspect(viewport);
    Layout layout;
    double layerX = kMargin;
    double maxRight = kMargin;
    double maxBottom = kMargin;
    const QMap<int, QList<QString>> lists = layerLists(tables, layers);
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        const QList<QString> &names = it.value();
        QList<double> heights;
        for (const QString &name : names)
            heights.append(estimateTableHeight(int(columnsByTable.value(name).size())));
        const int n = int(names.size());
        const int columns = chooseGridColumns(n, heights, target);
        const QList<double> tops = rowTops(heights, columns);
        for (int j = 0; j < n; ++j) {
            const QPointF position(layerX + (j % columns) * (kNodeWidth + kNodeHGap),
                                   tops.at(j / columns));
            layout.boxes.append({names.at(j), it.key(), position, heights.at(j)});
            maxBottom = std::max(maxBottom, position.y() + heights.at(j) + kMargin);
        }
        layerX += gridWidth(columns) + kLayerGap;
        maxRight = std::max(maxRight, layerX);
    }
    layout.sceneRect = QRectF(0, 0, maxRight + kMargin, maxBottom + kMargin);
    return layout;
}

} // namespace TableDiagramLayout
