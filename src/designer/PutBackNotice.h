#pragma once

#include "SaveStop.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <memory>

// Says, under the designer's top bar, what a save puts back of what it had changed before its
// work ended (SaveStop::putBack), what the server keeps that waiting for, and why it cannot be
// stopped; it is hidden otherwise. While it follows a save it reads the save's stop ten times a
// second, and while a put-back runs it has the server looked at once a second. The designer's
// sheet styles it by its object name, "designerPutBackNotice".
class PutBackNotice final : public QLabel
{
    Q_OBJECT

public:
    explicit PutBackNotice(QWidget *parent = nullptr);

    // Follows the save of `stop` until forget().
    void follow(std::shared_ptr<SaveStop> stop);
    void forget();

signals:
    // What it says changed; empty once it says nothing.
    void changed(const QString &text);

private:
    void look();
    void say(const QString &text);

    std::shared_ptr<SaveStop> m_stop;
    QTimer m_poll;
    QElapsedTimer m_sinceServerLook;
};

// What the notice says of `putBack`; `stopped`: the save's work was ended by its stop, else it
// failed.
QString putBackNoticeText(const SaveStop::PutBack &putBack, bool stopped);
