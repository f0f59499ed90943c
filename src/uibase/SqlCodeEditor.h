#pragma once

#include <QPlainTextEdit>

class QCompleter;
class QModelIndex;
class SqlHighlighter;

// The program's SQL editor: highlighted text, "-- " line comments toggled with Ctrl+/, and,
// once a completer is attached, a completion popup while the user types a word or presses
// Ctrl+Space. Without a completer it is a plain text editor in every other respect.
class SqlCodeEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit SqlCodeEditor(QWidget *parent = nullptr);

    // Not owned; null detaches the current one.
    void setCompleter(QCompleter *completer);
    QCompleter *completer() const;

    // The editor's look in the current theme; owners re-apply it when the theme changes.
    static QString themeStyleSheet();

public slots:
    void insertCompletion(const QModelIndex &index);

signals:
    // After a completion was inserted, with the entry's text as listed.
    void completionInserted(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QString textUnderCursor() const;
    void updateCompletionPopup(const QKeyEvent *event, bool shortcut);
    void toggleLineComments();

    QCompleter *attachedCompleter = nullptr;
    SqlHighlighter *highlighter = nullptr;
};
