#pragma once

#include <QMap>
#include <QObject>
#include <QPixmap>

class QTimer;
class QTreeWidgetItem;

// Turns a spinner picture as the icon of every tree item that is connecting: one timer, 30
// degrees every 50 ms, running only while an item spins. The caller sets an item's final icon
// after stop(), and must stop an item before deleting it.
class ConnectingSpinner final : public QObject
{
    Q_OBJECT

public:
    explicit ConnectingSpinner(QObject *parent = nullptr);

    // An item that already spins keeps its angle.
    void start(QTreeWidgetItem *item);
    void stop(QTreeWidgetItem *item);
    bool isSpinning(QTreeWidgetItem *item) const;
    bool isRunning() const;

    // One frame: every item turns one step; items that left their tree stop and keep their
    // last frame.
    void tick();

private:
    QTimer *m_timer;
    QMap<QTreeWidgetItem *, int> m_angles;
    QPixmap m_picture; // decoded on the first tick
    bool m_pictureLoaded = false;
};
