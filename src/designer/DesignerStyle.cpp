#include "DesignerStyle.h"

#include "AppTheme.h"
#include "ButtonStyle.h"

using namespace Qt::StringLiterals;

QString designerTabWidgetStyleSheet()
{
    using namespace AppTheme;
    return u"QTabWidget::pane { border: none; border-top: 1px solid %1; background: %2; }"
           "QTabBar::tab {   background: %3;   color: %4;   padding: 4px 12px;   border: none;   "
           "font-size: 11px;   min-width: 60px;   height: 20px; } "
           "QTabBar::tab:selected { background: %2; color: %5; border-top: 2px solid %6; "
           "font-weight: bold; }"
           "QTabBar::tab:hover { background: %7; }"_s.arg(
               QString(border), QString(bgBase), QString(bgSurface), QString(textMuted),
               QString(textWhite), QString(accent), QString(bgControl));
}

QString designerTabPageStyleSheet()
{
    return u"background-color: %1;"_s.arg(QString(AppTheme::bgBase));
}

QString designerDataTableStyleSheet()
{
    using namespace AppTheme;
    return u"QTableWidget { background-color: %1; color: %2; gridline-color: %3; border: none; "
           "outline: none; }"
           "QHeaderView::section { background-color: %4; color: %5; padding: 4px; border: none; "
           "border-right: 1px solid %3; border-bottom: 1px solid %3; }"
           "QTableWidget::item { padding: 4px; border: none; outline: none; }"
           "QTableWidget::item:focus { border: none; outline: none; }"
           "QTableWidget::item:selected { background-color: %6; color: %7; }"
           "QLineEdit { background: %1; color: %2; border: none; margin: 0; padding: 0; }"
           "QComboBox { background: %1; color: %2; border: none; margin: 0; padding: 0; }"_s.arg(
               QString(bgBase), QString(textPrimary), QString(border), QString(bgPanel),
               QString(textSecondary), QString(selectionBg), QString(selectionText));
}

QString designerTopBarStyleSheet()
{
    return u"QWidget { background-color: %1; border-bottom: 1px solid %2; }"_s.arg(
        QString(AppTheme::bgSurface), QString(AppTheme::border));
}

QString designerToolButtonStyleSheet()
{
    using namespace AppTheme;
    return buttonStyleSheet({.selector = u"QToolButton"_s,
                             .normal = {.color = textPrimary,
                                        .border = u"none"_s,
                                        .padding = u"4px 8px"_s,
                                        .radius = 4,
                                        .fontSize = 12},
                             .hover = {.background = bgHover, .color = textWhite},
                             .pressed = {.background = accent, .color = textWhite}});
}

QString designerSeparatorStyleSheet()
{
    return u"background-color: %1; margin-top: 8px; margin-bottom: 8px;"_s.arg(
        QString(AppTheme::borderLight));
}

QString designerSplitterStyleSheet()
{
    return u"QSplitter::handle { background: %1; }"_s.arg(QString(AppTheme::border));
}

QString designerCommentTextAreaStyle()
{
    using namespace AppTheme;
    return u"QPlainTextEdit { background: %1; border: 1px solid %3; border-radius: 4px; "
           "padding: 8px; color: %2; font-size: 12px; selection-background-color: %4; "
           "selection-color: %5; }"_s.arg(QString(bgBase), QString(textPrimary), QString(border),
                                          QString(selectionBg), QString(selectionText));
}

QString designerPrimaryButtonStyle()
{
    using namespace AppTheme;
    return buttonStyleSheet({.normal = {.background = accent,
                                        .color = textWhite,
                                        .border = u"none"_s,
                                        .padding = u"4px 16px"_s,
                                        .radius = 4,
                                        .fontSize = 12},
                             .hover = {.background = accentHover},
                             .pressed = {.background = accentPress},
                             .disabled = {.background = bgControl, .color = textDisabled}});
}

QString designerOptionsFormLabelStyle()
{
    return u"QLabel { color: %1; min-width: 140px; }"_s.arg(QString(AppTheme::textPrimary));
}

QString designerOptionComboStyle()
{
    return AppTheme::comboStyleSheet(true) +
           "QComboBox { border-radius: 4px; } QComboBox QListView { border-radius: 4px; } "
           "QComboBox QAbstractItemView { border-radius: 4px; } "_L1;
}

QString designerOptionLineEditStyle()
{
    using namespace AppTheme;
    return u"QLineEdit { background: %1; border: 1px solid %3; border-radius: 4px; "
           "padding: 2px 6px; color: %2; selection-background-color: %4; "
           "selection-color: %5; }"_s.arg(QString(bgBase), QString(textPrimary), QString(border),
                                          QString(selectionBg), QString(selectionText));
}

QString designerSqlEditorStyleSheet()
{
    return u"QPlainTextEdit { background-color: %1; color: %2; font-family: 'Consolas', "
           "'Courier New', monospace; font-size: 13px; border: none; }"_s.arg(
               QString(AppTheme::bgBase), QString(AppTheme::textPrimary));
}

QIcon designerToolbarIcon(const QString &iconFile, int size)
{
    const QString path = ":/icons/"_L1 + iconFile;
    if (iconFile == "save.svg"_L1 || iconFile == "key.svg"_L1)
        return AppTheme::coloredIcon(path, size);
    return AppTheme::themedIcon(path, size);
}
