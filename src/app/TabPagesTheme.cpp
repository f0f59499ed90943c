/*
 * Applies the current theme to pages already open in a tab widget. refreshDatabaseInfoTabsTheme
 * builds the database-page style sheet once and passes each "db_info" page to restyleDatabasePage.
 * That helper sets the sheet, paints an opaque background, redraws the icons that follow the theme
 * and reloads each diagram. reloadTabPagesTheme picks each page's class and calls that page's own
 * reloadTheme.
 */
#include "TabPagesTheme.h"

#include "DataTableViewer.h"
#include "DatabasePageStyle.h"
#include "QueryWidget.h"
#include "TableDesigner.h"
#include "TableDiagramView.h"

#include <QAction>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

namespace {

void restyleDatabasePage(QWidget *page, const QString &styleSheet,
                         const ThemedIconMaker &themedIcon)
{
    page->setStyleSheet(styleSheet);
    // The page fills its own background with the theme's base colour instead of showing its parent
    // through.
    QPalette background = page->palette();
    background.setColor(QPalette::Window, QColor(QString(AppTheme::bgBase)));
    page->setAutoFillBackground(true);
    page->setPalette(background);

    const QList<QToolButton *> buttons = page->findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        const QVariant iconFile = button->property("monochromeToolbarIcon");
        // Buttons without the property keep whatever icon they have.
        if (!iconFile.isValid())
            continue;
        // The view switches and zoom buttons of the page's bottom bar are the smaller ones.
        const int size = button->objectName().startsWith(QLatin1String("dbInfo")) ? 14 : 16;
        button->setIcon(themedIcon(QStringLiteral(":/icons/") + iconFile.toString(), size));
    }

    if (auto *search = page->findChild<QLineEdit *>(QStringLiteral("dbInfoSearch"))) {
        const QList<QAction *> actions = search->actions();
        for (QAction *action : actions) {
            if (action->objectName() == QLatin1String("dbInfoSearchIcon")) {
                action->setIcon(themedIcon(QStringLiteral(":/icons/search.svg"), 16));
                // Only the first action with that name is changed.
                break;
            }
        }
    }

    const QList<TableDiagramView *> diagrams = page->findChildren<TableDiagramView *>();
    for (TableDiagramView *diagram : diagrams)
        diagram->reloadTheme();
}

} // namespace

void refreshDatabaseInfoTabsTheme(QTabWidget *tabs, const ThemedIconMaker &themedIcon)
{
    if (!tabs)
        return;
    // Built once and shared by every database page in the loop.
    const QString styleSheet = databaseInfoViewStyleSheet();
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget *page = tabs->widget(i);
        if (page && page->property("type").toString() == QLatin1String("db_info"))
            restyleDatabasePage(page, styleSheet, themedIcon);
    }
}

void reloadTabPagesTheme(QTabWidget *tabs)
{
    if (!tabs)
        return;
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget *page = tabs->widget(i);
        // The first matching class wins; a page of any other class is not touched.
        if (auto *viewer = qobject_cast<DataTableViewer *>(page))
            viewer->reloadTheme();
        else if (auto *designer = qobject_cast<TableDesigner *>(page))
            designer->reloadTheme();
        else if (auto *query = qobject_cast<QueryWidget *>(page))
            query->reloadTheme();
    }
}
