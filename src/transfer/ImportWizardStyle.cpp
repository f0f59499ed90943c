#include "ImportWizardStyle.h"

#include "AppTheme.h"
#include "ButtonStyle.h"

using namespace Qt::StringLiterals;
using namespace AppTheme;

namespace ImportWizardStyle {

QString dialog()
{
    const QString panels =
        u"QDialog { background-color: %1; color: %2; }"
        "QLabel { color: %3; font-size: 13px; }"
        "QLineEdit, QTableWidget, QTextEdit { background-color: %6; color: %8; border: 1px "
        "solid %9; border-radius: 4px; padding: 4px; }"
        "QHeaderView::section { background-color: %4; color: %3; border: 1px solid %9; "
        "padding: 4px; }"
        "QListWidget { background-color: %10; border: none; border-right: 1px solid %7; "
        "outline: none; }"
        "QListWidget::item { padding: 8px 10px; color: %11; border-left: 3px solid "
        "transparent; font-size: 12px; }"
        "QListWidget::item:hover { background-color: %6; color: %8; }"
        "QListWidget::item:selected { background-color: %12; color: %8; border-left: 3px "
        "solid %5; font-weight: 600; }"_s
            .arg(QString(bgBase), QString(textPrimary), QString(textSecondary), QString(bgControl),
                 QString::fromLatin1(accent), QString(bgSurface), QString(border),
                 QString(textPrimary), QString(border))
            .arg(QString(bgPanel), QString(textMuted), QString(bgControl));
    return panels +
           buttonStyleSheet(
               {.normal = {.background = bgControl,
                           .color = textPrimary,
                           .border = solidBorder(borderLight),
                           .padding = u"6px 15px"_s,
                           .radius = 4,
                           .bold = true},
                .hover = {.background = bgHover, .border = solidBorder(borderLight)},
                .focus = {.border = solidBorder(borderLight), .more = u"outline: none;"_s},
                .pressed = {.background = accent, .border = solidBorder(accent)},
                .disabled = {
                    .background = bgSurface, .color = textDisabled, .borderColor = border}});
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
    return buttonStyleSheet({.normal = {.background = QString::fromLatin1(success),
                                        .color = u"white"_s,
                                        .border = u"none"_s,
                                        .padding = u"6px 15px"_s,
                                        .radius = 4,
                                        .bold = true},
                             .hover = {.background = QString::fromLatin1(successLight)}});
}

} // namespace ImportWizardStyle
