#pragma once

#include "LatestRequest.h"
#include "TableDiagramLoad.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class DatabaseBridge;
class DiagramGraphicsView;
class QGraphicsScene;
class QGraphicsView;

// The ER diagram of one database: a box per table (at most 60) with its columns and an arrow
// per foreign-key column pair, zoomable, pannable and rearranged by dragging boxes. It loads
// lazily: new tables only mark it stale; the metadata is fetched when the diagram is shown.
class TableDiagramView final : public QWidget
{
    Q_OBJECT

public:
    explicit TableDiagramView(QWidget *parent = nullptr);
    ~TableDiagramView() override;

    // A different database (or connection) drops the picture and any load still running.
    void setDatabase(const QString &db, DatabaseBridge *bridge);
    void setTables(const QList<QString> &names);
    void markStale();
    bool isStale() const;
    bool reloadIfStale();
    // Call each time the diagram is shown: loads it when stale, otherwise fits it into the view.
    void activateView();
    // Boxes whose name does not contain the text are dimmed; arrows fade while a filter is set.
    void setFilterText(const QString &text);
    QList<QString> selectedTableNames() const;
    void reload();
    void clearScene();
    void applyZoomFactor(double factor);
    void buildDiagram(const QList<QString> &tables,
                      const QHash<QString, QList<DiagramColumnInfo>> &columnsByTable,
                      const QList<DiagramRelation> &relations);

    double zoomFactor() const { return zoom; }
    QGraphicsScene *diagramScene() const { return scene; }
    QGraphicsView *graphicsView() const;

public slots:
    void zoomIn();
    void zoomOut();
    void zoomToFit();
    void reloadTheme();

signals:
    void tableOpenRequested(const QString &tableName);
    void tableActivated(const QString &tableName);
    // The boxes of a finished load are in the scene.
    void diagramBuilt();

private:
    void onSelectionChanged();

    QString databaseName;
    QPointer<DatabaseBridge> bridge; // owned by the main window, which may drop it at any time
    QList<QString> tableNames;
    QString filterText;
    DiagramGraphicsView *view = nullptr;
    QGraphicsScene *scene = nullptr;
    double zoom = 1.0;
    LatestRequest loads;
    bool stale = true;
};
