/*
 * Follows a save through its shared SaveStop. A timer calls look every 100 ms; with no put-back
 * running, look clears the text, and otherwise it shows the put-back's text. At most once a second
 * while a put-back runs, it starts lookAtPutBack on the bridge's killer pool, which holds its own
 * reference to the stop. say shows the label only for a non-empty text, and emits changed only
 * when the text differs.
 */
#include "PutBackNotice.h"

#include "DatabaseBridge.h"

#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace {

constexpr int kReadEveryMs = 100;
constexpr int kServerLookEveryMs = 1000;

} // namespace

PutBackNotice::PutBackNotice(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(u"designerPutBackNotice"_s);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    hide();
    m_poll.setInterval(kReadEveryMs);
    connect(&m_poll, &QTimer::timeout, this, &PutBackNotice::look);
}

void PutBackNotice::follow(std::shared_ptr<SaveStop> stop)
{
    m_stop = std::move(stop);
    // Invalidated, so the first put-back seen has the server looked at at once.
    m_sinceServerLook.invalidate();
    m_poll.start();
}

void PutBackNotice::forget()
{
    m_poll.stop();
    m_stop.reset();
    say({});
}

void PutBackNotice::look()
{
    const std::optional<SaveStop::PutBack> putBack = m_stop->puttingBack();
    if (!putBack) {
        say({});
        return;
    }
    if (!m_sinceServerLook.isValid() || m_sinceServerLook.hasExpired(kServerLookEveryMs)) {
        m_sinceServerLook.start();
        DatabaseBridge::killerPool()->start([stop = m_stop] { stop->lookAtPutBack(); });
    }
    say(putBackNoticeText(*putBack, m_stop->isStopped()));
}

void PutBackNotice::say(const QString &text)
{
    // Polls that bring the same text neither set it again nor emit changed.
    if (text == this->text())
        return;
    setText(text);
    setVisible(!text.isEmpty());
    emit changed(text);
}

QString putBackNoticeText(const SaveStop::PutBack &putBack, bool stopped)
{
    QString text = (stopped ? "The stopped save is putting back %1 it had dropped."_L1
                            : "The save failed and is putting back %1 it had dropped."_L1)
                       .arg(putBack.what);
    if (putBack.wait == StatementWatch::Wait::TableLock) {
        text += " It waits for a lock that another session holds on the table, or on a table "
                "linked to it by a foreign key."_L1;
    }
    return text +
           " It cannot be stopped: that would leave the table without %1."_L1.arg(putBack.what);
}
