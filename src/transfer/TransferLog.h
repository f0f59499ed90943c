#pragma once

#include <QTextEdit>

// The read-only log of a transfer window. Lines are plain text: server messages, names and paths
// are never read as markup.
class TransferLog final : public QTextEdit
{
    Q_OBJECT

public:
    explicit TransferLog(QWidget *parent = nullptr);

    // Appends `line` as a new paragraph and scrolls to it.
    void appendLine(const QString &line);
    QStringList lines() const;
};
