#include "TableDesigner.h"

#include "AppTheme.h"
#include "ThemeManager.h"

#include <QLabel>
#include <QVBoxLayout>

TableDesigner::TableDesigner(const QString &db, const QString &table, DatabaseBridge *,
                             QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(db + QLatin1Char('.') + table, this));
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            &TableDesigner::reloadTheme);
    reloadTheme();
}

bool TableDesigner::isDirty() const
{
    return false;
}

void TableDesigner::saveChanges() {}

void TableDesigner::reloadTheme()
{
    setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                      .arg(QString(AppTheme::bgBase), QString(AppTheme::textPrimary)));
}
