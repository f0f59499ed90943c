/*
 * Adds sideways wheel scrolling and Ctrl+C/Ctrl+V callbacks to a QTableWidget; the callbacks come
 * from dynamic properties holding pointers to std::function<void()>.
 */
#include "TableListWidget.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <functional>

TableListWidget::TableListWidget(QWidget *parent)
    : QTableWidget(parent)
{}

void TableListWidget::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers().testFlag(Qt::ShiftModifier) && horizontalScrollBar()) {
        QScrollBar *bar = horizontalScrollBar();
        // One notch up, 120 units, moves the bar 120 to the left, and a notch down moves it right.
        bar->setValue(bar->value() - event->angleDelta().y());
        event->accept();
        return;
    }
    QTableWidget::wheelEvent(event);
}

void TableListWidget::keyPressEvent(QKeyEvent *event)
{
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    // Ctrl+C without a selection, or without a callback, goes on to QTableWidget's own copy
    // handling.
    if (control && event->key() == Qt::Key_C && !selectedItems().isEmpty() &&
        runCallback("copyCallback")) {
        event->accept();
        return;
    }
    if (control && event->key() == Qt::Key_V && runCallback("pasteCallback")) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool TableListWidget::runCallback(const char *name)
{
    const auto *callback =
        static_cast<const std::function<void()> *>(property(name).value<void *>());
    if (!callback || !*callback)
        return false;
    (*callback)();
    return true;
}
