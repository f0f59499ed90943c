/*
 * Builds the notice as a column: a wrapping title, the server's reason as selectable text, and a
 * Reload button pushed left by a stretch, with a last stretch holding everything at the top. A
 * press disables Reload and emits reloadRequested. Only showFailure enables the button again, so
 * one read is asked for until the next failure is shown.
 */
#include "LoadFailureNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

LoadFailureNotice::LoadFailureNotice(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"designerLoadFailure"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    m_title = new QLabel(this);
    m_title->setObjectName(u"designerLoadFailureTitle"_s);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    m_reason = new QLabel(this);
    m_reason->setObjectName(u"designerLoadFailureText"_s);
    m_reason->setWordWrap(true);
    // The reason can be selected and copied, but not edited.
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_reason);
    auto *buttons = new QHBoxLayout;
    m_reload = new QPushButton(u"Reload"_s, this);
    m_reload->setObjectName(u"designerLoadFailureReload"_s);
    m_reload->setFixedHeight(28);
    m_reload->setMinimumWidth(96);
    m_reload->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_reload);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    // Pressed, it waits until the read has come back.
    connect(m_reload, &QPushButton::clicked, this, [this] {
        m_reload->setEnabled(false);
        emit reloadRequested();
    });
}

void LoadFailureNotice::showFailure(const QString &table, const QString &error)
{
    m_title->setText(
        u"The design of table '%1' could not be read, so there is nothing to edit or save."_s.arg(
            table));
    m_reason->setText(error);
    m_reload->setEnabled(true);
}

QString LoadFailureNotice::message() const
{
    // Before any showFailure both labels are empty, and this gives just the newline.
    return m_title->text() + u'\n' + m_reason->text();
}
