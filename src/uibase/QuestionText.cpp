/*
 * Holds a question's text, emitting changed only for a real change before withdrawal; withdraw
 * emits withdrawn once.
 */
#include "QuestionText.h"

QuestionText::QuestionText(const QString &text, QObject *parent)
    : QObject(parent)
    , m_text(text)
{}

void QuestionText::setText(const QString &text)
{
    if (m_withdrawn || text == m_text)
        return;
    m_text = text;
    emit changed(m_text);
}

void QuestionText::withdraw()
{
    if (m_withdrawn)
        return;
    m_withdrawn = true;
    emit withdrawn();
}
