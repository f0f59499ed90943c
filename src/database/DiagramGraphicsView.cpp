/*
 * Ctrl + wheel zooms the diagram by one step per event, clamped to DiagramZoom's range, and
 * reports the new scale; any other wheel event scrolls as usual.
 */
#include "DiagramGraphicsView.h"

#include "DiagramZoom.h"

#include <QWheelEvent>

DiagramGraphicsView::DiagramGraphicsView(QGraphicsScene *scene, QWidget *parent)
    : QGraphicsView(scene, parent)
{}

void DiagramGraphicsView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const double factor =
        event->angleDelta().y() > 0 ? DiagramZoom::kWheelStep : 1 / DiagramZoom::kWheelStep;
    const double current = transform().m11();
    const double next = DiagramZoom::bounded(current * factor);
    // Scaling by next/current leaves m11 equal to next. At 4.0, zooming in clamps to 4.0, so the
    // ratio is 1, yet the callback still runs.
    scale(next / current, next / current);
    if (onZoomChanged)
        onZoomChanged(next);
    event->accept();
}
