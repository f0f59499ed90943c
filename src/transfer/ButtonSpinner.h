#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

class QPushButton;

// Turns the spinner picture on a push button while something is pending: every 50 ms it
// rotates by 30 degrees and becomes the button's icon, as long as the button is disabled or
// reads "Importing". Stopping leaves the last picture in place until someone sets another.
class ButtonSpinner final : public QObject
{
public:
    explicit ButtonSpinner(QPushButton *button);

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

private:
    void turn();

    QPointer<QPushButton> m_button;
    QTimer m_timer;
    QPixmap m_picture;
    int m_angle = 0;
};
