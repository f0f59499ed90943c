/*
 * While an InputBlock lives, it swallows user input aimed at one widget or its descendants, except
 * the spared children and what lies inside them. It installs an application-wide event filter at
 * once and shows a busy cursor. After greyAfterMs, a single-shot timer disables every part that
 * holds no spared child and emits greyed. The destructor removes the filter, re-enables only the
 * widgets this object disabled and resets the cursors.
 */
#include "InputBlock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {

bool isInput(QEvent::Type type)
{
    // Only these event types are swallowed. Paint, resize and timer events still pass, so the
    // blocked widget keeps drawing.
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

InputBlock::InputBlock(QWidget *widget, const QList<QWidget *> &spared, int greyAfterMs)
    : m_widget(widget)
{
    widget->setCursor(Qt::BusyCursor);
    for (QWidget *child : spared) {
        // Spared children get the arrow cursor so that they still look usable under the busy
        // widget.
        child->setCursor(Qt::ArrowCursor);
        m_spared.append(child);
    }
    // An application-wide filter sees events sent to any child, not only to the widget itself.
    QCoreApplication::instance()->installEventFilter(this);
    m_grey.setSingleShot(true);
    connect(&m_grey, &QTimer::timeout, this, [this] {
        // The widget may be gone by the time the timer fires; then nothing is greyed and greyed is
        // not emitted.
        if (!m_widget)
            return;
        grey(m_widget);
        emit greyed();
    });
    m_grey.start(greyAfterMs);
}

InputBlock::~InputBlock()
{
    QCoreApplication::instance()->removeEventFilter(this);
    // Widgets that were already disabled before greying are not in m_disabled, so they stay
    // disabled.
    for (const QPointer<QWidget> &widget : std::as_const(m_disabled)) {
        if (widget)
            widget->setEnabled(true);
    }
    for (const QPointer<QWidget> &spared : std::as_const(m_spared)) {
        if (spared)
            spared->unsetCursor();
    }
    if (m_widget)
        m_widget->unsetCursor();
}

void InputBlock::grey(QWidget *widget)
{
    // A part that holds no spared child is disabled whole, which disables its children too. A part
    // that holds one is descended into instead. Example: a widget holding a toolbar and a spared
    // cancel button has its toolbar disabled, its cancel button untouched, and itself left
    // enabled.
    if (!holdsSpared(widget)) {
        if (widget->isEnabled()) {
            widget->setEnabled(false);
            m_disabled.append(widget);
        }
        return;
    }
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!m_spared.contains(child))
            grey(child);
    }
}

bool InputBlock::holdsSpared(const QWidget *widget) const
{
    return std::any_of(m_spared.cbegin(), m_spared.cend(),
                       [widget](const QPointer<QWidget> &spared) {
                           return spared && widget->isAncestorOf(spared);
                       });
}

bool InputBlock::isSpared(const QWidget *target) const
{
    return std::any_of(m_spared.cbegin(), m_spared.cend(),
                       [target](const QPointer<QWidget> &spared) {
                           return spared && (target == spared || spared->isAncestorOf(target));
                       });
}

bool InputBlock::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the event; false lets it through.
    if (!m_widget || !isInput(event->type()) || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    return (target == m_widget || m_widget->isAncestorOf(target)) && !isSpared(target);
}
