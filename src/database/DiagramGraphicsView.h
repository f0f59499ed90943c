#pragma once

#include <QGraphicsView>

#include <functional>

// The graphics view of the ER diagram: Ctrl + wheel zooms, the wheel alone scrolls.
class DiagramGraphicsView final : public QGraphicsView
{
    Q_OBJECT

public:
    using ZoomCallback = std::function<void(double scale)>;

    explicit DiagramGraphicsView(QGraphicsScene *scene, QWidget *parent = nullptr);

    // Told the new scale after every zoom by wheel.
    void setOnZoomChanged(ZoomCallback callback) { onZoomChanged = std::move(callback); }

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    ZoomCallback onZoomChanged;
};
