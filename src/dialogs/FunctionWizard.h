#pragma once

#include <QWizard>

class CodePreviewPage;
class DatabaseBridge;
class ParametersPage;

// Creates one stored procedure or function in a database: its name and kind, its parameters,
// then the generated CREATE statement, which the user may edit before "Create" runs it.
class FunctionWizard final : public QWizard
{
    Q_OBJECT

public:
    // `bridge` is the open connection to create the routine on; not owned.
    FunctionWizard(const QString &database, DatabaseBridge *bridge, QWidget *parent = nullptr);

    // The statement built from the wizard's fields and parameter rows.
    QString generateSql() const;

    // While the routine is being created the wizard stays open: its outcome must be seen.
    void done(int result) override;

public slots:
    void reloadTheme();

private:
    QString m_database;
    DatabaseBridge *m_bridge;
    ParametersPage *parametersPage = nullptr;
    CodePreviewPage *codePage = nullptr;
};
