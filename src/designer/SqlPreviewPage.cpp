/*
 * Shows, in a read-only code editor, the CREATE TABLE statement read on a held connection under
 * the program's sql_mode. loadSqlPreview hands the read to DesignerLoads, and applyPreview fills
 * the editor with the statement, the server's error, or a fixed message when no row came back.
 */
#include "SqlPreviewPage.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "DesignerLoads.h"
#include "DesignerStyle.h"
#include "ProgramModeRead.h"
#include "SqlCodeEditor.h"
#include "SqlTextHelpers.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SqlPreviewPage::SqlPreviewPage(const QString &database, const QString &table,
                               DatabaseBridge *bridge, DesignerLoads *loads, QWidget *parent)
    : DesignerPage(parent)
    , m_database(database)
    , m_table(table)
    , m_bridge(bridge)
    , m_loads(loads)
{
    setStyleSheet(designerPageSheet());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_editor = new SqlCodeEditor(this);
    m_editor->setObjectName(u"sqlPreviewEditor"_s);
    m_editor->setReadOnly(true);
    // Shown only while the editor is empty; the first result replaces it.
    m_editor->setPlaceholderText(u"Loading…"_s);
    layout->addWidget(m_editor);
}

void SqlPreviewPage::loadSqlPreview()
{
    if (!m_bridge)
        return;
    const QString sql = u"SHOW CREATE TABLE "_s + quoteTable(m_database, m_table);
    // The statement the program's own work reads (a dump's, the designer's), whole with its
    // options and quoted names, whatever the session's mode would leave out or write otherwise.
    m_loads->watch<QueryResult>(m_bridge->runExclusive([sql](BridgeSession &session) {
        return readInProgramMode(session, [&](BridgeSession &held) { return held.query(sql); });
    }),
                                this, [this](const QueryResult &result) { applyPreview(result); });
}

void SqlPreviewPage::applyPreview(const QueryResult &result)
{
    if (!result.error.isEmpty()) {
        m_editor->setPlainText(result.error);
    } else if (result.rows.isEmpty()) {
        m_editor->setPlainText(u"Unable to load CREATE TABLE statement."_s);
    } else {
        const QList<QVariant> &row = result.rows.first();
        // SHOW CREATE TABLE answers with the name and then the statement: the second column is
        // taken, and the first only for a one-column row.
        m_editor->setPlainText(row.value(row.size() >= 2 ? 1 : 0).toString());
    }
}

void SqlPreviewPage::reloadTheme()
{
    // The base restyles the page first; the editor then gets its own sheet on top.
    DesignerPage::reloadTheme();
    m_editor->setStyleSheet(SqlCodeEditor::themeStyleSheet());
}
