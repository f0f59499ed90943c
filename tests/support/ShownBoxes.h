#pragma once

#include "ScriptedPrompts.h"

#include <QStringList>
#include <QTimer>

class QLabel;

// What a label shows of its text: markup drawn as it renders, plain text as it is.
QString shownText(const QLabel *label);

// Prompts that show the program's real message boxes and input dialogs (UserPrompts' own) and
// answer each as soon as it is open: a question with `answer`, a notice with its OK, an input
// dialog with Cancel. What each showed is kept in `shown` as "title|text as shown". Menus, file
// choosers and dialogs of the program stay scripted (ScriptedPrompts), and every box is logged
// in `log` as there.
class ShownBoxes final : public ScriptedPrompts
{
public:
    ShownBoxes();

    QStringList shown;
    QMessageBox::StandardButton answer = QMessageBox::No;

    using Buttons = QMessageBox::StandardButtons;
    using Button = QMessageBox::StandardButton;

    void warning(QWidget *parent, const QString &title, const QString &text) override;
    void critical(QWidget *parent, const QString &title, const QString &text) override;
    void information(QWidget *parent, const QString &title, const QString &text) override;
    Button question(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                    Button defaultButton) override;
    Button warningQuestion(QWidget *parent, const QString &title, const QString &text,
                           Buttons buttons, Button defaultButton) override;
    Button markupQuestion(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                          const QString &markup, Buttons buttons, Button defaultButton) override;
    Button followingWarningQuestion(QWidget *parent, const QString &title, QuestionText &text,
                                    Buttons buttons, Button defaultButton) override;
    std::optional<QString> getText(QWidget *parent, const QString &title, const QString &label,
                                   const QString &text, QLineEdit::EchoMode echo) override;

private:
    // Logs the box as ScriptedPrompts does ("kind|title|text") and runs `show`, which opens it,
    // answering the box once it is open.
    template <typename Show>
    auto answered(const QString &kind, const QString &title, const QString &text, Show show);
    // Answers the modal box or dialog that is open, once there is one.
    void answerOpenBox();

    QTimer m_watch;
};
