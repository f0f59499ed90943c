/*
 * Edits one table's comment. loadTableComment reads the stored comment in the background, and
 * applyTableCommentToUi shows it as the baseline in m_loadedComment. The page has pending edits
 * whenever the editor's text differs from that baseline. The text can be written in two ways. The
 * Update button sends its own ALTER TABLE on a held session under the program's sql_mode.
 * Otherwise saveClauses hands a COMMENT option to the design's save, after which commentSaved must
 * be called to move the baseline.
 */
#include "CommentPage.h"

#include "AppTheme.h"
#include "BridgeSession.h"
#include "ButtonStyle.h"
#include "DatabaseBridge.h"
#include "DesignerLoads.h"
#include "DesignerSqlText.h"
#include "DesignerStyle.h"
#include "ProgramSqlMode.h"
#include "SqlTextHelpers.h"
#include "StyleRules.h"
#include "UserPrompts.h"
#include "WhenFinished.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The page's one sheet: the label over the editor, the editor, the Update button.
QString pageSheet()
{
    StyleRules sheet;
    addDesignerPageRules(sheet);
    addDesignerFormLabelRules(sheet, u"QLabel#tableCommentLabel"_s);
    // These selectors must match the object names set in the constructor; renaming either side
    // silently drops the styling.
    sheet.rule(u"QPlainTextEdit#tableCommentEditor"_s)
        .set(QLatin1StringView("background"), AppTheme::bgBase)
        .set(QLatin1StringView("border"), solidBorder(AppTheme::border))
        .setText(u"border-radius: 4px; padding: 8px;"_s)
        .set(QLatin1StringView("color"), AppTheme::textPrimary)
        .setText(u"font-size: 12px;"_s)
        .set(QLatin1StringView("selection-background-color"), AppTheme::selectionBg)
        .set(QLatin1StringView("selection-color"), AppTheme::selectionText);
    addDesignerPrimaryButtonRules(sheet, u"QPushButton#tableCommentUpdate"_s);
    return sheet.text();
}

// What writing the table comment did: whether the comment took effect, and what failed.
struct [[nodiscard]] CommentWrite
{
    bool written = false;
    QString error; // why it was not written, or why the session kept the program's sql_mode
};

// Runs `alter` under the program's sql_mode, where the comment's literal reads as it was written
// (a backslash escapes), and puts the session's own mode back.
CommentWrite writeTableComment(BridgeSession &session, const QString &alter)
{
    CommentWrite write;
    // When the program may not write, nothing is sent and `written` stays false.
    if (const StatusResult free = session.programMayWrite(); !free.ok()) {
        write.error = free.error;
        return write;
    }
    ProgramSqlMode mode(session);
    // If entering the mode fails, the ALTER is never sent and the enter error becomes the write's
    // error.
    StatusResult step = mode.enter();
    if (step.ok()) {
        step = session.update(alter);
        write.written = step.ok();
    }
    QList<QString> errors;
    if (!step.ok())
        errors.append(step.error);
    // Leave runs whatever happened before it, so a write can succeed with a non-empty error; the
    // caller then shows that error as a note beside the success.
    if (const StatusResult left = mode.leave(); !left.ok())
        errors.append(left.error);
    // If the ALTER failed and leaving also failed, the two messages come out separated by a blank
    // line.
    write.error = errors.join("\n\n"_L1);
    return write;
}

} // namespace

CommentPage::CommentPage(const QString &database, const QString &table, DatabaseBridge *bridge,
                         DesignerLoads *loads, QWidget *parent)
    : DesignerPage(parent)
    , m_database(database)
    , m_table(table)
    , m_bridge(bridge)
    , m_loads(loads)
{
    setStyleSheet(pageSheet());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    // Plain text keeps a table name with markup characters from being read as rich text.
    auto *label = new QLabel(u"Table comment for `%1`:"_s.arg(table), this);
    label->setObjectName(u"tableCommentLabel"_s);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(u"tableCommentEditor"_s);
    m_editor->setPlaceholderText(u"Enter table comment…"_s);
    m_editor->setMinimumHeight(120);
    layout->addWidget(m_editor, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *update = new QPushButton(u"Update"_s, this);
    update->setObjectName(u"tableCommentUpdate"_s);
    update->setFixedHeight(28);
    update->setMinimumWidth(96);
    update->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(update);
    layout->addLayout(buttons);

    connect(update, &QPushButton::clicked, this, &CommentPage::updateTableComment);
    // Every keystroke re-announces pending edits so the container can ask hasPendingEdits again.
    connect(m_editor, &QPlainTextEdit::textChanged, this, &DesignerPage::pendingEditsChanged);
}

void CommentPage::loadTableComment()
{
    if (!m_bridge)
        return;
    // The schema and table names go in as quoted literals, not spliced identifiers.
    const QString sql = u"SELECT TABLE_COMMENT FROM information_schema.TABLES "
                        "WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = %2"_s.arg(
                            toSqlLiteral(QVariant(m_database)), toSqlLiteral(QVariant(m_table)));
    m_loads->watch<QueryResult>(
        m_bridge->executeNativeQuery(sql), this, [this](const QueryResult &result) {
            // On an error or an empty result (no such table), the editor and the baseline are left
            // as they were.
            if (result.error.isEmpty() && !result.rows.isEmpty() &&
                !result.rows.first().isEmpty()) {
                applyTableCommentToUi(result.rows.first().first().toString());
            }
        });
}

void CommentPage::applyTableCommentToUi(const QString &comment)
{
    {
        // This blocks textChanged so no pendingEditsChanged fires against the old baseline; one
        // signal is emitted below, after the baseline matches, so hasPendingEdits then reads
        // false.
        const QSignalBlocker blocker(m_editor);
        m_editor->setPlainText(comment);
    }
    m_loadedComment = comment;
    emit pendingEditsChanged();
}

void CommentPage::commentSaved()
{
    // The design's save wrote whatever the editor held, so that text becomes the new baseline.
    m_loadedComment = m_editor->toPlainText();
    emit pendingEditsChanged();
}

bool CommentPage::hasPendingEdits() const
{
    return m_editor->toPlainText() != m_loadedComment;
}

// Dropped columns and renames do not touch the comment, so both parameters are ignored.
DesignClauses CommentPage::saveClauses(const QSet<QString> &, const QMap<QString, QString> &) const
{
    DesignClauses clauses;
    // An unchanged comment gives empty clauses, so the page adds nothing to the save.
    if (hasPendingEdits())
        clauses.adds.append("COMMENT = "_L1 + commentLiteral(m_editor->toPlainText()));
    return clauses;
}

void CommentPage::updateTableComment()
{
    if (!m_bridge)
        return;
    const QString comment = m_editor->toPlainText();
    // Equal text means nothing would change on the server, so no statement is sent.
    if (comment == m_loadedComment) {
        UserPrompts::instance().information(this, u"No Changes"_s,
                                            u"Table comment is unchanged."_s);
        return;
    }
    // The comment goes in as a literal rather than a bound value: binding splits the statement
    // at every "?", and names may hold one.
    const QString sql = "ALTER TABLE "_L1 + quoteTable(m_database, m_table) + " COMMENT = "_L1 +
                        commentLiteral(comment);
    // The page takes no edit until the server has answered; the window goes on meanwhile.
    setEnabled(false);
    // The lambda captures the SQL by value because it runs after this method has returned.
    whenFinished(this, m_bridge->runExclusive([sql](BridgeSession &session) {
        return writeTableComment(session, sql);
    }),
                 [this, comment](const CommentWrite &write) {
                     // The page is re-enabled first, on failure as well as success, so it is never
                     // left locked.
                     setEnabled(true);
                     if (!write.written) {
                         UserPrompts::instance().critical(this, u"Update Failed"_s, write.error);
                         return;
                     }
                     // The baseline is the text captured at the click, which the disabled editor
                     // cannot have changed since.
                     m_loadedComment = comment;
                     emit pendingEditsChanged();
                     emit commentWritten();
                     // A write that took effect with an error means leaving the sql_mode failed,
                     // and that is shown as an added note.
                     const QString note =
                         write.error.isEmpty() ? QString() : "\n\n"_L1 + write.error;
                     UserPrompts::instance().information(this, u"Success"_s,
                                                         "Table comment updated."_L1 + note);
                 });
}

void CommentPage::reloadTheme()
{
    // The sheet is built from AppTheme values, so a theme change needs it built again.
    setStyleSheet(pageSheet());
}
