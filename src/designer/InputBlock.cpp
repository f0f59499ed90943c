#include "InputBlock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

InputBlock::InputBlock(QWidget *widget, int greyAfterMs)
    : m_widget(widget)
{
    widget->setCursor(Qt::BusyCursor);
    QCoreApplication::instance()->installEventFilter(this);
    m_grey.setSingleShot(true);
    connect(&m_grey, &QTimer::timeout, this, [this] {
        if (m_widget) {
            m_greyed = true;
            m_widget->setEnabled(false);
        }
    });
    m_grey.start(greyAfterMs);
}

InputBlock::~InputBlock()
{
    QCoreApplication::instance()->removeEventFilter(this);
    if (!m_widget)
        return;
    if (m_greyed)
        m_widget->setEnabled(true);
    m_widget->unsetCursor();
}

bool InputBlock::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_widget || !isInput(event->type()) || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    return target == m_widget || m_widget->isAncestorOf(target);
}
