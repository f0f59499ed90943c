#pragma once

#include "AppTheme.h"

#include <QIcon>
#include <QString>

#include <functional>

class QTabWidget;

// Restyling the open tabs after a theme switch.

using ThemedIconMaker = std::function<QIcon(const QString &resourcePath, int size)>;

// Every database page (a tab whose "type" is "db_info"): the pages' style sheet, the window
// background, the icons of its tool buttons that follow the theme (those with the property
// "monochromeToolbarIcon": 14 px for the page's "dbInfo" view buttons, else 16 px), the icon of
// its filter box and every ER diagram inside it. `themedIcon` makes the icons.
void refreshDatabaseInfoTabsTheme(QTabWidget *tabs,
                                  const ThemedIconMaker &themedIcon = &AppTheme::themedIcon);

// Every data, designer and query tab restyles itself; other pages are left alone.
void reloadTabPagesTheme(QTabWidget *tabs);
