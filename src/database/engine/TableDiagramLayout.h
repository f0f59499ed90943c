#pragma once

#include "TableDiagramLoad.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Where the ER diagram puts its table boxes: layers from left to right, so that every referenced
// table stands left of the tables that reference it, each layer a grid shaped after the
// viewport. A pure function of the model and the viewport size.
namespace TableDiagramLayout {

// Scene pixels, shared with the drawing of the boxes.
inline constexpr double kNodeWidth = 228;
inline constexpr double kHeaderHeight = 26;
inline constexpr double kColumnRowH = 18;
inline constexpr double kNodePadBottom = 4;
inline constexpr double kNodeHGap = 24;
inline constexpr double kTableGap = 20;
inline constexpr double kLayerGap = 48;
inline constexpr double kMargin = 32;

// A box with no columns is as high as one with one column.
double estimateTableHeight(int columnCount);
// The number of grid columns (1 to n) for n boxes of the given heights, in layer order.
int chooseGridColumns(int n, const QList<double> &heights, double targetAspect);
// Width / height of the viewport; 1.55 when it is too small to tell.
double targetAspect(const QSizeF &viewport);
// The table's layer, 0 when it has none.
int layerForTable(const QString &table, const QHash<QString, int> &layers);
// The layer of every listed table. Tables in or behind a reference cycle get a layer each after
// all the others, in list order.
QHash<QString, int> assignLayers(const QList<QString> &tables,
                                 const QList<DiagramRelation> &relations);

struct PlacedTable
{
    QString name;
    int layer = 0;
    QPointF position; // top left corner
    double height = 0;
};

struct Layout
{
    QList<PlacedTable> boxes; // layer by layer, each layer in case-insensitive name order
    QRectF sceneRect;
};

Layout computeLayout(const QList<QString> &tables,
                     const QHash<QString, QList<DiagramColumnInfo>> &columnsByTable,
                     const QList<DiagramRelation> &relations, const QSizeF &viewport);

} // namespace TableDiagramLayout
