// The Markdown question box: its text is read as Markdown, and names put into it show as they are.
#include "UserPrompts.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

using namespace Qt::StringLiterals;

class tst_UserPrompts : public QObject
{
    Q_OBJECT

private slots:
    void markdownQuestionBoldsItsName_data();
    void markdownQuestionBoldsItsName();
};

void tst_UserPrompts::markdownQuestionBoldsItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << u"shop"_s;
    QTest::newRow("underscores") << u"_my_db_"_s;
    QTest::newRow("asterisks") << u"a*b**c"_s;
    QTest::newRow("html") << u"<b>x</b>&amp;"_s;
    QTest::newRow("code_and_link") << u"`t` [l](http://x)"_s;
    QTest::newRow("backslash") << u"back\\slash\\"_s;
    QTest::newRow("heading_list") << u"# 1. - +"_s;
    QTest::newRow("unicode") << u"café_数据"_s;
}

void tst_UserPrompts::markdownQuestionBoldsItsName()
{
    QFETCH(QString, name);
    const QString markdown =
        u"Restore to **%1**.\n\nSure?"_s.arg(UserPrompts::markdownLiteral(name));
    const std::unique_ptr<QMessageBox> box(UserPrompts::newMarkdownQuestionBox(
        nullptr, u"Title"_s, markdown, QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
    QCOMPARE(box->textFormat(), Qt::MarkdownText);
    QCOMPARE(box->text(), markdown);
    QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()), box->button(QMessageBox::No));

    QTextDocument shown;
    shown.setMarkdown(markdown);
    QCOMPARE(shown.toPlainText(), u"Restore to %1.\nSure?"_s.arg(name));
    QTextCursor cursor(&shown);
    cursor.setPosition(int(u"Restore to "_s.size()) + 1);
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    cursor.setPosition(int(u"Restore to "_s.size() + name.size()));
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    cursor.setPosition(int(u"Restore to "_s.size() + name.size()) + 2);
    QVERIFY(cursor.charFormat().fontWeight() != int(QFont::Bold));
}

QTEST_MAIN(tst_UserPrompts)
#include "tst_UserPrompts.moc"
