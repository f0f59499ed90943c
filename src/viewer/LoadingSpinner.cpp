/*
 * Draws a 48-pixel ring with a brighter three-quarter arc that a timer turns while the widget is
 * shown. Showing starts the timer and hiding stops it. Each tick advances the angle and repaints
 * at once.
 */
#include "LoadingSpinner.h"

#include <QPainter>
#include <QTimer>

LoadingSpinner::LoadingSpinner(QWidget *parent)
    : QWidget(parent)
    , spinTimer(new QTimer(this))
{
    // The circle has radius 17 and a 5-pixel pen, so it reaches 19.5 pixels from the centre and
    // fits within the 24 on each side.
    setFixedSize(48, 48);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    spinTimer->setTimerType(Qt::PreciseTimer);
    connect(spinTimer, &QTimer::timeout, this, &LoadingSpinner::tick);
}

LoadingSpinner::~LoadingSpinner() = default;

void LoadingSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    spinTimer->start(15);
}

void LoadingSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    spinTimer->stop();
}

void LoadingSpinner::tick()
{
    if (!isVisible())
        return;
    // With 8 degrees every 15 ms, a full turn takes 45 ticks, about 675 ms. The modulo wraps 352 +
    // 8 to 0.
    m_angle = (m_angle + 8) % 360;
    repaint();
}

void LoadingSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving the origin to the centre makes the rotation turn the ring about its own middle.
    painter.translate(width() / 2, height() / 2);
    painter.rotate(m_angle);
    QPen pen(QColor(106, 153, 208, 80), 5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPoint(0, 0), 17, 17);
    pen.setColor(QColor(106, 153, 208, 255));
    painter.setPen(pen);
    // Qt measures arc spans in sixteenths of a degree, so 4320 is a 270-degree arc.
    painter.drawArc(QRect(-17, -17, 34, 34), 0, 4320);
}
