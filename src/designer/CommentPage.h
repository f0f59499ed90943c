#pragma once

#include "DesignerPage.h"

#include <QPointer>

class DatabaseBridge;
class DesignerLoads;
class QPlainTextEdit;

// The Comment page: the table comment, written at once by its own "Update" button rather than
// by the design's save. Text typed but not written counts as a pending edit.
class CommentPage final : public DesignerPage
{
    Q_OBJECT

public:
    CommentPage(const QString &database, const QString &table, DatabaseBridge *bridge,
                DesignerLoads *loads, QWidget *parent = nullptr);

    QString loadedComment() const { return m_loadedComment; }
    // Reads the comment in the background; a failed read changes nothing.
    void loadTableComment();
    // Shows a comment without counting it as an edit.
    void applyTableCommentToUi(const QString &comment);
    // The editor's text was written by the design's save.
    void commentSaved();

    bool hasPendingEdits() const override;
    // The pending comment, as a table option of the design's save.
    DesignClauses saveClauses(const QSet<QString> &droppedColumns,
                              const QMap<QString, QString> &nameChanges) const override;
    void reloadTheme() override;

signals:
    // "Update" wrote the comment to the server.
    void commentWritten();

public slots:
    void updateTableComment();

private:
    QString m_database;
    QString m_table;
    QPointer<DatabaseBridge> m_bridge;
    DesignerLoads *m_loads;
    QPlainTextEdit *m_editor = nullptr;
    QString m_loadedComment;
};
