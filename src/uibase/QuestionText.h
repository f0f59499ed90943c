#pragma once

#include <QObject>
#include <QString>

// The text of a question about something that may change while the question is open (work that
// ends meanwhile): the box shows each new text, and once the question no longer stands it closes
// unanswered (UserPrompts::followingWarningQuestion). GUI thread.
class QuestionText final : public QObject
{
    Q_OBJECT

public:
    explicit QuestionText(const QString &text, QObject *parent = nullptr);

    QString text() const { return m_text; }
    bool isWithdrawn() const { return m_withdrawn; }
    void setText(const QString &text);
    // The question no longer stands: there is nothing left to ask about.
    void withdraw();

signals:
    void changed(const QString &text);
    void withdrawn();

private:
    QString m_text;
    bool m_withdrawn = false;
};
