/*
 * Last page of the routine wizard: it shows the wizard's generated SQL for editing and runs the
 * text on the connection when the page is validated. validatePage starts the run in the background
 * and answers false. setCreating locks the editor and the wizard's Back and Cancel buttons until
 * finishCreation receives the result. A success sets m_created and accepts the wizard.
 */
#include "CodePreviewPage.h"

#include "FunctionWizard.h"
#include "RoutineSql.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "UserPrompts.h"
#include "WhenFinished.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QTextEdit>
#include <QVBoxLayout>

CodePreviewPage::CodePreviewPage(DatabaseBridge *bridge, const QString &database, QWidget *parent)
    : QWizardPage(parent)
    , m_bridge(bridge)
    , m_database(database)
{
    setTitle(QStringLiteral("Code Preview"));
    setSubTitle(QStringLiteral("Review the generated SQL code."));
    auto *layout = new QVBoxLayout(this);
    codeEdit = new QTextEdit;
    codeEdit->setObjectName(QStringLiteral("codeEdit"));
    codeEdit->setAcceptRichText(false);
    QFont font = codeEdit->font();
    font.setFamily(QStringLiteral("Consolas"));
    codeEdit->setFont(font);
    // Tab stops four spaces wide in the chosen font.
    codeEdit->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(u' ') * 4);
    layout->addWidget(codeEdit);
}

void CodePreviewPage::initializePage()
{
    // Under any wizard other than a FunctionWizard the editor keeps its text.
    if (const auto *functionWizard = qobject_cast<const FunctionWizard *>(wizard()))
        codeEdit->setPlainText(functionWizard->generateSql());
}

bool CodePreviewPage::isComplete() const
{
    return !m_creating;
}

bool CodePreviewPage::validatePage()
{
    // Once the routine is created, the page lets the wizard move on without running the text
    // again.
    if (m_created)
        return true;
    // A second press while the statement runs does nothing.
    if (m_creating)
        return false;
    const QString sql = codeEdit->toPlainText();
    // Blank text runs nothing and keeps the page.
    if (sql.trimmed().isEmpty())
        return false;
    if (!m_bridge) {
        UserPrompts::instance().critical(this, QStringLiteral("Error"),
                                         QStringLiteral("Failed to create routine: Not connected"));
        return false;
    }

    setCreating(true);
    // The text goes as it stands (no parameters, so question marks stay what they are), in the
    // wizard's database. The bridge keeps itself alive for the task it runs.
    const QString database = m_database;
    // The task captures copies of the database name and the text, not the page; its result comes
    // back through whenFinished to finishCreation.
    whenFinished(this, m_bridge->runExclusive([database, sql](BridgeSession &session) {
        return runRoutineStatement(session, database, sql);
    }),
                 [this](const StatusResult &result) { finishCreation(result); });
    // Keeps the wizard on this page until the server answers.
    return false;
}

void CodePreviewPage::finishCreation(const StatusResult &result)
{
    setCreating(false);
    // On failure the page unlocks with the text as edited, ready for another try.
    if (!result.ok()) {
        UserPrompts::instance().critical(this, QStringLiteral("Error"),
                                         QStringLiteral("Failed to create routine: ") +
                                             result.error);
        return;
    }
    UserPrompts::instance().information(this, QStringLiteral("Success"),
                                        QStringLiteral("Routine created successfully."));
    m_created = true;
    if (wizard())
        wizard()->accept();
}

void CodePreviewPage::setCreating(bool creating)
{
    m_creating = creating;
    codeEdit->setReadOnly(creating);
    // Makes the wizard ask isComplete again, which disables the commit button while the statement
    // runs.
    emit completeChanged();
    if (QWizard *owner = wizard()) {
        // After completeChanged, which would enable "Back" again.
        owner->button(QWizard::BackButton)->setEnabled(!creating);
        owner->button(QWizard::CancelButton)->setEnabled(!creating);
    }
}
