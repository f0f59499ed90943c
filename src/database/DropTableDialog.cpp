#include "DropTableDialog.h"

#include "AppTheme.h"
#include "ButtonStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kShownNames = 5;

QString dialogStyle()
{
    return uR"(QDialog { background-color: %1; color: %2; } QLabel { color: %2; } QCheckBox { color: %2; spacing: 5px; } QComboBox { background-color: %3; color: %2; border: 1px solid %4; border-radius: 4px; padding: 2px 4px; font-size: 12px; } QComboBox::drop-down { border: none; } QComboBox::down-arrow { image: url(%5); width: 10px; height: 10px; } )"_s
        .arg(QString(AppTheme::bgSurface), QString(AppTheme::textPrimary),
             QString(AppTheme::bgControl), QString(AppTheme::borderLight),
             AppTheme::menuChevronResource());
}

// No left margin to line the box up with the text beside the icon: at the dialog's fixed
// width the sentence would be cut off.
QString confirmStyle()
{
    return uR"(QCheckBox { font-size: 12px; color: %4; } QCheckBox::indicator { width: 16px; height: 16px; border: 1px solid %1; border-radius: 3px; background: %2; } QCheckBox::indicator:checked { background: %3; image: url(:/icons/check_small.svg); })"_s
        .arg(QString(AppTheme::borderLight), QString(AppTheme::bgControl),
             QLatin1StringView(AppTheme::accent), QString(AppTheme::textPrimary));
}

QString deleteStyle()
{
    return buttonStyleSheet({.normal = {.background = AppTheme::danger,
                                        .color = u"white"_s,
                                        .border = u"none"_s,
                                        .padding = u"6px 20px"_s,
                                        .radius = 4,
                                        .fontSize = 12,
                                        .bold = true},
                             .hover = {.background = AppTheme::dangerLight},
                             .disabled = {.background = AppTheme::border,
                                          .color = AppTheme::textMuted,
                                          .border = solidBorder(AppTheme::borderLight)}});
}

QString cancelStyle()
{
    return buttonStyleSheet({.normal = {.background = AppTheme::bgControl,
                                        .color = AppTheme::textPrimary,
                                        .border = solidBorder(AppTheme::borderLight),
                                        .padding = u"6px 14px"_s,
                                        .radius = 4,
                                        .fontSize = 12},
                             .hover = {.background = AppTheme::bgHover}});
}

} // namespace

DropTableDialog::DropTableDialog(const QList<QString> &tables, QWidget *parent)
    : QDialog(parent)
{
    const bool single = tables.size() == 1;
    setWindowTitle(single ? u"Confirm Delete"_s : u"Confirm Delete Multiple"_s);
    setFixedWidth(480);
    setStyleSheet(dialogStyle());

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(15, 15, 15, 15);

    auto *top = new QHBoxLayout;
    top->setSpacing(15);
    top->setAlignment(Qt::AlignTop);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    top->addWidget(icon);

    auto *text = new QVBoxLayout;
    text->setSpacing(8);
    m_message =
        new QLabel(single ? u"Are you sure you want to delete \"%1\"?"_s.arg(tables.first())
                          : u"Are you sure you want to delete %1 tables?"_s.arg(tables.size()),
                   this);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(
        u"font-size: 14px; font-weight: bold; margin-bottom: 2px; color: %1;"_s.arg(
            QString(AppTheme::textWhite)));
    text->addWidget(m_message);
    if (!single) {
        m_names = new QLabel(namesText(tables), this);
        m_names->setStyleSheet(
            u"color: %1; font-style: italic; margin-bottom: 5px; font-size: 12px;"_s.arg(
                QString(AppTheme::textMuted)));
        text->addWidget(m_names);
    }
    auto *foreignKeyRow = new QHBoxLayout;
    auto *foreignKeyLabel = new QLabel(u"Foreign Key Checks:"_s, this);
    foreignKeyLabel->setStyleSheet(
        u"color: %1; font-size: 12px;"_s.arg(QString(AppTheme::textSecondary)));
    foreignKeyRow->addWidget(foreignKeyLabel);
    m_foreignKeys = new QComboBox(this);
    m_foreignKeys->addItems({u"Default"_s, u"On"_s, u"Off"_s});
    m_foreignKeys->setCurrentIndex(0);
    m_foreignKeys->setFixedWidth(100);
    foreignKeyRow->addWidget(m_foreignKeys);
    foreignKeyRow->addStretch();
    text->addLayout(foreignKeyRow);
    top->addLayout(text, 1);
    layout->addLayout(top);

    m_confirm =
        new QCheckBox(u"I understand that this action is permanent and cannot be undone"_s, this);
    m_confirm->setStyleSheet(confirmStyle());
    layout->addWidget(m_confirm);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_delete = new QPushButton(u"Delete"_s, this);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setEnabled(false);
    m_delete->setStyleSheet(deleteStyle());
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(cancelStyle());
    buttons->addWidget(m_delete);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_confirm, &QCheckBox::toggled, m_delete, &QPushButton::setEnabled);
    connect(m_delete, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

DropTableDialog::ForeignKeyChecks DropTableDialog::foreignKeyChecks() const
{
    const QString mode = m_foreignKeys->currentText();
    if (mode == "On"_L1)
        return ForeignKeyChecks::On;
    if (mode == "Off"_L1)
        return ForeignKeyChecks::Off;
    return ForeignKeyChecks::Default;
}

QString DropTableDialog::namesText(const QList<QString> &tables)
{
    QString text = u'(' + QList<QString>(tables.mid(0, kShownNames)).join(u", "_s);
    if (tables.size() > kShownNames)
        text += u", ..."_s;
    return text + u')';
}
