#include "ImportWizardStyle.h"

#include "AppTheme.h"

using namespace Qt::StringLiterals;
using namespace AppTheme;

namespace ImportWizardStyle {

QString dialog()
{
    return u"QDialog { background-color: %1; color: %2; }"
           "QLabel { color: %3; font-size: 13px; }"
           "QPushButton { background-color: %4; color: %2; border: 1px solid %5; padding: 6px "
           "15px; border-radius: 4px; font-weight: bold; }"
           "QPushButton:hover { background-color: %6; border: 1px solid %5; }"
           "QPushButton:focus { border: 1px solid %5; outline: none; }"
           "QPushButton:pressed { background-color: %7; border: 1px solid %7; }"
           "QPushButton:disabled { color: %8; background-color: %9; border-color: %10; }"
           "QLineEdit, QTableWidget, QTextEdit { background-color: %9; color: %11; border: 1px "
           "solid %12; border-radius: 4px; padding: 4px; }"
           "QHeaderView::section { background-color: %4; color: %3; border: 1px solid %12; "
           "padding: 4px; }"
           "QListWidget { background-color: %13; border: none; border-right: 1px solid %10; "
           "outline: none; }"
           "QListWidget::item { padding: 8px 10px; color: %14; border-left: 3px solid "
           "transparent; font-size: 12px; }"
           "QListWidget::item:hover { background-color: %9; color: %11; }"
           "QListWidget::item:selected { background-color: %15; color: %11; border-left: 3px "
           "solid %7; font-weight: 600; }"_s
               .arg(QString(bgBase), QString(textPrimary), QString(textSecondary),
                    QString(bgControl), QString(borderLight), QString(bgHover),
                    QString::fromLatin1(accent), QString(textDisabled), QString(bgSurface))
               .arg(QString(border), QString(textPrimary), QString(border), QString(bgPanel),
                    QString(textMuted), QString(bgControl));
}

QString header()
{
    return u"background-color: %1;"_s.arg(QString(bgPanel));
}

QString title()
{
    return u"font-size: 14px; font-weight: bold; color: %1;"_s.arg(QString::fromLatin1(accent));
}

QString footer()
{
    return u"background-color: %1; border-top: 1px solid %2;"_s.arg(QString(bgPanel),
                                                                    QString(border));
}

QString page()
{
    return u"background-color: %1;"_s.arg(QString(bgBase));
}

QString mappingTable()
{
    return u"QTableWidget { background-color: transparent; color: %1; }"
           "QTableWidget::item { padding: 0px; border-bottom: 1px solid %2; }"
           "QHeaderView::section { background-color: transparent; color: %3; border: none; "
           "border-bottom: 1px solid %4; font-weight: bold; padding: 4px; font-size: 11px; }"_s.arg(
               QString(textPrimary), QString(bgSurface), QString::fromLatin1(accent),
               QString(border));
}

QString progressBar()
{
    return u"QProgressBar { background-color: %1; border: 1px solid %2; border-radius: 6px; }"
           "QProgressBar::chunk { background-color: %3; border-radius: 5px; }"_s.arg(
               QString(bgControl), QString(border), QString::fromLatin1(accent));
}

QString log()
{
    return u"font-family: 'Consolas', monospace; font-size: 11px; color: %1; background-color: "
           "%2;"_s.arg(QString(textMuted), QString(bgDeep));
}

QString hintLabel()
{
    return u"color: %1; margin-bottom: 10px;"_s.arg(QString(textMuted));
}

QString mutedLabel()
{
    return u"color: %1;"_s.arg(QString(textMuted));
}

QString doneButton()
{
    return u"QPushButton { background-color: %1; color: white; border: none; padding: 6px 15px; "
           "border-radius: 4px; font-weight: bold; }QPushButton:hover { background-color: %2; }"_s
               .arg(QString::fromLatin1(success), QString::fromLatin1(successLight));
}

} // namespace ImportWizardStyle
