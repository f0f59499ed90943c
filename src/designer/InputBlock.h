#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// While it lives, a widget and its children take no input (keys, clicks, the wheel, menus,
// drops) and show the busy cursor, while the rest of the program goes on working. A wait that
// lasts beyond `greyAfterMs` also draws the widget disabled; a short one leaves it as it is
// drawn rather than restyling and repainting its whole tree twice. The `spared` children (a way
// out of the wait, what tells of it) and their own children take input and stay as they are.
class InputBlock final : public QObject
{
    Q_OBJECT

public:
    explicit InputBlock(QWidget *widget, const QList<QWidget *> &spared = {},
                        int greyAfterMs = 250);
    ~InputBlock() override;

signals:
    // The wait has lasted: the widget is drawn disabled now.
    void greyed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isSpared(const QWidget *target) const;
    bool holdsSpared(const QWidget *widget) const;
    // Disables the widget, or all of it around the spared children: what was enabled goes to
    // m_disabled, to be enabled again.
    void grey(QWidget *widget);

    QPointer<QWidget> m_widget;
    QList<QPointer<QWidget>> m_spared;
    QList<QPointer<QWidget>> m_disabled;
    QTimer m_grey;
};
