#include "ButtonSpinner.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>

using namespace Qt::StringLiterals;

ButtonSpinner::ButtonSpinner(QPushButton *button)
    : QObject(button)
    , m_button(button)
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &ButtonSpinner::turn);
}

void ButtonSpinner::start()
{
    m_angle = 0;
    m_timer.start();
}

void ButtonSpinner::stop()
{
    m_timer.stop();
}

void ButtonSpinner::turn()
{
    m_angle = (m_angle + 30) % 360;
    if (!m_button || (m_button->isEnabled() && !m_button->text().contains("Importing"_L1)))
        return;
    if (m_picture.isNull())
        m_picture.load(u":/icons/spinner.svg"_s);
    const QPixmap &spinner = m_picture;
    QPixmap frame(spinner.size());
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(frame.width() / 2.0, frame.height() / 2.0);
    painter.rotate(m_angle);
    painter.translate(-frame.width() / 2.0, -frame.height() / 2.0);
    painter.drawPixmap(0, 0, spinner);
    painter.end();
    m_button->setIcon(QIcon(frame));
}
