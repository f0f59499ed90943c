#include "QueryWidgetStyle.h"

#include "AppTheme.h"
#include "ButtonStyle.h"

using namespace AppTheme;

namespace {

QString c(const char *fixedColour)
{
    return QString::fromLatin1(fixedColour);
}

// The run and explain buttons: bold coloured text on a control-coloured button.
QString actionButton(const char *textColour, const QString &more)
{
    return buttonStyleSheet({.selector = QStringLiteral("QToolButton"),
                             .normal = {.background = bgControl,
                                        .color = c(textColour),
                                        .border = solidBorder(bgControl),
                                        .padding = QStringLiteral("0px 10px"),
                                        .radius = 3,
                                        .fontSize = 11,
                                        .bold = true,
                                        .more = more},
                             .hover = {.background = bgHover, .borderColor = borderLight}});
}

// The stop button: filled with `colour`; a button that can be pressed lights up under the mouse.
QString stopButton(const QString &colour, const QString &padding, bool lightsUp)
{
    ButtonStyle style = {
        .selector = QStringLiteral("QToolButton"),
        .normal = {
            .background = colour, .border = solidBorder(colour), .padding = padding, .radius = 3}};
    if (lightsUp) {
        style.hover = {.background = bgHover, .borderColor = borderLight};
        style.hoverOnlyWhenEnabled = true;
        style.disabled = {.more = QStringLiteral("opacity: 0.4;")};
    }
    return buttonStyleSheet(style);
}

} // namespace

namespace QueryWidgetStyle {

QString tab()
{
    return QStringLiteral("background-color: %1;").arg(QString(bgBase));
}

QString topBar()
{
    return QStringLiteral("background-color: %1; border-bottom: 1px solid %2;")
        .arg(QString(bgSurface), QString(border));
}

QString picker()
{
    return QStringLiteral(
               "QComboBox { background-color: %1; border: 1px solid %2; border-radius: 3px; "
               "color: %3; padding-left: 10px; }"
               "QComboBox:hover { border-color: %4; background-color: %5; }"
               "QComboBox::drop-down { border: none; width: 22px; }"
               "QComboBox::down-arrow { image: url(:/icons/chevron_down.svg); width: 10px; "
               "height: 10px; }"
               "QComboBox QAbstractItemView { background: %6; border: 1px solid %7; "
               "selection-background-color: %8; color: %3; outline: none; }")
        .arg(QString(bgControl), QString(border), QString(textPrimary), QString(borderLight),
             QString(bgHover), QString(bgPanel), QString(borderLight), c(accent));
}

QString runButton()
{
    return actionButton(runGreen, QString());
}

QString explainButton()
{
    return actionButton(explainCyan, QStringLiteral("margin-left: 5px;"));
}

QString stopIdle()
{
    return stopButton(bgControl, QStringLiteral("0px 6px"), true);
}

QString stopRunning()
{
    return stopButton(c(danger), QStringLiteral("4px 6px"), false);
}

QString stopFinished()
{
    return stopButton(bgControl, QStringLiteral("4px 6px"), true);
}

QString resultTabs()
{
    return QStringLiteral("QTabWidget::pane { border-top: 1px solid %1; background-color: %2; }"
                          "QTabBar::tab { height: 26px; padding: 0 12px; font-size: 11px; "
                          "color: %3; background: %4; border: none; border-right: 1px solid %2; }"
                          "QTabBar::tab:selected { background: %2; color: %5; "
                          "border-top: 2px solid %6; }"
                          "QTabBar::tab:hover:!selected { background: %7; }")
        .arg(QString(border), QString(bgBase), QString(textMuted), QString(bgPanel),
             QString(textSecondary), c(accent), QString(bgSurface));
}

QString resultView()
{
    return QStringLiteral("QTableView { background-color: %1; color: %2; gridline-color: %3; "
                          "border: none; selection-background-color: %4; selection-color: %5; }"
                          "QHeaderView::section { background-color: %6; color: %7; padding: 4px; "
                          "border: none; }"
                          "QCornerButton::section { background-color: %6; border: none; }")
        .arg(QString(bgSurface), QString(textPrimary), QString(border), c(accent),
             QString(textWhite), QString(bgControl), QString(textMuted));
}

QString messageTree()
{
    return QStringLiteral("QTreeWidget { background: %1; border: none; color: %2; "
                          "font-family: Consolas, monospace; font-size: 12px; }"
                          "QHeaderView::section { background: %3; color: %4; border: none; "
                          "padding: 4px; }"
                          "QTreeWidget::item { padding: 4px; border-bottom: 1px solid %5; }"
                          "QTreeWidget::item:selected { background: %6; color: white; }")
        .arg(QString(bgBase), QString(textSecondary), QString(bgPanel), QString(textMuted),
             QString(bgSurface), c(accent));
}

QString summaryPage()
{
    return QStringLiteral("background-color: %1;").arg(QString(bgBase));
}

QString summaryKey()
{
    return QStringLiteral("color: %1; font-size: 11px;").arg(QString(textMuted));
}

QString summaryValue()
{
    return QStringLiteral("color: %1; font-weight: bold; font-size: 11px;")
        .arg(QString(textSecondary));
}

QString summaryTree()
{
    return QStringLiteral("QTreeWidget { background: %1; border: 1px solid %2; color: %3; "
                          "font-family: Consolas, monospace; font-size: 12px; }"
                          "QHeaderView::section { background: %4; color: %5; border: none; "
                          "padding: 4px; }"
                          "QTreeWidget::item { padding: 4px; border-bottom: 1px solid %6; }")
        .arg(QString(bgBase), QString(border), QString(textSecondary), QString(bgPanel),
             QString(textMuted), QString(bgSurface));
}

QString pagingBar()
{
    return QStringLiteral("background-color: %1; border-top: 1px solid %2;")
        .arg(QString(bgPanel), QString(border));
}

QString exportButton()
{
    return buttonStyleSheet({.selector = QStringLiteral("QToolButton"),
                             .normal = {.background = QStringLiteral("transparent"),
                                        .color = textSecondary,
                                        .border = QStringLiteral("none"),
                                        .padding = QStringLiteral("2px 6px"),
                                        .radius = 2,
                                        .fontSize = 11},
                             .hover = {.background = bgHover, .color = textWhite}});
}

QString timeLabel()
{
    return QStringLiteral("color: %1; font-size: 11px; margin-left: 10px;").arg(QString(textMuted));
}

QString pageButton()
{
    return buttonStyleSheet({.selector = QStringLiteral("QToolButton"),
                             .normal = {.background = QStringLiteral("transparent"),
                                        .border = QStringLiteral("none"),
                                        .padding = QStringLiteral("2px"),
                                        .radius = 2},
                             .hover = {.background = bgHover},
                             .disabled = {.more = QStringLiteral("opacity: 0.5;")}});
}

QString pageLabel()
{
    return QStringLiteral("color: %1; margin: 0 8px; font-size: 11px;").arg(QString(textMuted));
}

QString limitLabel()
{
    return QStringLiteral("color: %1; margin-left: 8px; font-size: 11px;").arg(QString(textMuted));
}

QString limitCombo()
{
    return QStringLiteral("QComboBox { background: transparent; color: %1; border: none; "
                          "padding: 2px; font-size: 11px; }"
                          "QComboBox:hover { color: %2; background: %3; border-radius: 2px; }"
                          "QComboBox::drop-down { border: none; width: 14px; }"
                          "QComboBox::down-arrow { image: url(:/icons/chevron_down.svg); "
                          "width: 8px; height: 8px; }"
                          "QComboBox QAbstractItemView { background: %4; border: 1px solid %5; "
                          "selection-background-color: %6; outline: none; }")
        .arg(QString(textSecondary), QString(textWhite), QString(bgHover), QString(bgPanel),
             QString(borderLight), QString(accentMuted));
}

} // namespace QueryWidgetStyle
