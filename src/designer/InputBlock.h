#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// While it lives, a widget and its children take no input (keys, clicks, the wheel, menus,
// drops) and show the busy cursor, while the rest of the program goes on working. A wait that
// lasts beyond `greyAfterMs` also draws the widget disabled; a short one leaves it as it is
// drawn rather than restyling and repainting its whole tree twice.
class InputBlock final : public QObject
{
    Q_OBJECT

public:
    explicit InputBlock(QWidget *widget, int greyAfterMs = 250);
    ~InputBlock() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    QTimer m_grey;
    bool m_greyed = false;
};
