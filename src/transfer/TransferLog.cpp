/*
 * A read-only text edit that adds each line as its own block at the end and splits its plain text
 * back into lines.
 */
#include "TransferLog.h"

#include <QTextCursor>

TransferLog::TransferLog(QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
}

void TransferLog::appendLine(const QString &line)
{
    moveCursor(QTextCursor::End);
    QTextCursor cursor = textCursor();
    // Skipping the block break on an empty document keeps the first line from sitting below a
    // blank one.
    if (!document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
    setTextCursor(cursor);
    ensureCursorVisible();
}

QStringList TransferLog::lines() const
{
    return toPlainText().split(QLatin1Char('\n'));
}
