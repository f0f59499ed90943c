#pragma once

#include <QLineEdit>
#include <QMessageBox>
#include <QString>

#include <optional>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QuestionText;
class QWidget;

// The program's modal questions, notices, file choosers and menus. Every one of them runs a
// nested event loop, so widgets never call QMessageBox, QInputDialog, QFileDialog or
// QMenu::exec directly but go through UserPrompts::instance(), and tests install prompts of
// their own that answer from a script.
//
// The boxes show their texts as they are, never read as markup: a name in them (of a group, a
// connection, a database, a table or a file) shows exactly as typed. markupQuestion is the one
// box whose text is markup.
class UserPrompts
{
public:
    virtual ~UserPrompts();

    // The installed prompts, or the real boxes when none are installed.
    static UserPrompts &instance();
    // Installs `prompts` (null restores the real boxes) and returns the ones it replaces. The
    // caller keeps ownership and must uninstall them before they are destroyed.
    static UserPrompts *install(UserPrompts *prompts);

    virtual void warning(QWidget *parent, const QString &title, const QString &text);
    virtual void critical(QWidget *parent, const QString &title, const QString &text);
    virtual void information(QWidget *parent, const QString &title, const QString &text);
    // The button the user pressed; Escape or closing the box gives the escape button.
    virtual QMessageBox::StandardButton
    question(QWidget *parent, const QString &title, const QString &text,
             QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // The same with a warning icon, for a question about something that cannot be undone.
    virtual QMessageBox::StandardButton
    warningQuestion(QWidget *parent, const QString &title, const QString &text,
                    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::StandardButton defaultButton = QMessageBox::No);
    // The same over a text that the box follows while it is open; a question withdrawn
    // meanwhile (or before) closes the box unanswered, which gives NoButton.
    virtual QMessageBox::StandardButton followingWarningQuestion(
        QWidget *parent, const QString &title, QuestionText &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
        QMessageBox::StandardButton defaultButton = QMessageBox::No);
    // question() with `icon` (warningQuestion() with QMessageBox::Warning) over a text of markup
    // that the caller built, every outside text in it escaped: for a name that stands out in
    // bold.
    virtual QMessageBox::StandardButton markupQuestion(QWidget *parent, QMessageBox::Icon icon,
                                                       const QString &title, const QString &markup,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton);
    // The entered text, or nothing when the user cancelled.
    virtual std::optional<QString> getText(QWidget *parent, const QString &title,
                                           const QString &label, const QString &text = QString(),
                                           QLineEdit::EchoMode echo = QLineEdit::Normal);
    // The chosen path, or an empty string when the user cancelled.
    virtual QString getSaveFileName(QWidget *parent, const QString &caption,
                                    const QString &directory, const QString &filter);
    virtual QString getOpenFileName(QWidget *parent, const QString &caption,
                                    const QString &directory, const QString &filter);
    virtual QString getExistingDirectory(QWidget *parent, const QString &caption,
                                         const QString &directory);
    // Runs a dialog of the program modally and returns QDialog::exec's result.
    virtual int execDialog(QDialog *dialog);
    // Shows the menu at `globalPos` and returns the chosen entry, or null.
    virtual QAction *execMenu(QMenu *menu, const QPoint &globalPos);
};
