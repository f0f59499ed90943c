/*
 * Animates connecting tree items. start registers an item at angle 0 and starts a 50 ms timer, and
 * each tick adds 30 degrees to every item's angle and redraws its icon. stop removes an item, and
 * the timer halts when no items remain.
 */
#include "ConnectingSpinner.h"

#include "AppTheme.h"

#include <QIcon>
#include <QTimer>
#include <QTreeWidgetItem>

ConnectingSpinner::ConnectingSpinner(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &ConnectingSpinner::tick);
}

void ConnectingSpinner::start(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (!m_angles.contains(item))
        m_angles.insert(item, 0);
    if (!m_timer->isActive())
        m_timer->start(50);
}

void ConnectingSpinner::stop(QTreeWidgetItem *item)
{
    if (item)
        m_angles.remove(item);
    if (m_angles.isEmpty())
        m_timer->stop();
}

bool ConnectingSpinner::isSpinning(QTreeWidgetItem *item) const
{
    return m_angles.contains(item);
}

bool ConnectingSpinner::isRunning() const
{
    return m_timer->isActive();
}

void ConnectingSpinner::tick()
{
    // The picture is loaded only once. If the resource is missing, it stays null and every tick
    // returns without drawing anything.
    if (!m_pictureLoaded) {
        m_picture = QPixmap(QStringLiteral(":/icons/spinner.svg"));
        m_pictureLoaded = true;
    }
    if (m_picture.isNull())
        return;

    for (auto it = m_angles.begin(); it != m_angles.end();) {
        QTreeWidgetItem *item = it.key();
        if (!item->treeWidget()) {
            it = m_angles.erase(it);
            continue;
        }
        // The angle wraps at a full turn: 330 plus 30 gives 360, and 360 % 360 gives 0.
        it.value() = (it.value() + 30) % 360;
        item->setIcon(0, QIcon(AppTheme::rotatedPixmap(m_picture, it.value())));
        ++it;
    }
    if (m_angles.isEmpty())
        m_timer->stop();
}
