#pragma once

#include <QObject>

// Installed on the application: keeps the mouse wheel from changing combo boxes. The event is
// left unaccepted, so Qt offers it to the combo box's parents and a scrollable form scrolls.
class WheelEventFilter final : public QObject
{
public:
    explicit WheelEventFilter(QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
