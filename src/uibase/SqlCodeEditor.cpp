/*
 * Extends a plain text editor with a highlighter on its document, a Ctrl+/ toggle of "-- " line
 * comments, and completion through an attached QCompleter. Each key press goes to keyPressEvent,
 * which leaves the popup's own keys to the completer, handles Ctrl+/, passes other keys to the
 * base editor and then lets updateCompletionPopup show, filter or hide the popup from the word
 * under the cursor. Choosing an entry calls insertCompletion, which replaces the typed prefix and
 * passes column entries through quoteName.
 */
#include "SqlCodeEditor.h"

#include "SqlHighlighter.h"

#include "AppTheme.h"
#include "SqlTextHelpers.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// Uncommenting recognises only these two characters; commentLine writes them followed by a space.
const QLatin1StringView commentMarker("--");

// The blocks from the one holding `first` to the one holding `last`, both included.
QList<QTextBlock> blocksBetween(const QTextDocument *document, int first, int last)
{
    QList<QTextBlock> blocks;
    // end is the block after the one holding last, or an invalid block past the document's end,
    // where the isValid check stops the loop instead; a selection ending at the start of a line
    // still includes that line.
    const QTextBlock end = document->findBlock(last).next();
    for (QTextBlock block = document->findBlock(first); block.isValid() && block != end;
         block = block.next()) {
        blocks.append(block);
    }
    return blocks;
}

bool isCommentedLine(const QTextBlock &block)
{
    // Surrounding whitespace is ignored, so an indented "--" line counts as commented.
    return block.text().trimmed().startsWith(commentMarker);
}

void uncommentLine(QTextDocument *document, const QTextBlock &block)
{
    const QString text = block.text();
    qsizetype indent = 0;
    // Skips the indent so the marker is removed where it stands and the indent is kept.
    while (indent < text.size() && text.at(indent).isSpace())
        ++indent;
    if (!QStringView(text).mid(indent).startsWith(commentMarker))
        return;
    // Removes the marker plus one following space if there is one: "  -- x" and "  --x" both
    // become "  x".
    const qsizetype length =
        commentMarker.size() + (text.mid(indent + commentMarker.size(), 1) == u" " ? 1 : 0);
    QTextCursor cursor(document);
    cursor.setPosition(block.position() + int(indent));
    cursor.setPosition(block.position() + int(indent + length), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void commentLine(QTextDocument *document, const QTextBlock &block)
{
    QTextCursor cursor(document);
    // Inserts at column 0, before any indent: "  x" becomes "--   x", and uncommentLine removes
    // "-- " from it to give back "  x".
    cursor.setPosition(block.position());
    cursor.insertText(QStringLiteral("-- "));
}

} // namespace

SqlCodeEditor::SqlCodeEditor(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setStyleSheet(themeStyleSheet());
    // The highlighter is parented to the document and goes with it.
    highlighter = new SqlHighlighter(document());
}

QString SqlCodeEditor::themeStyleSheet()
{
    // The colours are read from AppTheme at each call, so the text matches the theme in force when
    // it is built.
    return QStringLiteral("QPlainTextEdit { background-color: %1; color: %2; font-family: "
                          "'Consolas', 'Courier New', monospace; font-size: 13px; border: none; }")
        .arg(QString(AppTheme::bgBase), QString(AppTheme::textPrimary));
}

void SqlCodeEditor::setCompleter(QCompleter *completer)
{
    // Only the old completer's connections to this editor are dropped; the old completer itself is
    // left as it is.
    if (attachedCompleter)
        disconnect(attachedCompleter, nullptr, this, nullptr);
    attachedCompleter = completer;
    if (!completer)
        return;
    // Binds the popup to this editor; focusInEvent repeats it so it follows whichever editor
    // gained focus last, which insertCompletion checks.
    completer->setWidget(this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    connect(completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            &SqlCodeEditor::insertCompletion);
}

QCompleter *SqlCodeEditor::completer() const
{
    return attachedCompleter;
}

void SqlCodeEditor::insertCompletion(const QModelIndex &index)
{
    // Ignores an activation once the completer's widget is another editor.
    if (!attachedCompleter || attachedCompleter->widget() != this)
        return;
    const QString listed = index.data(Qt::DisplayRole).toString();
    // Entries whose UserRole data is "column" are inserted through quoteName; the signal still
    // carries the text as listed.
    const bool isColumn = index.data(Qt::UserRole).toString() == QLatin1StringView("column");
    const QString text = isColumn ? quoteName(listed) : listed;
    QTextCursor cursor = textCursor();
    // Selects the typed prefix backwards from the cursor so the insertion replaces it: prefix
    // "sel" and entry "SELECT" turn "sel" into "SELECT".
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor,
                        int(attachedCompleter->completionPrefix().size()));
    cursor.insertText(text);
    setTextCursor(cursor);
    emit completionInserted(listed);
}

void SqlCodeEditor::focusInEvent(QFocusEvent *event)
{
    if (attachedCompleter)
        attachedCompleter->setWidget(this);
    QPlainTextEdit::focusInEvent(event);
}

void SqlCodeEditor::keyPressEvent(QKeyEvent *event)
{
    // Returning without handling these keys leaves them to the open popup instead of typing a tab
    // or a newline into the text.
    if (attachedCompleter && attachedCompleter->popup()->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->ignore(); // the popup takes the entry or closes
            return;
        default:
            break;
        }
    }
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // Handled before completion, so Ctrl+/ never opens or updates the popup.
    if (ctrl && event->key() == Qt::Key_Slash) {
        toggleLineComments();
        return;
    }
    // With a completer attached, Ctrl+Space is kept from the base editor, so no space is typed; it
    // only forces the popup.
    const bool shortcut = ctrl && event->key() == Qt::Key_Space;
    if (!attachedCompleter || !shortcut)
        QPlainTextEdit::keyPressEvent(event);
    // Runs after the base editor has applied the key, so the word read at the cursor already holds
    // the typed character.
    if (attachedCompleter)
        updateCompletionPopup(event, shortcut);
}

void SqlCodeEditor::updateCompletionPopup(const QKeyEvent *event, bool shortcut)
{
    // Typing any of these characters closes the popup unless Ctrl+Space forced it.
    static const QString eow = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?,./;'[]\\-=");
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrlOrShift = modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl or Shift pressed alone brings no text and leaves the popup as it is.
    if (ctrlOrShift && event->text().isEmpty())
        return;
    // Any modifier without Ctrl or Shift, such as Alt, counts here and hides the popup below.
    const bool otherModifier = modifiers != Qt::NoModifier && !ctrlOrShift;
    const QString prefix = textUnderCursor();
    QAbstractItemView *popup = attachedCompleter->popup();
    // Without Ctrl+Space the popup hides for a key with no text, an empty word or a word-ending
    // character; Ctrl+Space shows it even for an empty prefix.
    if (!shortcut && (otherModifier || event->text().isEmpty() || prefix.isEmpty() ||
                      eow.contains(event->text().right(1)))) {
        popup->hide();
        return;
    }
    // The current row resets to the first match only when the prefix changed, so a repeated update
    // keeps the row.
    if (prefix != attachedCompleter->completionPrefix()) {
        attachedCompleter->setCompletionPrefix(prefix);
        popup->setCurrentIndex(attachedCompleter->completionModel()->index(0, 0));
    }
    QRect rect = cursorRect();
    // The popup is as wide as its first column's content plus a vertical scroll bar, placed at the
    // cursor.
    rect.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width());
    attachedCompleter->complete(rect);
}

QString SqlCodeEditor::textUnderCursor() const
{
    QTextCursor cursor = textCursor();
    // With the cursor right after "sel", this gives "sel".
    cursor.select(QTextCursor::WordUnderCursor);
    return cursor.selectedText();
}

// One undo step. A read-only editor (a preview) is left as it is.
void SqlCodeEditor::toggleLineComments()
{
    if (isReadOnly())
        return;
    QTextCursor editCursor = textCursor();
    const QList<QTextBlock> blocks =
        blocksBetween(document(), editCursor.selectionStart(), editCursor.selectionEnd());
    // Uncomments only when every line is commented; a mix comments each line, so "-- a" and "b"
    // become "-- -- a" and "-- b".
    const bool commented = std::all_of(blocks.begin(), blocks.end(), isCommentedLine);
    editCursor.beginEditBlock();
    // Each QTextBlock reads its position from the document when asked, so later lines are still
    // found after earlier ones changed length.
    for (const QTextBlock &block : blocks) {
        if (commented)
            uncommentLine(document(), block);
        else
            commentLine(document(), block);
    }
    editCursor.endEditBlock();
}
