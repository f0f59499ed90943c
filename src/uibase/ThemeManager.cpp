#include "ThemeManager.h"

#include "AppTheme.h"
#include "ButtonStyle.h"

#include <QApplication>
#include <QPalette>
#include <QSettings>

namespace {

const char *const darkModeKey = "ui/darkMode";

QSettings themeSettings()
{
    return QSettings(QStringLiteral("VadrelTeam"), QStringLiteral("Vadrel"));
}

QPalette applicationPalette()
{
    using namespace AppTheme;
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(bgPanel));
    palette.setColor(QPalette::WindowText, QColor(textPrimary));
    palette.setColor(QPalette::Base, QColor(bgBase));
    palette.setColor(QPalette::AlternateBase, QColor(bgPanel));
    palette.setColor(QPalette::ToolTipBase, QColor(bgSurface));
    palette.setColor(QPalette::ToolTipText, QColor(textPrimary));
    palette.setColor(QPalette::Text, QColor(textPrimary));
    palette.setColor(QPalette::Button, QColor(bgPanel));
    palette.setColor(QPalette::ButtonText, QColor(textPrimary));
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, QColor(accent));
    palette.setColor(QPalette::Highlight, QColor(accent));
    palette.setColor(QPalette::HighlightedText, QColor(textWhite));
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::darkGray);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::darkGray);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::darkGray);
    return palette;
}

// The buttons of message boxes and, with rounded corners, of every other window.
QString applicationButtonStyleSheet()
{
    using namespace AppTheme;
    const ButtonLook plain = {.background = bgControl,
                              .color = textPrimary,
                              .border = solidBorder(borderLight),
                              .padding = QStringLiteral("4px 12px"),
                              .minWidth = 60};
    ButtonLook rounded = plain;
    rounded.radius = 4;
    return buttonStyleSheet({.selector = QStringLiteral("QMessageBox QPushButton"),
                             .normal = plain,
                             .hover = {.background = bgHover}}) +
           u' ' +
           buttonStyleSheet({.normal = rounded,
                             .hover = {.background = bgHover},
                             .pressed = {.background = accent, .borderColor = accent}});
}

QString applicationStyleSheet()
{
    using namespace AppTheme;
    return QStringLiteral(
               "QMainWindow { background-color: %1; } "
               "QDialog { background-color: %2; color: %3; } "
               "QSplitter::handle { background-color: %4; } "
               "QScrollBar:vertical { background: %1; width: 12px; margin: 0px; } "
               "QScrollBar::handle:vertical { background: %4; min-height: 20px; "
               "border-radius: 4px; margin: 2px; } "
               "QScrollBar::handle:vertical:hover { background: %5; } "
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; } "
               "QScrollBar:horizontal { background: %1; height: 12px; margin: 0px; } "
               "QScrollBar::handle:horizontal { background: %4; min-width: 20px; "
               "border-radius: 4px; margin: 2px; } "
               "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; } "
               "QToolTip { color: %6; background-color: %7; border: 1px solid %8; } "
               "QHeaderView::section { background-color: %9; color: %10; "
               "border: 1px solid %4; padding: 4px; } "
               "QMenu { background-color: %2; color: %3; border: 1px solid %4; } "
               "QMenu::item:selected { background-color: %11; } "
               "QMessageBox { background-color: %2; } "
               "QMessageBox QLabel { color: %3; } "
               "QStatusBar { background-color: %1; color: %14; border-top: 1px solid %4; } "
               "QStatusBar::item { border: none; } "
               "QComboBox { background-color: %12; color: %3; border: 1px solid %5; "
               "padding: 1px 0px 1px 3px; } "
               "QComboBox::drop-down { border: 0px; } "
               "QComboBox::down-arrow { image: url(:/icons/down_arrow.png); width: 12px; "
               "height: 12px; margin-right: 5px; } "
               "QComboBox QAbstractItemView { background-color: %12; color: %3; "
               "border: 1px solid %15; selection-background-color: %16; outline: none; } "
               "QComboBox QAbstractItemView::item { min-height: 24px; padding: 2px 10px; } "
               "QComboBox QAbstractItemView::item:selected { background-color: %16; color: %17; } "
               "QComboBox QAbstractItemView::item:hover { background-color: %16; color: %17; } "
               "QLineEdit { background-color: %12; color: %3; border: 1px solid %5; "
               "padding: 1px 3px; } "
               "QTextEdit { background-color: %12; color: %3; border: 1px solid %5; "
               "padding: 1px 3px; } "
               "QTabWidget::pane { border: 1px solid %4; background-color: %1; } "
               "QTabBar::tab { background-color: %7; color: %14; padding: 4px 12px; "
               "border: 1px solid %4; border-bottom: none; min-width: 80px; } "
               "QTabBar::tab:selected { background-color: %1; color: %3; "
               "border-bottom: 2px solid %11; } "
               "QTabBar::tab:hover { background-color: %12; } "
               "QTabBar::close-button { image: url(:/icons/close.png); "
               "subcontrol-position: right; margin: 2px; } "
               "QTabBar::close-button:hover { background: %5; border-radius: 2px; } "
               "QTableWidget { background-color: %1; alternate-background-color: %2; color: %3; "
               "border: 1px solid %4; gridline-color: %4; } "
               "QTableWidget::item { padding: 4px; } "
               "QTableWidget::item:selected { background-color: %11; color: %6; } "
               "QTreeView { background-color: %1; alternate-background-color: %2; color: %3; "
               "border: 1px solid %4; } "
               "QTreeView::item { padding: 4px; } "
               "QTreeView::item:selected { background-color: %11; color: %6; } "
               "QGroupBox { background-color: %2; border: 1px solid %4; margin-top: 10px; } "
               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; "
               "padding: 0 3px; background-color: %2; color: %3; } "
               "QCheckBox { color: %3; } "
               "QRadioButton { color: %3; } "
               "QMenuBar { background-color: %7; color: %10; } "
               "QMenuBar::item { padding: 4px 10px; background: transparent; } "
               "QMenuBar::item:selected { background: %11; color: %6; }")
        .arg(QString(bgBase))
        .arg(QString(bgPanel))
        .arg(QString(textPrimary))
        .arg(QString(border))
        .arg(QString(borderLight))
        .arg(QString(textWhite))
        .arg(QString(bgSurface))
        .arg(QString(borderLight))
        .arg(QString(bgSurface))
        .arg(QString(textMuted))
        .arg(QString::fromLatin1(accent))
        .arg(QString(bgControl))
        .arg(QString(textMuted))
        .arg(QString(bgHover))
        .arg(QString(selectionBg))
        .arg(QString(selectionText));
}

} // namespace

ThemeManager::ThemeManager(QObject *parent)
    : QObject(parent)
{}

ThemeManager *ThemeManager::instance()
{
    static ThemeManager manager;
    return &manager;
}

bool ThemeManager::isDark() const
{
    return m_isDark;
}

void ThemeManager::setIsDark(bool dark)
{
    if (dark == m_isDark)
        return;
    m_isDark = dark;
    // The flag changes before the signal, so every receiver already reads the new colours.
    AppTheme::setDark(dark);
    saveToSettings();
    emit themeChanged(dark);
}

void ThemeManager::toggle()
{
    setIsDark(!isDark());
}

void ThemeManager::loadFromSettings()
{
    m_isDark = themeSettings().value(QLatin1String(darkModeKey), true).toBool();
    AppTheme::setDark(m_isDark);
}

void ThemeManager::saveToSettings()
{
    themeSettings().setValue(QLatin1String(darkModeKey), m_isDark);
}

void ThemeManager::bindThemeReload(QObject *context, const std::function<void()> &reload)
{
    connect(instance(), &ThemeManager::themeChanged, context, [reload](bool) { reload(); });
}

void ThemeManager::applyToApp(QApplication *app)
{
    app->setPalette(applicationPalette());
    app->setStyleSheet(applicationStyleSheet() + u' ' + applicationButtonStyleSheet());
}
