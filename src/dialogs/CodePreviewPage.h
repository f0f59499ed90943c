#pragma once

#include <QWizardPage>

struct StatusResult;
class DatabaseBridge;
class QTextEdit;

// Last page of the routine wizard: the generated statement, editable, and "Create", which runs
// the text as it stands on the connection. The statement runs off the GUI thread; the wizard
// closes once the server has accepted it.
class CodePreviewPage final : public QWizardPage
{
    Q_OBJECT

public:
    // `bridge` is not owned: it must outlive the page.
    CodePreviewPage(DatabaseBridge *bridge, const QString &database, QWidget *parent = nullptr);

    // Fills the editor with the wizard's generated statement, dropping earlier edits.
    void initializePage() override;
    // True once the routine has been created. Before that it starts the creation and answers
    // false; the outcome then either closes the wizard or is shown with the page kept.
    bool validatePage() override;
    // Not complete while a creation runs, so that "Create" cannot be pressed twice.
    bool isComplete() const override;

    bool isCreating() const { return m_creating; }

private:
    void finishCreation(const StatusResult &result);
    void setCreating(bool creating);

    DatabaseBridge *m_bridge;
    QString m_database;
    QTextEdit *codeEdit = nullptr;
    bool m_creating = false;
    bool m_created = false;
};
