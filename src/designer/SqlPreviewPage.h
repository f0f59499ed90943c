#pragma once

#include "DesignerPage.h"

#include <QPointer>

class DatabaseBridge;
class DesignerLoads;
class SqlCodeEditor;
struct QueryResult;

// The SQL Preview page: the server's CREATE TABLE statement of the table, read-only.
class SqlPreviewPage final : public DesignerPage
{
    Q_OBJECT

public:
    SqlPreviewPage(const QString &database, const QString &table, DatabaseBridge *bridge,
                   DesignerLoads *loads, QWidget *parent = nullptr);

    SqlCodeEditor *editor() const { return m_editor; }
    // Reads the statement in the background.
    void loadSqlPreview();
    // Shows the statement of a SHOW CREATE TABLE result, or why there is none.
    void applyPreview(const QueryResult &result);

    void reloadTheme() override;

private:
    QString m_database;
    QString m_table;
    QPointer<DatabaseBridge> m_bridge;
    DesignerLoads *m_loads;
    SqlCodeEditor *m_editor = nullptr;
};
