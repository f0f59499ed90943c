#include "DataTableViewer.h"

#include "AppTheme.h"
#include "ThemeManager.h"

#include <QLabel>
#include <QVBoxLayout>

DataTableViewer::DataTableViewer(const QString &db, const QString &table, DatabaseBridge *,
                                 QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(db + QLatin1Char('.') + table, this));
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            &DataTableViewer::reloadTheme);
    reloadTheme();
}

bool DataTableViewer::hasUnsavedChanges() const
{
    return false;
}

void DataTableViewer::reloadTheme()
{
    setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                      .arg(QString(AppTheme::bgBase), QString(AppTheme::textPrimary)));
}
