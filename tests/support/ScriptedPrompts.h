#pragma once

#include "UserPrompts.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// Prompts that answer from a script instead of showing anything, for widget tests. While one
// exists it is the installed UserPrompts::instance(); the destructor restores the previous ones.
//
// Every call is logged as "kind|title|text" (kind: warning, critical, information, question,
// warningQuestion (answered from questionAnswers; a markupQuestion is logged as one of the two
// by its icon, with its markup), getText, getSaveFileName, getOpenFileName,
// getExistingDirectory, execDialog, execMenu). Answers are taken from the front of their queue; an
// empty queue gives the fallback. A question whose text follows what it asks about is logged as a
// warningQuestion with the text it opened with; a text it changed to while open (in whileAsking)
// is logged as "changedQuestion|title|text", and a question withdrawn meanwhile as
// "withdrawnQuestion|title|" and answered NoButton, its answer left in the queue.
class ScriptedPrompts : public UserPrompts
{
public:
    ScriptedPrompts();
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts &) = delete;
    ScriptedPrompts &operator=(const ScriptedPrompts &) = delete;

    QStringList log;

    QList<QMessageBox::StandardButton> questionAnswers;
    QMessageBox::StandardButton fallbackQuestionAnswer = QMessageBox::Cancel;
    // Runs once, inside the next question or warningQuestion before its answer: what happens
    // while the box is open (another Escape, a job that ends meanwhile).
    std::function<void()> whileAsking;
    // Runs after every warning is logged: a test that ends an action showing its box again and
    // again (on code that does) makes the action possible there.
    std::function<void()> afterWarning;
    QList<std::optional<QString>> textAnswers; // nothing: the user cancelled
    QStringList textDefaults;                  // the text every getText offered, in order
    QList<QLineEdit::EchoMode> textEchoModes;  // of every getText, in order
    QStringList fileAnswers;                   // for the three file choosers; "" cancels
    QStringList fileDirectories;               // where every file chooser started, in order
    // The text of the entry to choose ("" chooses none); "Submenu > Entry" for an entry of a
    // submenu. A disabled entry cannot be chosen: the menu then closes without a choice.
    QStringList menuChoices;
    QStringList lastMenuEntries;         // the texts of the last menu shown
    QStringList lastMenuDisabledEntries; // the texts of its disabled entries
    // Handles a dialog run modally (fill its fields, press its buttons) and returns its result;
    // without a handler the dialog is rejected.
    std::function<int(QDialog *)> dialogHandler;

    // The logged entries of one kind, as "title|text".
    QStringList entries(const QString &kind) const;

    void warning(QWidget *parent, const QString &title, const QString &text) override;
    void critical(QWidget *parent, const QString &title, const QString &text) override;
    void information(QWidget *parent, const QString &title, const QString &text) override;
    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    QMessageBox::StandardButton warningQuestion(QWidget *parent, const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) override;
    QMessageBox::StandardButton markupQuestion(QWidget *parent, QMessageBox::Icon icon,
                                               const QString &title, const QString &markup,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton) override;
    QMessageBox::StandardButton
    followingWarningQuestion(QWidget *parent, const QString &title, QuestionText &text,
                             QMessageBox::StandardButtons buttons,
                             QMessageBox::StandardButton defaultButton) override;
    std::optional<QString> getText(QWidget *parent, const QString &title, const QString &label,
                                   const QString &text, QLineEdit::EchoMode echo) override;
    QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                            const QString &filter) override;
    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                            const QString &filter) override;
    QString getExistingDirectory(QWidget *parent, const QString &caption,
                                 const QString &directory) override;
    int execDialog(QDialog *dialog) override;
    QAction *execMenu(QMenu *menu, const QPoint &globalPos) override;

private:
    void runWhileAsking();
    QString nextFileAnswer();
    UserPrompts *m_replaced = nullptr;
};
