/*
 * Stands in for every user prompt while a test runs: the constructor installs the object as the
 * global prompts and the destructor puts back the ones it replaced. Each prompt appends a
 * "kind|title|text" line to log and takes its answer from the front of a queue the test filled,
 * with a fixed fallback once that queue is empty. Questions first run the one-shot whileAsking
 * hook, so a test can act while the box would be open. entries() later filters the log by kind.
 */
#include "ScriptedPrompts.h"

#include "QuestionText.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

#include <utility>

// install returns the prompts that were active before, kept here for the destructor.
ScriptedPrompts::ScriptedPrompts()
    : m_replaced(UserPrompts::install(this))
{}

ScriptedPrompts::~ScriptedPrompts()
{
    // Restores only while this object is still the installed one, so a newer object installed on
    // top of it is not displaced.
    if (&UserPrompts::instance() == this)
        UserPrompts::install(m_replaced);
}

QStringList ScriptedPrompts::entries(const QString &kind) const
{
    // The bar in the prefix keeps kinds apart: for kind "warning" the prefix is "warning|", which
    // a "warningQuestion|..." line does not start with.
    const QString prefix = kind + QLatin1Char('|');
    QStringList found;
    for (const QString &line : log) {
        // Strips the kind and its bar, so "question|Save|Keep it?" yields "Save|Keep it?", in log
        // order.
        if (line.startsWith(prefix))
            found.append(line.mid(prefix.size()));
    }
    return found;
}

void ScriptedPrompts::warning(QWidget *, const QString &title, const QString &text)
{
    log.append(QStringLiteral("warning|%1|%2").arg(title, text));
    // The warning is logged before the hook runs, so the hook already sees it in the log.
    if (afterWarning)
        afterWarning();
}

void ScriptedPrompts::critical(QWidget *, const QString &title, const QString &text)
{
    log.append(QStringLiteral("critical|%1|%2").arg(title, text));
}

void ScriptedPrompts::information(QWidget *, const QString &title, const QString &text)
{
    log.append(QStringLiteral("information|%1|%2").arg(title, text));
}

QMessageBox::StandardButton ScriptedPrompts::question(QWidget *, const QString &title,
                                                      const QString &text,
                                                      QMessageBox::StandardButtons,
                                                      QMessageBox::StandardButton)
{
    log.append(QStringLiteral("question|%1|%2").arg(title, text));
    runWhileAsking();
    // An answer is consumed only when there is one; once questionAnswers is empty every further
    // question gets fallbackQuestionAnswer, which is Cancel unless the test sets it.
    return questionAnswers.isEmpty() ? fallbackQuestionAnswer : questionAnswers.takeFirst();
}

QMessageBox::StandardButton ScriptedPrompts::warningQuestion(QWidget *, const QString &title,
                                                             const QString &text,
                                                             QMessageBox::StandardButtons,
                                                             QMessageBox::StandardButton)
{
    log.append(QStringLiteral("warningQuestion|%1|%2").arg(title, text));
    runWhileAsking();
    return questionAnswers.isEmpty() ? fallbackQuestionAnswer : questionAnswers.takeFirst();
}

QMessageBox::StandardButton
ScriptedPrompts::markupQuestion(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                const QString &markup, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton)
{
    // Dispatches by icon, so markup is logged under the same kinds as plain questions and draws
    // from the same answer queue.
    if (icon == QMessageBox::Warning)
        return warningQuestion(parent, title, markup, buttons, defaultButton);
    return question(parent, title, markup, buttons, defaultButton);
}

QMessageBox::StandardButton
ScriptedPrompts::followingWarningQuestion(QWidget *, const QString &title, QuestionText &text,
                                          QMessageBox::StandardButtons, QMessageBox::StandardButton)
{
    // A question withdrawn before it opens is neither logged nor answered from the queue.
    if (text.isWithdrawn())
        return QMessageBox::NoButton;
    log.append(QStringLiteral("warningQuestion|%1|%2").arg(title, text.text()));
    // Keeps the opening text to compare after the hook, which may change it through the shared
    // QuestionText.
    const QString opened = text.text();
    runWhileAsking();
    // A withdrawal during the hook returns NoButton and leaves the queued answer for the next
    // question.
    if (text.isWithdrawn()) {
        log.append(QStringLiteral("withdrawnQuestion|%1|").arg(title));
        return QMessageBox::NoButton;
    }
    if (text.text() != opened)
        log.append(QStringLiteral("changedQuestion|%1|%2").arg(title, text.text()));
    return questionAnswers.isEmpty() ? fallbackQuestionAnswer : questionAnswers.takeFirst();
}

std::optional<QString> ScriptedPrompts::getText(QWidget *, const QString &title,
                                                const QString &label, const QString &text,
                                                QLineEdit::EchoMode echo)
{
    log.append(QStringLiteral("getText|%1|%2").arg(title, label));
    textDefaults.append(text);
    textEchoModes.append(echo);
    return textAnswers.isEmpty() ? std::nullopt : textAnswers.takeFirst();
}

void ScriptedPrompts::runWhileAsking()
{
    // Clears whileAsking before calling the hook, so it runs at most once and a question raised by
    // the hook itself does not run it again; the hook may set a new one for a later question.
    if (const std::function<void()> hook = std::exchange(whileAsking, {}))
        hook();
}

QString ScriptedPrompts::nextFileAnswer()
{
    // An empty string is the cancelled answer, also when the queue has run out.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedPrompts::getSaveFileName(QWidget *, const QString &caption,
                                         const QString &directory, const QString &filter)
{
    fileDirectories.append(directory);
    log.append(QStringLiteral("getSaveFileName|%1|%2").arg(caption, filter));
    return nextFileAnswer();
}

QString ScriptedPrompts::getOpenFileName(QWidget *, const QString &caption,
                                         const QString &directory, const QString &filter)
{
    fileDirectories.append(directory);
    log.append(QStringLiteral("getOpenFileName|%1|%2").arg(caption, filter));
    return nextFileAnswer();
}

QString ScriptedPrompts::getExistingDirectory(QWidget *, const QString &caption,
                                              const QString &directory)
{
    fileDirectories.append(directory);
    log.append(QStringLiteral("getExistingDirectory|%1|%2").arg(caption, directory));
    return nextFileAnswer();
}

int ScriptedPrompts::execDialog(QDialog *dialog)
{
    log.append(QStringLiteral("execDialog|%1|%2").arg(dialog->windowTitle(), dialog->objectName()));
    // Without a handler the dialog is reported as rejected and is never shown.
    return dialogHandler ? dialogHandler(dialog) : int(QDialog::Rejected);
}

QAction *ScriptedPrompts::execMenu(QMenu *menu, const QPoint &)
{
    // The choice is taken even when it matches nothing, so each menu shown consumes one entry.
    const QString choice = menuChoices.isEmpty() ? QString() : menuChoices.takeFirst();
    log.append(QStringLiteral("execMenu|%1|%2").arg(menu->title(), choice));
    lastMenuEntries.clear();
    lastMenuDisabledEntries.clear();
    const QString separator = QStringLiteral(" > ");
    // For "File > Export" split is 4, entry is "File" and the submenu entry becomes "Export";
    // without the separator the whole choice is the entry.
    const qsizetype split = choice.indexOf(separator);
    const QString entry = split < 0 ? choice : choice.left(split);
    QAction *chosen = nullptr;
    // Records every top-level entry even after a match; if several entries share the text, the
    // last one wins.
    for (QAction *action : menu->actions()) {
        lastMenuEntries.append(action->text());
        if (!action->isEnabled())
            lastMenuDisabledEntries.append(action->text());
        if (!entry.isEmpty() && action->text() == entry)
            chosen = action;
    }
    // A chosen entry with no submenu, or with no subentry of that text, yields no choice.
    if (chosen && split >= 0) {
        const QString subEntry = choice.mid(split + separator.size());
        QAction *inSubmenu = nullptr;
        if (QMenu *submenu = chosen->menu()) {
            for (QAction *action : submenu->actions()) {
                if (action->text() == subEntry)
                    inSubmenu = action;
            }
        }
        chosen = inSubmenu;
    }
    // A disabled final entry, whether top-level or in the submenu, closes the menu without a
    // choice.
    return chosen && chosen->isEnabled() ? chosen : nullptr;
}
