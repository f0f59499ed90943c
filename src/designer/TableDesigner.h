#pragma once

#include <QString>
#include <QWidget>

class DatabaseBridge;

// The design tab of one table.
class TableDesigner : public QWidget
{
    Q_OBJECT

public:
    TableDesigner(const QString &db, const QString &table, DatabaseBridge *bridge,
                  QWidget *parent = nullptr);

    // True while the design holds changes that are not saved.
    bool isDirty() const;
    // Saves the changes; isDirty() tells afterwards whether that worked.
    void saveChanges();

public slots:
    void reloadTheme();

signals:
    void schemaUpdated(const QString &table);
};
