/*
 * Turns a spinner picture on a button by 30 degrees every 50 ms while started. The angle advances
 * on every tick, but the icon is only set while the button is disabled or its text contains
 * "Importing".
 */
#include "ButtonSpinner.h"

#include "AppTheme.h"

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
    // Loaded once, at the first turn that draws.
    if (m_picture.isNull())
        m_picture.load(u":/icons/spinner.svg"_s);
    m_button->setIcon(QIcon(AppTheme::rotatedPixmap(m_picture, m_angle)));
}
