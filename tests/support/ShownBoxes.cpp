/*
 * Shows the program's real message boxes and input dialogs through the base UserPrompts and
 * answers each one from a polling timer that runs only while a box is being shown. answered() logs
 * the call in ScriptedPrompts' format, starts the timer and opens the box, whose modal loop lets
 * the timer fire. answerOpenBox() then records the box's title and displayed text in shown and
 * closes the box.
 */
#include "ShownBoxes.h"

#include "QuestionText.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

using namespace Qt::StringLiterals;

QString shownText(const QLabel *label)
{
    // AutoText counts as markup only when Qt guesses it is rich text; markup is rendered as a
    // document and read back as plain text, so "<b>Drop</b> table" yields "Drop table".
    const bool markup = label->textFormat() == Qt::RichText ||
                        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!markup)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

ShownBoxes::ShownBoxes()
{
    // The box exists only inside the modal loop of the call that shows it, so it is looked for
    // every 10 ms rather than once.
    m_watch.setInterval(10);
    QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this] { answerOpenBox(); });
}

template <typename Show>
auto ShownBoxes::answered(const QString &kind, const QString &title, const QString &text, Show show)
{
    log.append(kind + u'|' + title + u'|' + text);
    // The guard below stops the timer when show returns or throws, so no poll outlives the call.
    m_watch.start();
    struct Stop
    {
        QTimer &watch;
        ~Stop() { watch.stop(); }
    } stop{m_watch};
    return show();
}

void ShownBoxes::answerOpenBox()
{
    // Until a modal widget is active nothing happens, and the timer keeps polling.
    QWidget *open = QApplication::activeModalWidget();
    if (auto *box = qobject_cast<QMessageBox *>(open)) {
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        shown.append(box->windowTitle() + u'|' + (label ? shownText(label) : QString()));
        // Stops before answering, so the box being closed is not handled twice.
        m_watch.stop();
        // Falls back to OK when answer is not among the box's buttons, and rejects a box that has
        // neither.
        QAbstractButton *button = box->button(answer);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (button)
            button->click();
        else
            box->reject();
    } else if (auto *dialog = qobject_cast<QInputDialog *>(open)) {
        const auto *label = dialog->findChild<QLabel *>();
        shown.append(dialog->windowTitle() + u'|' + (label ? shownText(label) : QString()));
        m_watch.stop();
        // An input dialog is always rejected, whatever it asks.
        dialog->reject();
    }
}

void ShownBoxes::warning(QWidget *parent, const QString &title, const QString &text)
{
    answered(u"warning"_s, title, text, [&] { UserPrompts::warning(parent, title, text); });
}

void ShownBoxes::critical(QWidget *parent, const QString &title, const QString &text)
{
    answered(u"critical"_s, title, text, [&] { UserPrompts::critical(parent, title, text); });
}

void ShownBoxes::information(QWidget *parent, const QString &title, const QString &text)
{
    answered(u"information"_s, title, text, [&] { UserPrompts::information(parent, title, text); });
}

QMessageBox::StandardButton ShownBoxes::question(QWidget *parent, const QString &title,
                                                 const QString &text, Buttons buttons,
                                                 Button defaultButton)
{
    return answered(u"question"_s, title, text, [&] {
        return UserPrompts::question(parent, title, text, buttons, defaultButton);
    });
}

QMessageBox::StandardButton ShownBoxes::warningQuestion(QWidget *parent, const QString &title,
                                                        const QString &text, Buttons buttons,
                                                        Button defaultButton)
{
    return answered(u"warningQuestion"_s, title, text, [&] {
        return UserPrompts::warningQuestion(parent, title, text, buttons, defaultButton);
    });
}

QMessageBox::StandardButton ShownBoxes::markupQuestion(QWidget *parent, QMessageBox::Icon icon,
                                                       const QString &title, const QString &markup,
                                                       Buttons buttons, Button defaultButton)
{
    // The kind follows the icon as in ScriptedPrompts; the log keeps the raw markup while shown
    // keeps the rendered text.
    const QString kind = icon == QMessageBox::Warning ? u"warningQuestion"_s : u"question"_s;
    return answered(kind, title, markup, [&] {
        return UserPrompts::markupQuestion(parent, icon, title, markup, buttons, defaultButton);
    });
}

QMessageBox::StandardButton
ShownBoxes::followingWarningQuestion(QWidget *parent, const QString &title, QuestionText &text,
                                     Buttons buttons, Button defaultButton)
{
    // Logs the text the question opens with.
    return answered(u"warningQuestion"_s, title, text.text(), [&] {
        return UserPrompts::followingWarningQuestion(parent, title, text, buttons, defaultButton);
    });
}

std::optional<QString> ShownBoxes::getText(QWidget *parent, const QString &title,
                                           const QString &label, const QString &text,
                                           QLineEdit::EchoMode echo)
{
    // Logs the label in the text field, as ScriptedPrompts does.
    return answered(u"getText"_s, title, label,
                    [&] { return UserPrompts::getText(parent, title, label, text, echo); });
}
