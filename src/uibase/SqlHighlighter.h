#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

// Colours SQL one line at a time: keywords, function and type words, numbers, quoted strings,
// backtick names and line comments, in that order, so a later kind wins where two overlap.
// Nothing carries over from one line to the next.
class SqlHighlighter final : public QSyntaxHighlighter
{
public:
    struct HighlightingRule
    {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

    // Attaches to `parent`, which owns the highlighter.
    explicit SqlHighlighter(QTextDocument *parent);
    ~SqlHighlighter() override;

protected:
    void highlightBlock(const QString &text) override;

private:
    void applyRules(const QString &text, qsizetype firstRule, qsizetype endRule);
    void applyWordRules(const QString &text);

    QList<HighlightingRule> highlightingRules;
    QTextCharFormat keywordFormat;
    QTextCharFormat functionFormat;
    QTextCharFormat numberFormat;
    QTextCharFormat stringFormat;
    QTextCharFormat commentFormat;
    QTextCharFormat identifierFormat;
};
