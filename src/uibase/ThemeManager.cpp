/*
 * Keeps the light or dark choice, stores it in QSettings, passes it to AppTheme, and builds the
 * application's palette and style sheet from AppTheme's current colours. loadFromSettings has to
 * run before applyToApp, so the colours read match the saved choice. setIsDark updates AppTheme,
 * saves and emits themeChanged, and windows subscribe to that signal through bindThemeReload. The
 * sheet is assembled in one StyleRules by several helpers in a fixed order, which decides between
 * equally specific rules matching one widget. setIsDark itself does not reapply the palette or
 * sheet to the application.
 */
#include "ThemeManager.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "StyleRules.h"

#include <QApplication>
#include <QPalette>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

// When this key is absent, loadFromSettings falls back to dark.
const char *const darkModeKey = "ui/darkMode";

QSettings themeSettings()
{
    // A new QSettings on each call; every read and write opens the same store.
    return QSettings(QStringLiteral("VadrelTeam"), QStringLiteral("Vadrel"));
}

QPalette applicationPalette()
{
    using namespace AppTheme;
    // Starts from a default palette and overrides the roles below, so it must be built after
    // AppTheme::setDark for the colours to match the theme.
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
    // Disabled text roles use the same fixed dark grey in both themes.
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::darkGray);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::darkGray);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::darkGray);
    return palette;
}

// The scroll bars: thin, without arrows, a rounded handle.
void addScrollBarRules(StyleRules &sheet)
{
    using namespace AppTheme;
    const auto bp = QLatin1StringView("background");
    // Each rule takes its themed colour first, then its fixed sizes as raw text.
    sheet.rule(u"QScrollBar:vertical"_s).set(bp, bgBase).setText(u"width: 12px; margin: 0px;"_s);
    sheet.rule(u"QScrollBar::handle:vertical"_s)
        .set(bp, border)
        .setText(u"min-height: 20px; border-radius: 4px; margin: 2px;"_s);
    sheet.rule(u"QScrollBar::handle:vertical:hover"_s).set(bp, borderLight);
    // Zero-height add-line and sub-line remove the arrow buttons; the comma list counts as one
    // rule.
    sheet.rule(u"QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"_s)
        .setText(u"height: 0px;"_s);
    sheet.rule(u"QScrollBar:horizontal"_s).set(bp, bgBase).setText(u"height: 12px; margin: 0px;"_s);
    sheet.rule(u"QScrollBar::handle:horizontal"_s)
        .set(bp, border)
        .setText(u"min-width: 20px; border-radius: 4px; margin: 2px;"_s);
    sheet.rule(u"QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal"_s)
        .setText(u"width: 0px;"_s);
}

// The combo boxes of every window; the pickers of the pages restyle theirs.
void addComboBoxRules(StyleRules &sheet)
{
    using namespace AppTheme;
    const auto bg = QLatin1StringView("background-color");
    const auto fg = QLatin1StringView("color");
    // Padding only on the left; the drop-down area and its arrow get rules of their own below.
    sheet.rule(u"QComboBox"_s)
        .set(bg, bgControl)
        .set(fg, textPrimary)
        .set(QLatin1StringView("border"), solidBorder(borderLight))
        .setText(u"padding: 1px 0px 1px 3px;"_s);
    sheet.rule(u"QComboBox::drop-down"_s).setText(u"border: 0px;"_s);
    sheet.rule(u"QComboBox::down-arrow"_s)
        .setText(u"image: url(:/icons/down_arrow.png); width: 12px; height: 12px; "
                 "margin-right: 5px;"_s);
    sheet.rule(u"QComboBox QAbstractItemView"_s)
        .set(bg, bgControl)
        .set(fg, textPrimary)
        .set(QLatin1StringView("border"), solidBorder(bgHover))
        .set(QLatin1StringView("selection-background-color"), selectionBg)
        .setText(u"outline: none;"_s);
    sheet.rule(u"QComboBox QAbstractItemView::item"_s)
        .setText(u"min-height: 24px; padding: 2px 10px;"_s);
    // Selected and hovered items get the same colours through two rules appended after the base
    // item rule, so they win over it.
    for (const QString &state : {u":selected"_s, u":hover"_s})
        sheet.rule(u"QComboBox QAbstractItemView::item"_s + state)
            .set(bg, selectionBg)
            .set(fg, selectionText);
}

// The tab strips of every window; the main window's and the pages' restyle theirs.
void addTabRules(StyleRules &sheet)
{
    using namespace AppTheme;
    const auto bg = QLatin1StringView("background-color");
    const auto fg = QLatin1StringView("color");
    sheet.rule(u"QTabWidget::pane"_s)
        .set(QLatin1StringView("border"), solidBorder(border))
        .set(bg, bgBase);
    // set and setText interleave, so the declarations keep this order: the border first, then
    // border-bottom: none overriding its bottom side.
    sheet.rule(u"QTabBar::tab"_s)
        .set(bg, bgSurface)
        .set(fg, textMuted)
        .setText(u"padding: 4px 12px;"_s)
        .set(QLatin1StringView("border"), solidBorder(border))
        .setText(u"border-bottom: none; min-width: 80px;"_s);
    // The selected tab's own border-bottom replaces the none of the base rule and draws an accent
    // underline.
    sheet.rule(u"QTabBar::tab:selected"_s)
        .set(bg, bgBase)
        .set(fg, textPrimary)
        .set(QLatin1StringView("border-bottom"), u"2px solid "_s + accent);
    // Equal in specificity to the :selected rule but later, so a hovered selected tab takes the
    // control colour.
    sheet.rule(u"QTabBar::tab:hover"_s).set(bg, bgControl);
    sheet.rule(u"QTabBar::close-button"_s)
        .setText(u"image: url(:/icons/close.png); subcontrol-position: right; margin: 2px;"_s);
    sheet.rule(u"QTabBar::close-button:hover"_s)
        .set(QLatin1StringView("background"), borderLight)
        .setText(u"border-radius: 2px;"_s);
}

// Table widgets and tree views: the base colour, a panel-coloured alternate row, accent
// selection.
void addItemViewRules(StyleRules &sheet)
{
    using namespace AppTheme;
    const auto bg = QLatin1StringView("background-color");
    const auto fg = QLatin1StringView("color");
    // Both views get the same rules except the grid line colour, which only QTableWidget receives.
    for (const QString &view : {u"QTableWidget"_s, u"QTreeView"_s}) {
        sheet.rule(view)
            .set(bg, bgBase)
            .set(QLatin1StringView("alternate-background-color"), bgPanel)
            .set(fg, textPrimary)
            .set(QLatin1StringView("border"), solidBorder(border));
        // Adds to the rule just started for this view, since set always writes to the last rule.
        if (view == u"QTableWidget")
            sheet.set(QLatin1StringView("gridline-color"), border);
        // The item rules follow the view's own rule, selected after plain.
        sheet.rule(view + u"::item").setText(u"padding: 4px;"_s);
        sheet.rule(view + u"::item:selected").set(bg, accent).set(fg, textWhite);
    }
}

// The buttons of message boxes and, with rounded corners, of every other window.
void addApplicationButtonRules(StyleRules &sheet)
{
    using namespace AppTheme;
    // plain has square corners; rounded copies it and adds a radius of 4.
    const ButtonLook plain = {.background = bgControl,
                              .color = textPrimary,
                              .border = solidBorder(borderLight),
                              .padding = u"4px 12px"_s,
                              .minWidth = 60};
    ButtonLook rounded = plain;
    rounded.radius = 4;
    // Message box buttons get the plain look with a hover colour only.
    addButtonRules(sheet, {.selector = u"QMessageBox QPushButton"_s,
                           .normal = plain,
                           .hover = {.background = bgHover}});
    // The rounded look adds a pressed state in the accent colour.
    addButtonRules(sheet, {.normal = rounded,
                           .hover = {.background = bgHover},
                           .pressed = {.background = accent, .borderColor = accent}});
}

// The call order fixes the order of the rules in the sheet; a later rule wins only over an equally
// specific one.
QString applicationStyleSheet()
{
    using namespace AppTheme;
    const auto bg = QLatin1StringView("background-color");
    const auto fg = QLatin1StringView("color");
    const auto frame = QLatin1StringView("border");
    StyleRules sheet;
    sheet.rule(u"QMainWindow"_s).set(bg, bgBase);
    sheet.rule(u"QDialog"_s).set(bg, bgPanel).set(fg, textPrimary);
    sheet.rule(u"QSplitter::handle"_s).set(bg, border);
    addScrollBarRules(sheet);
    sheet.rule(u"QToolTip"_s)
        .set(fg, textWhite)
        .set(bg, bgSurface)
        .set(frame, solidBorder(borderLight));
    sheet.rule(u"QHeaderView::section"_s)
        .set(bg, bgSurface)
        .set(fg, textMuted)
        .set(frame, solidBorder(border))
        .setText(u"padding: 4px;"_s);
    sheet.rule(u"QMenu"_s).set(bg, bgPanel).set(fg, textPrimary).set(frame, solidBorder(border));
    sheet.rule(u"QMenu::item:selected"_s).set(bg, accent);
    sheet.rule(u"QMessageBox"_s).set(bg, bgPanel);
    sheet.rule(u"QMessageBox QLabel"_s).set(fg, textPrimary);
    // The status bar has only a top border line.
    sheet.rule(u"QStatusBar"_s)
        .set(bg, bgBase)
        .set(fg, textMuted)
        .set(QLatin1StringView("border-top"), solidBorder(border));
    // Removes the frame drawn around each status bar item.
    sheet.rule(u"QStatusBar::item"_s).setText(u"border: none;"_s);
    addComboBoxRules(sheet);
    for (const QString &editor : {u"QLineEdit"_s, u"QTextEdit"_s})
        sheet.rule(editor)
            .set(bg, bgControl)
            .set(fg, textPrimary)
            .set(frame, solidBorder(borderLight))
            .setText(u"padding: 1px 3px;"_s);
    addTabRules(sheet);
    addItemViewRules(sheet);
    // The top margin leaves room for the title, which subcontrol-origin: margin places inside that
    // margin.
    sheet.rule(u"QGroupBox"_s)
        .set(bg, bgPanel)
        .set(frame, solidBorder(border))
        .setText(u"margin-top: 10px;"_s);
    sheet.rule(u"QGroupBox::title"_s)
        .setText(u"subcontrol-origin: margin; subcontrol-position: top left; padding: 0 3px;"_s)
        .set(bg, bgPanel)
        .set(fg, textPrimary);
    sheet.rule(u"QCheckBox"_s).set(fg, textPrimary);
    sheet.rule(u"QRadioButton"_s).set(fg, textPrimary);
    sheet.rule(u"QMenuBar"_s).set(bg, bgSurface).set(fg, textMuted);
    // Menu bar items stay transparent until selected.
    sheet.rule(u"QMenuBar::item"_s).setText(u"padding: 4px 10px; background: transparent;"_s);
    sheet.rule(u"QMenuBar::item:selected"_s)
        .set(QLatin1StringView("background"), accent)
        .set(fg, textWhite);
    addApplicationButtonRules(sheet);
    return sheet.text();
}

} // namespace

ThemeManager::ThemeManager(QObject *parent)
    : QObject(parent)
{}

ThemeManager *ThemeManager::instance()
{
    // Created on the first call and kept until the program exits, so it has no parent.
    static ThemeManager manager;
    return &manager;
}

bool ThemeManager::isDark() const
{
    return m_isDark;
}

void ThemeManager::setIsDark(bool dark)
{
    // An unchanged value does nothing: no save and no signal.
    if (dark == m_isDark)
        return;
    m_isDark = dark;
    // The flag changes before the signal, so every receiver already reads the new colours.
    AppTheme::setDark(dark);
    // Saved on every change, so the choice survives a restart without a separate save.
    saveToSettings();
    emit themeChanged(dark);
}

void ThemeManager::toggle()
{
    setIsDark(!isDark());
}

void ThemeManager::loadFromSettings()
{
    // Dark when nothing is saved. Emits nothing, so it has to run before windows and the
    // application style read the colours.
    m_isDark = themeSettings().value(QLatin1String(darkModeKey), true).toBool();
    AppTheme::setDark(m_isDark);
}

void ThemeManager::saveToSettings()
{
    themeSettings().setValue(QLatin1String(darkModeKey), m_isDark);
}

void ThemeManager::bindThemeReload(QObject *context, const std::function<void()> &reload)
{
    // Qt drops the connection when context is destroyed, so reload never runs for a deleted owner;
    // the bool is ignored and reload reads the colours from AppTheme.
    connect(instance(), &ThemeManager::themeChanged, context, [reload](bool) { reload(); });
}

void ThemeManager::applyToApp(QApplication *app)
{
    // Both are built from AppTheme as it stands now; a later theme change needs another call.
    app->setPalette(applicationPalette());
    app->setStyleSheet(applicationStyleSheet());
}
