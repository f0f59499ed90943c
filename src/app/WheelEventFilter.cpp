/*
 * Swallows wheel events aimed at any combo box and leaves them unaccepted; every other event gets
 * the default handling.
 */
#include "WheelEventFilter.h"

#include <QComboBox>
#include <QEvent>

WheelEventFilter::WheelEventFilter(QObject *parent)
    : QObject(parent)
{}

bool WheelEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && qobject_cast<QComboBox *>(watched)) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
