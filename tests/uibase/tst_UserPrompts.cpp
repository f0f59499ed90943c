#include "ConfirmingProgressDialog.h"
#include "QuestionText.h"
#include "ShownBoxes.h"
#include "UserPrompts.h"

#include <QLabel>
#include <QProgressDialog>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A group's name as a user may type it.
const QString kName = u"<b>big</b> & <i>x</i>"_s;

using Box = std::function<QMessageBox::StandardButton(UserPrompts &prompts, const QString &text)>;

QMessageBox::StandardButton noAnswer(const std::function<void()> &show)
{
    show();
    return QMessageBox::NoButton;
}

} // namespace

// The program's own boxes (UserPrompts' real ones, answered by ShownBoxes as soon as they open).
class tst_UserPrompts : public QObject
{
    Q_OBJECT

private slots:
    void boxesShowNamesAsTyped_data();
    void boxesShowNamesAsTyped();
    void markupQuestionShowsItsMarkup();
    void progressLabelsShowNamesAsTyped();
};

void tst_UserPrompts::boxesShowNamesAsTyped_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<QMessageBox::StandardButton>("answer");

    QTest::newRow("warning") << Box([](UserPrompts &p, const QString &text) {
        return noAnswer([&] { p.warning(nullptr, u"Delete Group"_s, text); });
    }) << QMessageBox::NoButton;
    QTest::newRow("critical") << Box([](UserPrompts &p, const QString &text) {
        return noAnswer([&] { p.critical(nullptr, u"Delete Group"_s, text); });
    }) << QMessageBox::NoButton;
    QTest::newRow("information") << Box([](UserPrompts &p, const QString &text) {
        return noAnswer([&] { p.information(nullptr, u"Delete Group"_s, text); });
    }) << QMessageBox::NoButton;
    QTest::newRow("question") << Box([](UserPrompts &p, const QString &text) {
        return p.question(nullptr, u"Delete Group"_s, text);
    }) << QMessageBox::Yes;
    QTest::newRow("warningQuestion") << Box([](UserPrompts &p, const QString &text) {
        return p.warningQuestion(nullptr, u"Delete Group"_s, text);
    }) << QMessageBox::Yes;
    QTest::newRow("followingWarningQuestion") << Box([](UserPrompts &p, const QString &text) {
        QuestionText question(text);
        return p.followingWarningQuestion(nullptr, u"Delete Group"_s, question);
    }) << QMessageBox::Yes;
    QTest::newRow("getText") << Box([](UserPrompts &p, const QString &text) {
        return noAnswer([&] { (void)p.getText(nullptr, u"Delete Group"_s, text); });
    }) << QMessageBox::NoButton;
}

// A box shows a text with a name in it exactly as typed, markup signs and all.
void tst_UserPrompts::boxesShowNamesAsTyped()
{
    QFETCH(Box, box);
    QFETCH(QMessageBox::StandardButton, answer);
    const QString text = u"Are you sure you want to delete group '"_s + kName + u"'?"_s;
    ShownBoxes prompts;
    prompts.answer = QMessageBox::Yes;

    QCOMPARE(box(prompts, text), answer);
    QCOMPARE(prompts.shown, QStringList{u"Delete Group|"_s + text});
}

// The restore's question is markup that its caller built: its name stands out in bold, and the
// text shows without tags.
void tst_UserPrompts::markupQuestionShowsItsMarkup()
{
    ShownBoxes prompts;
    prompts.answer = QMessageBox::No;
    const QString markup = u"Restore to <b>"_s + kName.toHtmlEscaped() + u"</b>?"_s;

    QCOMPARE(prompts.markupQuestion(nullptr, QMessageBox::Warning, u"Restore Backup"_s, markup,
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
             QMessageBox::No);
    QCOMPARE(prompts.shown, QStringList{u"Restore Backup|Restore to "_s + kName + u'?'});
}

// The label of a progress window names the table or file it works on as typed, and sits where
// a progress window's label sits.
void tst_UserPrompts::progressLabelsShowNamesAsTyped()
{
    const QString text = u"Pasting "_s + kName + u"..."_s;
    QProgressDialog plain(text, u"Cancel"_s, 0, 1);
    const Qt::Alignment alignment = plain.findChild<QLabel *>()->alignment();
    showLabelTextAsTyped(&plain);
    ConfirmingProgressDialog confirming(text, u"Cancel"_s, 0, 1, nullptr);

    for (QProgressDialog *dialog : {&plain, static_cast<QProgressDialog *>(&confirming)}) {
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(shownText(labels.first()), text);
        QCOMPARE(labels.first()->alignment(), alignment);
        dialog->setLabelText(u"Copying table 1/2: "_s + kName + u"..."_s);
        QCOMPARE(shownText(labels.first()), u"Copying table 1/2: "_s + kName + u"..."_s);
    }
}

QTEST_MAIN(tst_UserPrompts)
#include "tst_UserPrompts.moc"
