#pragma once

#include <QString>
#include <QWidget>

class DatabaseBridge;

// The data tab of one table. It uses the bridge but does not own it, and sends nothing to the
// server while it is being built.
class DataTableViewer : public QWidget
{
    Q_OBJECT

public:
    DataTableViewer(const QString &db, const QString &table, DatabaseBridge *bridge,
                    QWidget *parent = nullptr);

    // True while the grid holds edits or inserted rows that are not saved.
    bool hasUnsavedChanges() const;

public slots:
    void reloadTheme();

signals:
    void queryExecuted(const QString &sql);
    void statusMessage(const QString &message, int timeout);
    void tableMetadataChanged(const QString &db, const QString &table);
};
