#include "ConnectingSpinner.h"

#include <QIcon>
#include <QPainter>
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
    if (!m_pictureLoaded) {
        m_picture = QPixmap(QStringLiteral(":/icons/spinner.svg"));
        m_pictureLoaded = true;
    }
    if (m_picture.isNull())
        return;

    const QSizeF size = m_picture.size();
    for (auto it = m_angles.begin(); it != m_angles.end();) {
        QTreeWidgetItem *item = it.key();
        if (!item->treeWidget()) {
            it = m_angles.erase(it);
            continue;
        }
        it.value() = (it.value() + 30) % 360;
        QPixmap frame(m_picture.size());
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(size.width() / 2, size.height() / 2);
        painter.rotate(it.value());
        painter.translate(-size.width() / 2, -size.height() / 2);
        painter.drawPixmap(0, 0, m_picture);
        painter.end();
        item->setIcon(0, QIcon(frame));
        ++it;
    }
    if (m_angles.isEmpty())
        m_timer->stop();
}
