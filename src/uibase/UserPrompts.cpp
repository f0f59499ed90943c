#include "UserPrompts.h"

#include "QuestionText.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>

namespace {

UserPrompts *installedPrompts = nullptr;

} // namespace

UserPrompts::~UserPrompts() = default;

UserPrompts &UserPrompts::instance()
{
    static UserPrompts realBoxes;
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
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

void UserPrompts::critical(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

void UserPrompts::information(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

QMessageBox::StandardButton UserPrompts::question(QWidget *parent, const QString &title,
                                                  const QString &text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton)
{
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton UserPrompts::warningQuestion(QWidget *parent, const QString &title,
                                                         const QString &text,
                                                         QMessageBox::StandardButtons buttons,
                                                         QMessageBox::StandardButton defaultButton)
{
    return QMessageBox::warning(parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton
UserPrompts::followingWarningQuestion(QWidget *parent, const QString &title, QuestionText &text,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton)
{
    if (text.isWithdrawn())
        return QMessageBox::NoButton;
    QMessageBox box(QMessageBox::Warning, title, text.text(), buttons, parent);
    box.setDefaultButton(defaultButton);
    QObject::connect(&text, &QuestionText::changed, &box, &QMessageBox::setText);
    QObject::connect(&text, &QuestionText::withdrawn, &box,
                     [&box] { box.done(QMessageBox::NoButton); });
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    return text.isWithdrawn() ? QMessageBox::NoButton : answer;
}

std::optional<QString> UserPrompts::getText(QWidget *parent, const QString &title,
                                            const QString &label, const QString &text,
                                            QLineEdit::EchoMode echo)
{
    bool ok = false;
    const QString entered = QInputDialog::getText(parent, title, label, echo, text, &ok);
    if (!ok)
        return std::nullopt;
    return entered;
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
