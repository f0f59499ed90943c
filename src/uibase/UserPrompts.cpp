/*
 * Routes every modal prompt through one replaceable object: instance() returns the installed
 * prompts, or else a function-local base instance whose methods show the real Qt dialogs. The
 * message-box methods share showBox, which builds the QMessageBox itself so that its text format
 * is fixed (plain text, rich text only for markupQuestion) and each requested standard button is
 * added one by one. followingWarningQuestion keeps its box tied to a QuestionText for as long as
 * the box is open. The file-chooser, dialog and menu methods pass straight through to Qt.
 */
#include "UserPrompts.h"

#include "QuestionText.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

// The installed prompts. Null means instance() hands out the real boxes; install() swaps this
// pointer without taking ownership.
UserPrompts *installedPrompts = nullptr;

// A box as QMessageBox's own functions build it, but with its text read as `format`: told
// nothing, QMessageBox guesses markup from the text, and a name in it ("<b>x</b> & y") would
// show in bold or lose its signs.
QMessageBox::StandardButton showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                    const QString &text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton,
                                    Qt::TextFormat format = Qt::PlainText)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(format);
    // Walks every single-bit flag from FirstButton to LastButton, so masking `buttons` with it
    // picks out each requested standard button exactly once.
    for (uint mask = QMessageBox::FirstButton; mask <= QMessageBox::LastButton; mask <<= 1) {
        const auto standard = QMessageBox::StandardButton(uint(buttons) & mask);
        if (standard == QMessageBox::NoButton)
            continue;
        // With NoButton asked for, the first added button whose role is AcceptRole becomes the
        // default, and later ones are skipped because box.defaultButton() is then set. For
        // warning(), whose only button is Ok, Ok becomes the default.
        QPushButton *button = box.addButton(standard);
        // The one asked for, else the first that accepts.
        const bool isDefault =
            defaultButton == QMessageBox::NoButton
                ? !box.defaultButton() && box.buttonRole(button) == QMessageBox::AcceptRole
                : standard == defaultButton;
        if (isDefault)
            box.setDefaultButton(button);
    }
    box.exec();
    // Maps the pressed push button back to the standard flag it was added for.
    return box.standardButton(box.clickedButton());
}

} // namespace

UserPrompts::~UserPrompts() = default;

UserPrompts &UserPrompts::instance()
{
    // Built on the first call and kept for the program's life; its virtual methods are the real
    // dialogs.
    static UserPrompts realBoxes;
    // After install(nullptr), this falls back to the real boxes again.
    return installedPrompts ? *installedPrompts : realBoxes;
}

UserPrompts *UserPrompts::install(UserPrompts *prompts)
{
    UserPrompts *previous = installedPrompts;
    installedPrompts = prompts;
    return previous;
}

void UserPrompts::warning(QWidget *parent, const QString &title, const QString &text)
{
    showBox(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void UserPrompts::critical(QWidget *parent, const QString &title, const QString &text)
{
    showBox(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void UserPrompts::information(QWidget *parent, const QString &title, const QString &text)
{
    showBox(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

QMessageBox::StandardButton UserPrompts::question(QWidget *parent, const QString &title,
                                                  const QString &text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton)
{
    return showBox(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton UserPrompts::warningQuestion(QWidget *parent, const QString &title,
                                                         const QString &text,
                                                         QMessageBox::StandardButtons buttons,
                                                         QMessageBox::StandardButton defaultButton)
{
    return showBox(parent, QMessageBox::Warning, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton UserPrompts::markupQuestion(QWidget *parent, QMessageBox::Icon icon,
                                                        const QString &title, const QString &markup,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton)
{
    return showBox(parent, icon, title, markup, buttons, defaultButton, Qt::RichText);
}

QMessageBox::StandardButton
UserPrompts::followingWarningQuestion(QWidget *parent, const QString &title, QuestionText &text,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton)
{
    // A question withdrawn before it is asked shows no box at all.
    if (text.isWithdrawn())
        return QMessageBox::NoButton;
    // Here the buttons go straight to the constructor, and the default is set as given, unlike in
    // showBox.
    QMessageBox box(QMessageBox::Warning, title, text.text(), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // Both connections use the box as their context, so they end when the box is destroyed on
    // return. Until then, each change of the text updates the open box.
    QObject::connect(&text, &QuestionText::changed, &box, &QMessageBox::setText);
    // Withdrawal ends the nested event loop of exec() as if the box had been closed unanswered.
    QObject::connect(&text, &QuestionText::withdrawn, &box,
                     [&box] { box.done(QMessageBox::NoButton); });
    // With standard buttons only, exec() returns the flag of the button pressed.
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    // Checked again after exec(): a question withdrawn while the box was open gives NoButton even
    // if exec() returned a button.
    return text.isWithdrawn() ? QMessageBox::NoButton : answer;
}

std::optional<QString> UserPrompts::getText(QWidget *parent, const QString &title,
                                            const QString &label, const QString &text,
                                            QLineEdit::EchoMode echo)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    // Its label, too, would guess markup from the text.
    if (auto *shown = dialog.findChild<QLabel *>())
        shown->setTextFormat(Qt::PlainText);
    dialog.setTextValue(text);
    dialog.setTextEchoMode(echo);
    // Cancel gives nullopt, which keeps it apart from an accepted empty text.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString UserPrompts::getSaveFileName(QWidget *parent, const QString &caption,
                                     const QString &directory, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

QString UserPrompts::getOpenFileName(QWidget *parent, const QString &caption,
                                     const QString &directory, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString UserPrompts::getExistingDirectory(QWidget *parent, const QString &caption,
                                          const QString &directory)
{
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

int UserPrompts::execDialog(QDialog *dialog)
{
    return dialog->exec();
}

QAction *UserPrompts::execMenu(QMenu *menu, const QPoint &globalPos)
{
    return menu->exec(globalPos);
}
