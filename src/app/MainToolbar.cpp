/*
 * Builds the main window's toolbar and its two drop-down menus, and turns each chosen command into
 * one of MainToolbar's signals. The constructor adds the actions and menu buttons in the order
 * they are shown. The theme entry of the Settings menu is wired both ways with ThemeManager: a
 * click calls toggle, and themeChanged rewrites the entry's text, icon and check. addStyleRules
 * supplies the sheet rules, which find the bar and the menus by their object names. The menus get
 * rounded corners from a mask that is set one event-loop turn after each aboutToShow and removed
 * on aboutToHide.
 */
#include "MainToolbar.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "StyleRules.h"
#include "ThemeManager.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Used both for the mask's corners and for the menus' border-radius in addStyleRules, so the cut
// outline follows the border that the sheet draws.
constexpr int menuCornerRadius = 6;

// Cuts the visible menu to a rounded rectangle of its current size.
void applyRoundedMenuMask(QMenu *menu)
{
    // This runs from a zero-delay timer after aboutToShow, so the menu may already be closed by
    // then; only a menu that is showing is cut.
    if (!menu || !menu->isVisible())
        return;
    // Brings the size up to date with the menu's actions, so the outline taken from rect() matches
    // the menu as it is shown.
    menu->adjustSize();
    QPainterPath path;
    path.addRoundedRect(QRectF(menu->rect()), menuCornerRadius, menuCornerRadius, Qt::AbsoluteSize);
    // toFillPolygon flattens the rounded corners into straight segments, and toPolygon rounds the
    // points to whole pixels for QRegion.
    const QPolygon outline = path.toFillPolygon(QTransform()).toPolygon();
    menu->setMask(QRegion(outline, Qt::OddEvenFill));
}

// InstantPopup opens the menu on a press anywhere on the button, not only on an arrow. The button
// has no parent until addWidget puts it in the toolbar, and the menu stays owned by the window.
QToolButton *menuButton(const QString &text, const QIcon &icon, QMenu *menu)
{
    auto *button = new QToolButton;
    button->setText(text);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    return button;
}

} // namespace

MainToolbar::MainToolbar(QMainWindow *window)
    : QObject(window)
{
    m_toolBar = window->addToolBar(QStringLiteral("Main"));
    // The object name is the selector that addStyleRules uses for the bar and its buttons.
    m_toolBar->setObjectName(QStringLiteral("mainToolbar"));
    m_toolBar->setMovable(false);
    // The bar offers no menu on a right-click, and the event is not passed on to the window, whose
    // own context menu would otherwise list the toolbar.
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolBar->setIconSize(QSize(18, 18));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The colourful command icons look the same in both themes; only the Settings entries are
    // drawn in the theme's text colour.
    QAction *newConnection = m_toolBar->addAction(
        QIcon(QStringLiteral(":/icons/new_connection.svg")), QStringLiteral("New Connection"));
    connect(newConnection, &QAction::triggered, this, &MainToolbar::newConnectionRequested);

    m_connectionMenu = createConnectionMenu(window);
    QToolButton *connectionButton =
        menuButton(QStringLiteral("Connection"),
                   QIcon(QStringLiteral(":/icons/connection_default.svg")), m_connectionMenu);
    connectionButton->setObjectName(QStringLiteral("connectionButton"));
    m_toolBar->addWidget(connectionButton);

    QAction *newQuery = m_toolBar->addAction(QIcon(QStringLiteral(":/icons/new_query.svg")),
                                             QStringLiteral("New Query"));
    connect(newQuery, &QAction::triggered, this, &MainToolbar::newQueryRequested);
    QAction *backup =
        m_toolBar->addAction(QIcon(QStringLiteral(":/icons/dump.svg")), QStringLiteral("Backup"));
    connect(backup, &QAction::triggered, this, &MainToolbar::backupRequested);
    QAction *function = m_toolBar->addAction(QIcon(QStringLiteral(":/icons/query.svg")),
                                             QStringLiteral("Function"));
    connect(function, &QAction::triggered, this, &MainToolbar::functionRequested);
    m_toolBar->addSeparator();

    // createSettingsMenu also sets m_themeAction and m_aboutAction, which reloadTheme needs, so it
    // must run before the first theme switch.
    m_settingsMenu = createSettingsMenu(window);
    m_settingsButton = menuButton(QStringLiteral("Settings"),
                                  AppTheme::themedIcon(QStringLiteral(":/icons/settings.svg"), 18),
                                  m_settingsMenu);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_toolBar->addWidget(m_settingsButton);
    // The toolbar takes its item spacing and padding from the style sheet only when it is
    // restyled after being polished; under the application's style sheet the window's sheet,
    // set after this, would otherwise leave the first layout without them.
    m_toolBar->ensurePolished();
}

QMenu *MainToolbar::createConnectionMenu(QMainWindow *window)
{
    auto *menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("connectionMenu"));
    configureRoundedPopupMenu(menu);
    QAction *import = menu->addAction(QIcon(QStringLiteral(":/icons/import.svg")),
                                      QStringLiteral("Import Connection..."));
    connect(import, &QAction::triggered, this, &MainToolbar::importProfilesRequested);
    QAction *exportAction = menu->addAction(QIcon(QStringLiteral(":/icons/export.svg")),
                                            QStringLiteral("Export Connection..."));
    connect(exportAction, &QAction::triggered, this, &MainToolbar::exportProfilesRequested);
    return menu;
}

QMenu *MainToolbar::createSettingsMenu(QMainWindow *window)
{
    auto *menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("settingsMenu"));
    configureRoundedPopupMenu(menu);

    m_themeAction = new QAction(window);
    m_themeAction->setObjectName(QStringLiteral("themeAction"));
    m_themeAction->setCheckable(true);
    // Runs once before the connections are made, so the entry already names the other theme when
    // the window first shows.
    refreshThemeAction();
    // A checkable action flips its own check when clicked. refreshThemeAction then sets the check
    // from isDark() whenever ThemeManager reports themeChanged, so the check follows the theme,
    // not the click.
    connect(m_themeAction, &QAction::triggered, ThemeManager::instance(), &ThemeManager::toggle);
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            &MainToolbar::refreshThemeAction);
    menu->addAction(m_themeAction);
    menu->addSeparator();

    m_aboutAction = new QAction(AppTheme::themedIcon(QStringLiteral(":/icons/info.svg"), 18),
                                QStringLiteral("About"), window);
    m_aboutAction->setObjectName(QStringLiteral("aboutAction"));
    connect(m_aboutAction, &QAction::triggered, this, &MainToolbar::aboutRequested);
    menu->addAction(m_aboutAction);
    return menu;
}

// The entry names the theme it switches to, and is checked while the dark theme is on.
void MainToolbar::refreshThemeAction()
{
    // With the dark theme on, the entry reads "Switch to Light Mode" and is checked; with the
    // light theme on, it reads "Switch to Dark Mode" and is unchecked.
    const bool dark = ThemeManager::instance()->isDark();
    m_themeAction->setText(dark ? QStringLiteral("Switch to Light Mode")
                                : QStringLiteral("Switch to Dark Mode"));
    m_themeAction->setIcon(AppTheme::themedIcon(QStringLiteral(":/icons/theme_toggle.svg"), 16));
    m_themeAction->setChecked(dark);
}

void MainToolbar::reloadTheme()
{
    m_settingsButton->setIcon(AppTheme::themedIcon(QStringLiteral(":/icons/settings.svg"), 18));
    m_themeAction->setIcon(AppTheme::themedIcon(QStringLiteral(":/icons/theme_toggle.svg"), 16));
    m_aboutAction->setIcon(AppTheme::themedIcon(QStringLiteral(":/icons/info.svg"), 18));
}

void MainToolbar::addStyleRules(StyleRules &sheet)
{
    using namespace AppTheme;
    const auto background = QLatin1StringView("background-color");
    const auto color = QLatin1StringView("color");
    sheet.rule(QStringLiteral("QToolBar#mainToolbar"))
        .set(background, colorText(bgSurface))
        .set(QLatin1StringView("border-bottom"), solidBorder(colorText(border)))
        .setText(QStringLiteral("spacing: 10px; padding: 5px;"));
    // The right padding of 15px leaves room for the chevron: it is 10px wide and sits 4px from the
    // right edge, which takes 14 of those pixels.
    addButtonRules(
        sheet, {.selector = QStringLiteral("QToolBar#mainToolbar QToolButton"),
                .normal = {.color = colorText(textPrimary),
                           .padding = QStringLiteral("4px 8px"),
                           .radius = 4,
                           .fontSize = 12,
                           .more = QStringLiteral("padding-right: 15px;")},
                .hover = {.background = colorText(bgHover)},
                .menuIndicator = QStringLiteral("image: url(%1); subcontrol-origin: padding; "
                                                "subcontrol-position: center right; right: 4px; "
                                                "width: 10px; height: 10px;")
                                     .arg(menuChevronResource())});

    // menus("::item") gives "QMenu#connectionMenu::item, QMenu#settingsMenu::item", so each rule
    // covers both menus.
    const auto menus = [](const QString &part) -> QString {
        return QStringLiteral("QMenu#connectionMenu") + part +
               QStringLiteral(", QMenu#settingsMenu") + part;
    };
    // A border-radius equal to the mask's radius makes the drawn border follow the corners that
    // the mask cuts.
    sheet.rule(menus(QString()))
        .set(background, colorText(bgSurface))
        .set(color, colorText(textPrimary))
        .set(QLatin1StringView("border"), solidBorder(colorText(border)))
        .setPixels(QLatin1StringView("border-radius"), menuCornerRadius)
        .setText(QStringLiteral("padding: 2px;"));
    sheet.rule(menus(QStringLiteral("::item")))
        .setText(QStringLiteral("padding: 4px 14px 4px 8px; border-radius: 3px; margin: 1px;"));
    sheet.rule(menus(QStringLiteral("::item:selected")))
        .set(background, colorText(bgHover))
        .set(color, colorText(textPrimary));
    sheet.rule(menus(QStringLiteral("::separator")))
        .setText(QStringLiteral("height: 1px;"))
        .set(QLatin1StringView("background"), colorText(border))
        .setText(QStringLiteral("margin: 2px 6px;"));
    sheet.rule(menus(QStringLiteral("::icon"))).setText(QStringLiteral("padding-left: 2px;"));
}

void MainToolbar::configureRoundedPopupMenu(QMenu *menu)
{
    if (!menu)
        return;
    // Without a drop shadow, no square shadow shows around the rounded outline.
    menu->setWindowFlag(Qt::NoDropShadowWindowHint);
    // Removing the mask on hide means a mask cut for an earlier size never clips the next showing
    // before the new mask is set.
    connect(menu, &QMenu::aboutToHide, menu, [menu] { menu->clearMask(); });
    // The menu is laid out and visible only once the event loop has shown it.
    connect(menu, &QMenu::aboutToShow, menu,
            [menu] { QTimer::singleShot(0, menu, [menu] { applyRoundedMenuMask(menu); }); });
}
